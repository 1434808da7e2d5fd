/*
 * Pins down two path rules for Windows and POSIX alike: how an executable's path yields its folder
 * and the prefix for files beside it, and which names may stand for a file inside a folder. The
 * style is an argument, so both sets of rules are tested on whatever system runs the tests.
 */
#include <gtest/gtest.h>

#include "platform/system/paths.h"

namespace {

using vcl::PathStyle;

struct DirectoryCase {
  const char* path;
  PathStyle style;
  const char* folder;
  const char* prefix;
};

TEST(DirectoryRule, FolderAndPrefixOfTheExecutable) {
  // In the Windows rows the prefix is the folder plus one backslash, even after a root that
  // already ends in one; the POSIX root keeps its single slash.
  const DirectoryCase cases[] = {
      {"C:\\Games\\Tool\\conv.exe", PathStyle::Windows, "C:\\Games\\Tool", "C:\\Games\\Tool\\"},
      {"C:\\conv.exe", PathStyle::Windows, "C:\\", "C:\\\\"},
      {"C:conv.exe", PathStyle::Windows, "C:", "C:\\"},
      {"\\\\server\\share\\conv.exe", PathStyle::Windows, "\\\\server\\share", "\\\\server\\share\\"},
      {"C:\\ゲーム\\表示\\conv.exe", PathStyle::Windows, "C:\\ゲーム\\表示", "C:\\ゲーム\\表示\\"},
      {"/usr/local/bin/conv", PathStyle::Posix, "/usr/local/bin", "/usr/local/bin/"},
      {"/home/user/ポルテミナ/conv", PathStyle::Posix, "/home/user/ポルテミナ", "/home/user/ポルテミナ/"},
      {"/conv", PathStyle::Posix, "/", "/"},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(vcl::ExtractFileDir(c.path, c.style), c.folder);
    EXPECT_EQ(vcl::FolderPrefixOf(c.path, c.style), c.prefix);
  }
}

TEST(SafeFileName, RefusesNamesThatLeaveTheFolder) {
  struct Case {
    const char* name;
    bool posix;
    bool windows;
  };
  // Separators and the colon are refused in both styles. Device names are refused for Windows
  // only, also in lower case, with an extension or with a trailing space; COM0, CONSOLE and PRN1
  // merely resemble them and pass.
  const Case cases[] = {
      {"DATA.BMP", true, true},  {"表示.txt", true, true}, {"...", true, true},     {"", false, false},
      {".", false, false},       {"..", false, false},     {"../x", false, false},  {"a/b", false, false},
      {"a\\b", false, false},    {"C:x", false, false},    {"CON", true, false},    {"con.txt", true, false},
      {"Lpt9.dat", true, false}, {"COM0", true, true},     {"CONSOLE", true, true}, {"nul ", true, false},
      {"AUX.a.b", true, false},  {"PRN1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vcl::IsSafeFileName(c.name, PathStyle::Posix), c.posix);
    EXPECT_EQ(vcl::IsSafeFileName(c.name, PathStyle::Windows), c.windows);
  }
}

}  // namespace

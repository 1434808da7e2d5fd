/*
 * Checks the two steps that lead from a Wine registry to a Unix folder: FindKey picks one key's
 * values out of registry text, and MapFolder turns a Windows path into a Unix one through the
 * drive links of a Wine prefix. The registry tests share one text held in memory, while the
 * mapping test builds a prefix on disk and removes it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/window/posix/wine_registry.h"

namespace {

namespace fs = std::filesystem;
using vcl::wine::FindKey;
using vcl::wine::MapFolder;

// The keys before and after the wanted one also hold an InstallFolder, so a value taken from the
// wrong section shows up.
const char kUserReg[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Other] 1700000000\n"
    "\"InstallFolder\"=\"C:\\\\Wrong\"\n"
    "\n"
    "[Software\\\\halvos\\\\Portemi] 1700000000\n"
    "#time=1da0000000000000\n"
    "\"InstallFolder\"=\"C:\\\\Games\\\\\\x30dd\\x30eb\\x30c6\\x30df\\x30ca \\\"1\\\"\"\n"
    "\"Count\"=dword:00000001\n"
    "\"Raw\"=hex:01,02,\\\n"
    "  03\n"
    "\"Expand\"=str(2):\"%PATH%\"\n"
    "\"Emoji\"=\"\\xd83d\\xde00\"\n"
    "\"Digits\"=\"\\x30dd1\"\n"
    "@=\"default\"\n"
    "\n"
    "[Software\\\\HALVOS\\\\PORTEMI\\\\Sub] 1700000000\n"
    "\"InstallFolder\"=\"C:\\\\Sub\"\n";

TEST(WineRegistry, ReadsTheKeyCaseInsensitivelyWithEscapes) {
  const auto key = FindKey(kUserReg, "Software\\HALVOS\\PORTEMI");
  ASSERT_TRUE(key.has_value());
  const auto& values = *key;
  ASSERT_EQ(values.count("installfolder"), 1u);
  EXPECT_TRUE(values.at("installfolder").IsString);
  EXPECT_EQ(values.at("installfolder").Text, "C:\\Games\\ポルテミナ \"1\"");
  // Values that are not strings are still listed, with IsString false.
  EXPECT_FALSE(values.at("count").IsString);
  EXPECT_FALSE(values.at("raw").IsString);
  EXPECT_TRUE(values.at("expand").IsString);
  // The surrogate pair d83d de00 joins into U+1F600, four bytes in UTF-8.
  EXPECT_EQ(values.at("emoji").Text, "\xF0\x9F\x98\x80");
  // \x takes at most four hex digits; a fifth is a character of its own.
  EXPECT_EQ(values.at("digits").Text, "ポ1");
  EXPECT_EQ(values.at("").Text, "default");
  // The #time line and the continuation of Raw add no values.
  EXPECT_EQ(values.size(), 7u);
}

TEST(WineRegistry, MissingKeysAreNotFound) {
  // A key that exists only as the parent of others is not found.
  EXPECT_FALSE(FindKey(kUserReg, "Software\\HALVOS").has_value());
  EXPECT_FALSE(FindKey(kUserReg, "Software\\HALVOS\\PORTEMI2").has_value());
  EXPECT_FALSE(FindKey("", "Software\\HALVOS\\PORTEMI").has_value());
}

TEST(WineRegistry, MapsFoldersThroughDosDevices) {
  const fs::path prefix = fs::temp_directory_path() / ("wine-map-test-" + std::to_string(getpid()));
  fs::remove_all(prefix);
  fs::create_directories(prefix / "drive_c");
  fs::create_directories(prefix / "dosdevices");
  // A relative target is resolved from dosdevices, so this reaches drive_c beside it.
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  fs::create_directory_symlink("/", prefix / "dosdevices" / "z:");
  fs::create_directory_symlink("../missing", prefix / "dosdevices" / "e:");
  const std::string driveC = fs::canonical(prefix / "drive_c").string();
  const std::string p = prefix.string();

  // Games/Portemi was never created: only the drive's own target has to exist.
  EXPECT_EQ(MapFolder(p, "C:\\Games\\Portemi"), driveC + "/Games/Portemi");
  EXPECT_EQ(MapFolder(p, "c:\\Games\\Portemi\\"), driveC + "/Games/Portemi");
  EXPECT_EQ(MapFolder(p, "C:\\"), driveC);
  EXPECT_EQ(MapFolder(p, "Z:\\home\\user\\game"), "/home/user/game");
  EXPECT_EQ(MapFolder(p, "Z:\\"), "/");
  EXPECT_EQ(MapFolder(p, "D:\\Games"), std::nullopt);
  // The link for E: exists but dangles, unlike D:, which has none.
  EXPECT_EQ(MapFolder(p, "E:\\Games"), std::nullopt);
  EXPECT_EQ(MapFolder(p, "\\\\server\\share"), std::nullopt);
  EXPECT_EQ(MapFolder(p, "Games"), std::nullopt);
  EXPECT_EQ(MapFolder(p, ""), std::nullopt);
  fs::remove_all(prefix);
}

}  // namespace

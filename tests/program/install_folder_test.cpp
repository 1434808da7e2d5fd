// The open dialog starts at the game's install folder when Wine's registry
// names one the prefix can map, and at its default folder otherwise.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/case_names.h"
#include "tests/support/tool_folder.h"

namespace {

namespace fs = std::filesystem;
using fixture::RunResult;
using fixture::ToolFolder;
using Lines = std::vector<std::string>;

// A Wine prefix with drive C: and a user.reg holding `values` under the
// game's key (none at all when `withKey` is false).
std::string MakePrefix(const std::string& at, bool withKey, const std::string& values) {
  fs::create_directories(at + "/drive_c/Games/Portemi");
  fs::create_directories(at + "/dosdevices");
  fs::create_directory_symlink("../drive_c", at + "/dosdevices/c:");
  std::string reg = "WINE REGISTRY Version 2\n\n[Software\\\\Wine] 1700000000\n\"Version\"=\"win10\"\n\n";
  if (withKey) reg += "[Software\\\\HALVOS\\\\PORTEMI] 1700000000\n#time=1d0\n" + values + "\n";
  fixture::WriteFile(at + "/user.reg", fixture::ToBytes(reg));
  return fs::canonical(at + "/drive_c").string();
}

struct RegistryCase {
  const char* what;
  bool withKey;
  const char* values;
  bool mapped;  // the dialog opens at drive_c/Games/Portemi
};

// What ctest lists beside the case's name.
void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.what; }

class InstallFolderValue : public testing::TestWithParam<RegistryCase> {};

TEST_P(InstallFolderValue, DialogOpensWhereTheRegistrySays) {
  const RegistryCase& c = GetParam();
  ToolFolder tool;
  const std::string prefix = tool.Scratch() + "/prefix";
  const std::string driveC = MakePrefix(prefix, c.withKey, c.values);
  const RunResult run = tool.Run({{"WINEPREFIX", prefix}});
  EXPECT_EQ(run.exitStatus, 0);
  const std::string folder = c.mapped ? driveC + "/Games/Portemi" : "";
  EXPECT_EQ(run.lines, (Lines{"dialog: " + folder, "progress: 0/100"}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, InstallFolderValue,
    testing::Values(
        RegistryCase{"the value names a folder on drive C:", true, "\"InstallFolder\"=\"C:\\\\Games\\\\Portemi\"",
                     true},
        RegistryCase{"names are matched in any case", true, "\"installfolder\"=\"c:\\\\Games\\\\Portemi\\\\\"", true},
        RegistryCase{"an expandable string, as Wine writes REG_EXPAND_SZ", true,
                     "\"InstallFolder\"=str(2):\"C:\\\\Games\\\\Portemi\"", true},
        RegistryCase{"no key", false, "", false},
        RegistryCase{"key without the value", true, "\"Other\"=\"C:\\\\Games\\\\Portemi\"", false},
        RegistryCase{"a value that is not a string", true, "\"InstallFolder\"=dword:00000001", false},
        RegistryCase{"a drive the prefix does not map", true, "\"InstallFolder\"=\"D:\\\\Games\\\\Portemi\"", false},
        RegistryCase{"a value that is no folder", true, "\"InstallFolder\"=\"\"", false}),
    [](const auto& info) { return fixture::CaseName(info.param.what); });

TEST(InstallFolder, WithoutWinePrefixTheHomePrefixIsRead) {
  ToolFolder tool;
  const std::string driveC =
      MakePrefix(tool.Scratch() + "/.wine", true, "\"InstallFolder\"=\"C:\\\\Games\\\\Portemi\"");
  // The tool runs with HOME in its scratch folder and, unless given, no
  // WINEPREFIX; an empty WINEPREFIX counts as none.
  for (const std::map<std::string, std::string>& env :
       {std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"WINEPREFIX", ""}}}) {
    const RunResult run = tool.Run(env);
    EXPECT_EQ(run.lines, (Lines{"dialog: " + driveC + "/Games/Portemi", "progress: 0/100"}));
  }
}

TEST(InstallFolder, NoRegistryFileOpensTheDefaultFolder) {
  ToolFolder tool;
  const RunResult run = tool.Run({});
  EXPECT_EQ(run.lines, (Lines{"dialog: ", "progress: 0/100"}));
}

}  // namespace

#pragma once

#include <map>
#include <optional>
#include <string>

// Wine keeps the user's registry as text (user.reg in its prefix). These
// functions read it without Wine: the game runs under Wine on Linux, and the
// folder it recorded is the one the tool's dialog should open.
namespace vcl::wine {

struct RegistryValue {
  bool IsString;     // REG_SZ or REG_EXPAND_SZ
  std::string Text;  // UTF-8; empty unless IsString
};

// Values by lower-cased name ("" for the default value).
using RegistryKey = std::map<std::string, RegistryValue>;

// The key at `keyPath` ("Software\\Vendor\\Product", no leading or trailing
// backslash, matched case-insensitively) in the text of a user.reg, or
// nullopt when the file has no such key.
std::optional<RegistryKey> FindKey(const std::string& regText, const std::string& keyPath);

// The prefix in use: $WINEPREFIX when set and not empty, else ~/.wine.
std::string PrefixFolder();

// A Windows folder ("C:\Games\X") as a path of this system, through the
// prefix's dosdevices links ("c:" is drive_c, "z:" is /); nullopt when it
// has no drive letter or its drive is not mapped.
std::optional<std::string> MapFolder(const std::string& prefix, const std::string& windowsFolder);

}  // namespace vcl::wine

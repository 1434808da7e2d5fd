/*
 * Finds one key in the text of Wine's registry file and turns Windows folder names into paths of
 * the host system. FindKey scans the text line by line: a section header switches collecting on or
 * off, and ParseValueLine adds the value lines of a wanted section to the result. Headers, value
 * names and string data all pass through ReadEscaped, which undoes the escapes and gives UTF-8.
 * PrefixFolder says where the Wine files lie, and MapFolder resolves a drive letter through that
 * same prefix, so a caller passes it the prefix the registry text was read from.
 */
#include "platform/window/posix/wine_registry.h"

#include <limits.h>
#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "platform/window/registry_keys.h"

namespace vcl::wine {

namespace {

// The caller keeps surrogates out and stays within U+10FFFF, as nothing is checked here. U+3042,
// for example, takes the three-byte branch and gives E3 81 82.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Collects a string that arrives as raw UTF-8 bytes and as escaped UTF-16
// units, pairing surrogates; a lone surrogate becomes U+FFFD.
class Utf8Builder {
 public:
  void Byte(char c) {
    FlushPending();
    out_ += c;
  }
  // A high surrogate is only held in high_ until the next call shows whether its partner follows.
  // D83D then DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex.
  void Unit(std::uint32_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      FlushPending();
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high_ != 0) {
        AppendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
        high_ = 0;
      } else {
        AppendUtf8(out_, 0xFFFD);
      }
    } else {
      FlushPending();
      AppendUtf8(out_, unit);
    }
  }
  std::string Take() {
    FlushPending();
    return std::move(out_);
  }

 private:
  // Runs before anything but a low surrogate is added, and at the end, so a high surrogate without
  // its partner leaves its U+FFFD in the right place. Zero can mean "none held", since it is no
  // surrogate.
  void FlushPending() {
    if (high_ != 0) AppendUtf8(out_, 0xFFFD);
    high_ = 0;
  }
  std::string out_;
  std::uint32_t high_ = 0;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an escaped text from line[pos] up to the unescaped `end` character,
// leaving pos just after it; nullopt when the line ends first.
std::optional<std::string> ReadEscaped(const std::string& line, std::size_t& pos, char end) {
  Utf8Builder text;
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == end) return text.Take();
    if (c != '\\') {
      text.Byte(c);
      continue;
    }
    if (pos >= line.size()) return std::nullopt;
    const char e = line[pos++];
    switch (e) {
      case 'x': {
        std::uint32_t unit = 0;
        int digits = 0;
        // Stops at the fourth digit or the first character that is no hex digit, so text right
        // after a full escape stays text: \x30421 is U+3042 followed by "1".
        while (digits < 4 && pos < line.size() && HexValue(line[pos]) >= 0) {
          unit = unit * 16 + static_cast<std::uint32_t>(HexValue(line[pos++]));
          ++digits;
        }
        if (digits == 0) {
          text.Byte('x');
        } else {
          text.Unit(unit);
        }
        break;
      }
      case 'n':
        text.Byte('\n');
        break;
      case 'r':
        text.Byte('\r');
        break;
      case 't':
        text.Byte('\t');
        break;
      case 'a':
        text.Byte('\a');
        break;
      case 'b':
        text.Byte('\b');
        break;
      case 'e':
        text.Byte('\x1B');
        break;
      case 'f':
        text.Byte('\f');
        break;
      case 'v':
        text.Byte('\v');
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        // Up to three octal digits, the first already read: \101 gives 1, 8, then 65, the letter
        // A. The result goes in as a UTF-16 unit, so one above 127 becomes two bytes of UTF-8.
        std::uint32_t unit = static_cast<std::uint32_t>(e - '0');
        for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++digits) {
          unit = unit * 8 + static_cast<std::uint32_t>(line[pos++] - '0');
        }
        text.Unit(unit);
        break;
      }
      default:
        text.Byte(e);
        break;  // \\, \" and any other escaped character
    }
  }
  return std::nullopt;
}

// One value line: "name"=data or @=data.
void ParseValueLine(const std::string& line, RegistryKey& key) {
  std::size_t pos = 0;
  std::string name;
  if (line[0] == '@') {
    pos = 1;
  } else {
    pos = 1;
    std::optional<std::string> parsed = ReadEscaped(line, pos, '"');
    if (!parsed) return;
    name = *parsed;
  }
  if (pos >= line.size() || line[pos] != '=') return;
  ++pos;
  // Data of another type is still stored, with IsString false, so the caller can tell it from a
  // missing value.
  RegistryValue value{false, std::string()};
  std::size_t quote = std::string::npos;
  // pos may equal the line's length here, after a bare "name="; compare allows that and finds no
  // match.
  if (line.compare(pos, 1, "\"") == 0) {
    quote = pos;
  } else if (line.compare(pos, 8, "str(2):\"") == 0) {
    quote = pos + 7;
  }
  if (quote != std::string::npos) {
    std::size_t textPos = quote + 1;
    std::optional<std::string> text = ReadEscaped(line, textPos, '"');
    if (!text) return;
    value = {true, *text};
  }
  // The name is folded, so spellings that differ only in case share one entry and the later line
  // wins.
  key[os::FoldRegistryCase(name)] = value;
}

}  // namespace

std::optional<RegistryKey> FindKey(const std::string& regText, const std::string& keyPath) {
  const std::string wanted = os::FoldRegistryCase(keyPath);
  std::istringstream lines(regText);
  std::string line;
  bool inKey = false;
  std::optional<RegistryKey> found;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[') {
      std::size_t pos = 1;
      std::optional<std::string> name = ReadEscaped(line, pos, ']');
      inKey = name && os::FoldRegistryCase(*name) == wanted;
      // A key that occurs in several sections is merged into one result, and a section without
      // values still gives an empty key, not nullopt.
      if (inKey && !found) found.emplace();
    } else if (inKey && (line[0] == '"' || line[0] == '@')) {
      ParseValueLine(line, *found);
    }
  }
  return found;
}

std::string PrefixFolder() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine";
}

// Only the drive's link is resolved and must exist; the folder below it is neither checked nor
// matched for case. With c: leading to /data/c, "C:\Users\me\" becomes /data/c/Users/me.
std::optional<std::string> MapFolder(const std::string& prefix, const std::string& windowsFolder) {
  if (windowsFolder.size() < 2 || windowsFolder[1] != ':' ||
      !std::isalpha(static_cast<unsigned char>(windowsFolder[0]))) {
    return std::nullopt;
  }
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsFolder[0])));
  const std::string link = prefix + "/dosdevices/" + letter + ":";
  char resolved[PATH_MAX];
  if (realpath(link.c_str(), resolved) == nullptr) return std::nullopt;

  std::string path = resolved;
  std::string rest = windowsFolder.substr(2);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (!rest.empty() && rest.front() != '/') rest.insert(rest.begin(), '/');
  // A drive that leads to the root would otherwise give a doubled slash: "Z:\home" is /home, not
  // //home, while "Z:\" alone stays "/".
  if (path == "/" && !rest.empty()) return rest;
  return path + rest;
}

}  // namespace vcl::wine

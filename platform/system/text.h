#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vcl {

// Shift-JIS (code page 932) bytes to UTF-8. ASCII bytes stay as they are
// (0x5C is a backslash, 0x7E a tilde); a trail byte belongs to its lead byte
// even when it falls in the ASCII range; a byte that does not decode becomes
// U+FFFD. nullopt when the system's converter fails: then no name can be
// told from another, and none is made up.
std::optional<std::string> DecodeShiftJis(const unsigned char* bytes, std::size_t length);

}  // namespace vcl

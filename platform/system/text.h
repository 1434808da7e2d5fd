#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vcl {

// Shift-JIS (code page 932) bytes to UTF-8. ASCII bytes stay as they are
// (0x5C is a backslash, 0x7E a tilde); a trail byte belongs to its lead byte
// even when it falls in the ASCII range; the five single bytes the code page
// maps outside Shift-JIS take its characters (0x80 U+0080, 0xA0 U+F8F0,
// 0xFD-0xFF U+F8F1-U+F8F3), as Windows' own converter gives them; any other
// byte that does not decode becomes U+FFFD. nullopt when the system's
// converter fails: then no name can be told from another, and none is made
// up.
std::optional<std::string> DecodeShiftJis(const unsigned char* bytes, std::size_t length);

// A UTF-8 name as file systems that do not tell case apart compare it: the
// letters that names decoded from code page 932 can hold (ASCII, full-width
// Latin, Greek, Cyrillic) in lower case, everything else as it is.
std::string FoldCase(const std::string& utf8);

}  // namespace vcl

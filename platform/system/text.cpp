#include "platform/system/text.h"

#include "platform/system/os.h"

namespace vcl {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Code page 932's lead bytes; each is followed by one trail byte.
bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The code page's own characters for single bytes that are no Shift-JIS
// (UTF-8), or nullptr: neither iconv nor every Windows decodes them alike,
// so both systems take them from here.
const char* CodePageSingleByte(unsigned char b) {
  switch (b) {
    case 0x80:
      return "\xC2\x80";  // U+0080
    case 0xA0:
      return "\xEF\xA3\xB0";  // U+F8F0
    case 0xFD:
      return "\xEF\xA3\xB1";  // U+F8F1
    case 0xFE:
      return "\xEF\xA3\xB2";  // U+F8F2
    case 0xFF:
      return "\xEF\xA3\xB3";  // U+F8F3
    default:
      return nullptr;
  }
}

// The lower-case letter of `c` among those FoldCase folds, else `c`.
char32_t LowerCase(char32_t c) {
  const bool upper = (c >= U'A' && c <= U'Z') || (c >= 0xFF21 && c <= 0xFF3A) ||  // ASCII, full-width Latin
                     (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) ||               // Greek
                     (c >= 0x0410 && c <= 0x042F);                                // Cyrillic
  if (upper) return c + 0x20;
  if (c == 0x0401) return 0x0451;  // Ё
  return c;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::optional<std::string> DecodeShiftJis(const unsigned char* bytes, std::size_t length) {
  using os::CharacterDecoding;
  const auto decode = [&](std::size_t at, std::size_t size, std::string& out) {
    const CharacterDecoding result = os::DecodeShiftJisCharacter(bytes + at, size, out);
    if (result == CharacterDecoding::NotACharacter) out += kReplacement;
    return result != CharacterDecoding::ConverterFailed;
  };
  std::string out;
  std::size_t i = 0;
  while (i < length) {
    const unsigned char b = bytes[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      i += 1;
    } else if (IsLeadByte(b) && i + 1 < length && IsTrailByte(bytes[i + 1])) {
      // A pair of the right shape is one character, mapped or not, so its
      // trail byte can never be taken for a separator.
      if (!decode(i, 2, out)) return std::nullopt;
      i += 2;
    } else {
      // Half-width katakana are single bytes; a lead byte without its trail
      // does not decode.
      if (IsLeadByte(b)) {
        out += kReplacement;
      } else if (const char* own = CodePageSingleByte(b)) {
        out += own;
      } else if (!decode(i, 1, out)) {
        return std::nullopt;
      }
      i += 1;
    }
  }
  return out;
}

std::string FoldCase(const std::string& utf8) {
  // Only two- and three-byte sequences hold letters that fold; anything
  // else, well-formed or not, is copied as it is.
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
    const auto follows = [&](std::size_t k) { return i + k < utf8.size() && (at(k) & 0xC0) == 0x80; };
    if (at(0) < 0x80) {
      AppendUtf8(LowerCase(at(0)), out);
      i += 1;
    } else if ((at(0) & 0xE0) == 0xC0 && follows(1)) {
      AppendUtf8(LowerCase(char32_t(at(0) & 0x1F) << 6 | (at(1) & 0x3F)), out);
      i += 2;
    } else if ((at(0) & 0xF0) == 0xE0 && follows(1) && follows(2)) {
      AppendUtf8(LowerCase(char32_t(at(0) & 0x0F) << 12 | char32_t(at(1) & 0x3F) << 6 | (at(2) & 0x3F)), out);
      i += 3;
    } else {
      out += utf8[i];
      i += 1;
    }
  }
  return out;
}

}  // namespace vcl

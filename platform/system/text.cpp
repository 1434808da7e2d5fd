#include "platform/system/text.h"

#include "platform/system/os.h"

namespace vcl {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Code page 932's lead bytes; each is followed by one trail byte.
bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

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
      // and the unused bytes (0x80, 0xA0, 0xFD-0xFF) do not decode.
      if (IsLeadByte(b)) {
        out += kReplacement;
      } else if (!decode(i, 1, out)) {
        return std::nullopt;
      }
      i += 1;
    }
  }
  return out;
}

}  // namespace vcl

/*
 * Builds repeatable test inputs of three kinds: picture rows, Shift-JIS text and plain noise. Each
 * function seeds its own generator and shares no state with the others. The order of the draws is
 * part of the result, so adding or removing one changes the bytes that follow.
 */
#include "tests/support/sample_data.h"

#include <algorithm>
#include <random>

namespace fixture {

Bytes ImageLikeData(std::size_t size, std::uint32_t seed) {
  constexpr std::size_t kWidth = 640;
  std::mt19937 random(seed);
  Bytes out;
  out.reserve(size + kWidth);
  Bytes row(kWidth, 0);
  while (out.size() < size) {
    const unsigned kind = random() % 8;
    // Five draws in eight reuse the row, which keeps its content between rounds; the first row has
    // nothing to repeat and is always new.
    if (kind < 5 && !out.empty()) {
      // The row above again, with a few pixels changed.
      const unsigned edits = random() % 6;
      for (unsigned e = 0; e < edits; ++e) {
        const std::size_t at = random() % kWidth;
        const std::size_t span = 1 + random() % 12;
        const std::uint8_t value = static_cast<std::uint8_t>(random());
        for (std::size_t k = at; k < std::min(kWidth, at + span); ++k) row[k] = value;
      }
    } else {
      // A new row of flat spans and gradients.
      std::size_t x = 0;
      while (x < kWidth) {
        const std::size_t span = std::min<std::size_t>(kWidth - x, 8 + random() % 120);
        const std::uint8_t start = static_cast<std::uint8_t>(random());
        const bool gradient = random() % 3 == 0;
        for (std::size_t k = 0; k < span; ++k) {
          // A gradient rises by one every four pixels and wraps past 255: from 250, pixel 24 of
          // the span is 0.
          row[x + k] = gradient ? static_cast<std::uint8_t>(start + k / 4) : start;
        }
        x += span;
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  out.resize(size);
  return out;
}

Bytes ShiftJisText(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  // Words of one to four characters: hiragana (lead byte 0x82), katakana
  // (0x83) and kanji (lead bytes 0x88-0x9F), each with a valid trail byte.
  std::vector<Bytes> words(3000);
  for (Bytes& word : words) {
    const unsigned length = 1 + random() % 4;
    for (unsigned c = 0; c < length; ++c) {
      const unsigned script = random() % 10;
      if (script < 5) {
        word.push_back(0x82);
        // Trail bytes run from 0x9F to 0xF1, the 83 hiragana.
        word.push_back(static_cast<std::uint8_t>(0x9F + random() % 83));
      } else if (script < 7) {
        word.push_back(0x83);
        // The range ends at 0x7E because 0x7F is not a valid trail byte.
        word.push_back(static_cast<std::uint8_t>(0x40 + random() % 0x3F));
      } else {
        word.push_back(static_cast<std::uint8_t>(0x88 + random() % 0x18));
        word.push_back(static_cast<std::uint8_t>(0x9F + random() % 0x5E));
      }
    }
  }
  // A few words are frequent, most are rare, as in prose.
  std::vector<double> weights(words.size());
  for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = 1.0 / static_cast<double>(i + 1);
  // Word i has weight 1/(i+1), so the first is drawn 1000 times as often as the thousandth. The
  // standard does not fix this distribution's algorithm, so another standard library may give
  // other text for the same seed.
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());

  static const Bytes kComma = {0x81, 0x41};
  static const Bytes kStop = {0x81, 0x42};
  Bytes out;
  out.reserve(size + 16);
  std::size_t sentence = 0;
  while (out.size() < size) {
    const Bytes& word = words[pick(random)];
    out.insert(out.end(), word.begin(), word.end());
    ++sentence;
    if (random() % 9 == 0) out.insert(out.end(), kComma.begin(), kComma.end());
    // The limit is drawn again after each word, so a sentence has 7 to 26 words.
    if (sentence > 6 + random() % 20) {
      out.insert(out.end(), kStop.begin(), kStop.end());
      if (random() % 3 == 0) {
        out.push_back('\r');
        out.push_back('\n');
      }
      sentence = 0;
    }
  }
  // The cut may fall between the two bytes of the last character.
  out.resize(size);
  return out;
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

}  // namespace fixture

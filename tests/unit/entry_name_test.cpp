/*
 * Checks how the name bytes of an archive index record become UTF-8 text, and how names fold for
 * comparison without regard to case. Record builds the entries that the first two tests hand to
 * archive::EntryName; the folding test calls vcl::FoldCase on UTF-8 directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "archive/entry_name.h"
#include "platform/system/text.h"

namespace {

archive::IndexEntry Record(const std::string& nameBytes) {
  // Zeroing the record ends a name shorter than 12 bytes with a NUL; one of 12 fills the copied
  // range with no terminator.
  archive::IndexEntry record{};
  std::memcpy(record.name, nameBytes.data(), std::min<std::size_t>(nameBytes.size(), 12));
  return record;
}

TEST(EntryName, EndsAtTheFirstNulOrAfterTwelveBytes) {
  EXPECT_EQ(archive::EntryName(Record("ABCDEFGH.TXT")), "ABCDEFGH.TXT");
  // The explicit length keeps the bytes after the embedded NUL, which a conversion from a plain
  // literal would drop.
  EXPECT_EQ(archive::EntryName(Record(std::string("A.B\0CDEF", 8))), "A.B");
  EXPECT_EQ(archive::EntryName(Record(std::string("\0ABC", 4))), "");
}

TEST(EntryName, DecodesShiftJis) {
  // The user-defined row takes both ends of its range: 10 lead bytes with 188 trail bytes each
  // make 1880 characters, from U+E000 to U+E757. Some literals are split because a hex escape
  // would swallow a following letter such as 'a' or 'b'.
  const struct {
    const char* what;
    std::string bytes;
    const char* utf8;
  } cases[] = {
      {"ASCII as it is, backslash and tilde too", "a\\b~c", "a\\b~c"},
      {"trail byte 0x5C belongs to its character", "\x95\x5C\x8E\xA6.txt", "表示.txt"},
      {"two characters with 0x5C trails", "\x83\x5C\x94\x5C", "ソ能"},
      {"trail bytes 0x7E and 0x80, either side of the gap at 0x7F", "\x81\x7E\x81\x80", "×÷"},
      {"half-width katakana", "\xB1\xB2\xDF", "ｱｲﾟ"},
      {"the five single bytes outside Shift-JIS take the code page's own characters, each its own",
       "\x80"
       "a\xA0"
       "b\xFD\xFE\xFF",
       "\xC2\x80"
       "a\xEF\xA3\xB0"
       "b\xEF\xA3\xB1\xEF\xA3\xB2\xEF\xA3\xB3"},
      {"a lead byte at the end does not decode", "ab\x95", "ab\xEF\xBF\xBD"},
      {"a lead byte before a non-trail byte does not decode", "\x81 x", "\xEF\xBF\xBD x"},
      {"IBM extension kanji, lead bytes FA to FC", "\xFB\xFC\xFA\xB1\xFA\x40\xFC\x4B", "髙﨑ⅰ黑"},
      {"NEC-selected IBM extension kanji, lead bytes ED and EE", "\xED\x40\xEE\xF9", "纊￢"},
      {"user-defined characters, lead bytes F0 to F9, in the private use area", "\xF0\x40\xF9\xFC",
       "\xEE\x80\x80\xEE\x9D\x97"},
      {"twelve bytes of double-byte text", "\x83\x7C\x83\x8B\x83\x65\x83\x7E\x83\x69\x82\xA0", "ポルテミナあ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(archive::EntryName(Record(c.bytes)), c.utf8);
  }
}

TEST(EntryName, FoldedAsFileSystemsBlindToCaseCompareThem) {
  // '@', '[', '`' and '{' lie right beside the ASCII letters, so a range check off by one would
  // change them. A UTF-8 sequence cut short must come through unchanged.
  const struct {
    const char* name;
    const char* folded;
  } cases[] = {
      {"ARCH.Dat", "arch.dat"},
      {"ＡＲＣＨ．ｄａｔ", "ａｒｃｈ．ｄａｔ"},
      {"ΑΩ АЯЁ", "αω аяё"},
      {"表示ｱ\xEF\xBF\xBD@[`{", "表示ｱ\xEF\xBF\xBD@[`{"},
      {"cut \xE8\xA1", "cut \xE8\xA1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vcl::FoldCase(c.name), c.folded);
  }
}

}  // namespace

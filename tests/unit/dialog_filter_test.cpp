/*
 * Checks how vcl::ParseFilter splits a '|'-separated filter into choices, by flattening its result
 * to pairs of strings and comparing them, order included, with a table.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/window/dialogs.h"

namespace {

// Each choice as its text and its pattern.
using Choices = std::vector<std::pair<std::string, std::string>>;

// String pairs compare with == and print in a failure message without FileFilter having to support
// either.
Choices ChoicesOf(const std::string& filter) {
  Choices choices;
  for (const vcl::FileFilter& f : vcl::ParseFilter(filter)) choices.emplace_back(f.Description, f.Pattern);
  return choices;
}

TEST(ParseFilter, SplitsTheChoices) {
  // "A|*.a|B" has three fields: the first two pair up and B gives nothing. In "A||B|*.b" the empty
  // second field still counts as A's pattern.
  const struct {
    const char* what;
    std::string filter;
    Choices choices;
  } cases[] = {
      {"the program's own filter",
       "ポルテミナ(*.dat)|*.DAT|All files (*.*)|*.*",
       {{"ポルテミナ(*.dat)", "*.DAT"}, {"All files (*.*)", "*.*"}}},
      {"three choices, the last one kept", "A|*.a|B|*.b|C|*.c", {{"A", "*.a"}, {"B", "*.b"}, {"C", "*.c"}}},
      {"one choice", "Text|*.txt", {{"Text", "*.txt"}}},
      {"patterns joined by ';' stay one pattern", "Pictures|*.bmp;*.png", {{"Pictures", "*.bmp;*.png"}}},
      {"an empty pattern is a choice", "A||B|*.b", {{"A", ""}, {"B", "*.b"}}},
      {"a trailing text without a pattern is dropped", "A|*.a|B", {{"A", "*.a"}}},
      {"a text alone gives no choice", "A", {}},
      {"an empty filter gives no choice", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChoicesOf(c.filter), c.choices);
  }
}

}  // namespace

/*
 * Checks folding to ASCII three ways: exact results for chosen letters, characters that must give
 * none, and a sweep of code points for each result's length and range.
 */
#include "base/ascii_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace parvelt {
namespace {

TEST(AsciiFold, AccentedLettersGiveTheirBaseLetters) {
  const struct {
    char32_t ch;
    std::string_view ascii;
  } kCases[] = {
      {U'é', "e"},  {U'É', "E"},  {U'ç', "c"},  {U'Ç', "C"}, {U'ñ', "n"},  {U'ü', "u"},
      {U'å', "a"},  {U'Å', "A"},  {U'ø', "o"},  {U'Ø', "O"}, {U'ß', "ss"}, {U'æ', "ae"},
      {U'Æ', "AE"}, {U'œ', "oe"}, {U'Œ', "OE"}, {U'ł', "l"}, {U'ÿ', "y"},  {U'Ÿ', "Y"},
      {U'ž', "z"},  {U'ő', "o"},  {U'ẞ', "SS"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(AsciiFold(c.ch), c.ascii) << static_cast<unsigned>(c.ch);
  }
}

TEST(AsciiFold, OtherCharactersHaveNone) {
  // Even a plain ASCII letter gives an empty fold, so callers must take ASCII first, as
  // KeyFromChar does.
  for (char32_t ch : {U'a', U'~', U'×', U'÷', U'€', U'£', U'½', U'α', U'я', U'中', U'\u00A0'}) {
    EXPECT_TRUE(AsciiFold(ch).empty()) << static_cast<unsigned>(ch);
  }
}

TEST(AsciiFold, EveryFoldIsPrintableAscii) {
  // The sweep reaches past ẞ (U+1E9E); a character without a fold passes, since all_of holds for
  // an empty text.
  for (char32_t ch = 0x80; ch < 0x2000; ++ch) {
    const std::string_view ascii = AsciiFold(ch);
    EXPECT_LE(ascii.size(), 2U);
    EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](char c) {
      return c >= 'A' && c <= 'z';
    })) << static_cast<unsigned>(ch);
  }
}

}  // namespace
}  // namespace parvelt

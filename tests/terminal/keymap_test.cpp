#include "terminal/keymap.h"

#include <gtest/gtest.h>

#include <vector>

namespace parvelt {
namespace {

TEST(KeyMap, Characters) {
  struct Case {
    char32_t ch;
    Key key;
  };
  const Case cases[] = {
      {U'a', CharKey('a')},
      {U'Q', CharKey('Q')},
      {U' ', CharKey(' ')},
      {13, CharKey(13)},
      {10, CharKey(10)},  // Enter; Ctrl-J is no Enter
      {8, CharKey(8)},
      {127, CharKey(8)},  // Backspace as ^H or DEL
      {27, CharKey(27)},
      {9, CharKey(9)},  // Escape, Tab
      {1, CharKey(1)},
      {3, CharKey(3)},  // Ctrl-A, Ctrl-C (raw mode)
      {19, CharKey(19)},
      {26, CharKey(26)},    // Ctrl-S, Ctrl-Z
      {0, ExtendedKey(3)},  // Ctrl-@
      {0x00E9, CharKey(0x82)},
      {0x00C7, CharKey(0x80)},  // é, Ç
      {0x00A3, CharKey(0x9C)},
      {0x00B0, CharKey(0xF8)},  // £, °
      // Letters code page 437 lacks that are typed as ASCII letters: œ, ø, Ø, Ł, ẞ.
      {0x0153, LetterKey(0x0153)},
      {0x00F8, LetterKey(0x00F8)},
      {0x00D8, LetterKey(0x00D8)},
      {0x0141, LetterKey(0x0141)},
      {0x1E9E, LetterKey(0x1E9E)},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromChar(c.ch), c.key) << uint32_t(c.ch);
  EXPECT_EQ(KeyFromChar(0x20AC), std::nullopt);  // €
  EXPECT_EQ(KeyFromChar(0x0085), std::nullopt);  // a C1 control
  EXPECT_EQ(KeyFromChar(0x263A), std::nullopt);  // ☺ is a screen glyph, not a typed Ctrl-A
  EXPECT_EQ(KeyFromChar(0x00D7), std::nullopt);  // ×, no letter
  EXPECT_EQ(KeyFromChar(0x044F), std::nullopt);  // я, no ASCII letter
}

TEST(KeyMap, AltLetterScanCodes) {
  const std::pair<char32_t, int> cases[] = {
      {U'q', 16}, {U'p', 25}, {U'a', 30}, {U'l', 38}, {U'z', 44},
      {U'm', 50}, {U'Q', 16}, {U'E', 18}, {U'S', 31}, {U'X', 45},
  };
  for (const auto& [letter, scan] : cases) EXPECT_EQ(AltLetterScan(letter), scan);
  for (char32_t other : {U'1', U' ', U'[', U'\x1B', char32_t{0x00E9}, char32_t{0x171}}) {
    EXPECT_EQ(AltLetterScan(other), std::nullopt) << uint32_t(other);
  }
}

}  // namespace
}  // namespace parvelt

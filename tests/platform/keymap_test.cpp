/*
 * Checks how terminal input becomes PC keys: plain characters as CharKey, function, cursor and Alt
 * keys as ExtendedKey with a scan code. The first three tests cover the single translations, by
 * curses key code, by character and by Alt letter. The last covers DecodeKeys, which works on a
 * whole batch because an Escape can be told from Alt only by what follows it. Input without a PC
 * key gives nullopt singly and is dropped from a batch.
 */
#include "platform/keymap.h"

#include <gtest/gtest.h>

#include <vector>

namespace parvelt {
namespace {

// The flag tells a character from a curses key code. It is needed because the number alone does
// not: the same value can be both a code point and a key code.
RawKey Ch(char32_t ch) { return RawKey{false, static_cast<int>(ch)}; }
RawKey Code(int code) { return RawKey{true, code}; }

TEST(KeyMap, CursesKeyCodes) {
  struct Case {
    int curses;
    Key key;
  };
  // F1 to F10 are 58 plus the key's number, but F11 and F12 do not carry on from 68: they are 133
  // and 134.
  const Case cases[] = {
      {curses_key::kEnter, CharKey(13)},
      {curses_key::kBackspace, CharKey(8)},
      {curses_key::kF0 + 1, ExtendedKey(59)},
      {curses_key::kF0 + 3, ExtendedKey(61)},
      {curses_key::kF0 + 9, ExtendedKey(67)},
      {curses_key::kF0 + 10, ExtendedKey(68)},
      {curses_key::kF0 + 11, ExtendedKey(133)},
      {curses_key::kF0 + 12, ExtendedKey(134)},
      {curses_key::kHome, ExtendedKey(71)},
      {curses_key::kUp, ExtendedKey(72)},
      {curses_key::kPageUp, ExtendedKey(73)},
      {curses_key::kLeft, ExtendedKey(75)},
      {curses_key::kRight, ExtendedKey(77)},
      {curses_key::kEnd, ExtendedKey(79)},
      {curses_key::kDown, ExtendedKey(80)},
      {curses_key::kPageDown, ExtendedKey(81)},
      {curses_key::kInsert, ExtendedKey(82)},
      {curses_key::kDelete, ExtendedKey(83)},
      {curses_key::kBackTab, ExtendedKey(15)},
      {curses_key::kKeypadUpperLeft, ExtendedKey(71)},
      {curses_key::kKeypadLowerRight, ExtendedKey(81)},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromCursesKey(c.curses), c.key) << c.curses;
  EXPECT_EQ(KeyFromCursesKey(curses_key::kF0 + 13), std::nullopt);  // no F13 on a PC
  EXPECT_EQ(KeyFromCursesKey(0632), std::nullopt);                  // KEY_RESIZE
  EXPECT_EQ(KeyFromCursesKey(0777), std::nullopt);
}

TEST(KeyMap, Characters) {
  struct Case {
    char32_t ch;
    Key key;
  };
  // Characters beyond ASCII arrive as Unicode and leave as code page 437 bytes, so U+00E9 becomes
  // 0x82. One that the code page lacks, such as the euro sign, has no key.
  const Case cases[] = {
      {U'a', CharKey('a')},    {U'Q', CharKey('Q')},    {U' ', CharKey(' ')},
      {13, CharKey(13)},       {10, CharKey(13)},        // Enter as CR or LF
      {8, CharKey(8)},         {127, CharKey(8)},        // Backspace as ^H or DEL
      {27, CharKey(27)},       {9, CharKey(9)},          // Escape, Tab
      {1, CharKey(1)},         {3, CharKey(3)},          // Ctrl-A, Ctrl-C (raw mode)
      {19, CharKey(19)},       {26, CharKey(26)},        // Ctrl-S, Ctrl-Z
      {0, ExtendedKey(3)},                               // Ctrl-@
      {0x00E9, CharKey(0x82)}, {0x00C7, CharKey(0x80)},  // é, Ç
      {0x00A3, CharKey(0x9C)}, {0x00B0, CharKey(0xF8)},  // £, °
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromChar(c.ch), c.key) << uint32_t(c.ch);
  EXPECT_EQ(KeyFromChar(0x20AC), std::nullopt);  // €
  EXPECT_EQ(KeyFromChar(0x0085), std::nullopt);  // a C1 control
  EXPECT_EQ(KeyFromChar(0x263A), std::nullopt);  // ☺ is a screen glyph, not a typed Ctrl-A
}

TEST(KeyMap, AltLetterScanCodes) {
  // Scan codes follow the rows of the keyboard, not the alphabet: q to p are 16 to 25, a to l 30
  // to 38, z to m 44 to 50. Upper and lower case give the same code.
  const std::pair<char32_t, int> cases[] = {
      {U'q', 16}, {U'p', 25}, {U'a', 30}, {U'l', 38}, {U'z', 44},
      {U'm', 50}, {U'Q', 16}, {U'E', 18}, {U'S', 31}, {U'X', 45},
  };
  for (const auto& [letter, scan] : cases) EXPECT_EQ(AltLetterScan(letter), scan);
  // 0x171 has the low byte of q (0x71), so it would come out as 16 if the character were cut to
  // eight bits before the lookup.
  for (char32_t other : {U'1', U' ', U'[', U'\x1B', char32_t{0x00E9}, char32_t{0x171}}) {
    EXPECT_EQ(AltLetterScan(other), std::nullopt) << uint32_t(other);
  }
}

TEST(KeyMap, DecodesBatches) {
  struct Case {
    const char* what;
    std::vector<RawKey> raw;
    std::vector<Key> keys;
  };
  // An Escape directly before a letter in the same batch makes an Alt key; before anything else,
  // or at the end, it stays an Escape. Of two Escapes before a, the first stands alone and the
  // second joins the letter.
  const Case cases[] = {
      {"Escape alone", {Ch(27)}, {CharKey(27)}},
      {"Alt+q", {Ch(27), Ch('q')}, {ExtendedKey(16)}},
      {"Alt+M", {Ch(27), Ch('M')}, {ExtendedKey(50)}},
      {"Escape then a digit", {Ch(27), Ch('1')}, {CharKey(27), CharKey('1')}},
      {"Escape then F1", {Ch(27), Code(curses_key::kF0 + 1)}, {CharKey(27), ExtendedKey(59)}},
      {"two Escapes then a", {Ch(27), Ch(27), Ch('a')}, {CharKey(27), ExtendedKey(30)}},
      {"letter then Escape", {Ch('q'), Ch(27)}, {CharKey('q'), CharKey(27)}},
      {"F9 and typing",
       {Code(curses_key::kF0 + 9), Ch('x'), Ch(10)},
       {ExtendedKey(67), CharKey('x'), CharKey(13)}},
      {"unknown keys dropped", {Code(0632), Ch(0x20AC), Ch('y')}, {CharKey('y')}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeKeys(c.raw), c.keys) << c.what;
}

}  // namespace
}  // namespace parvelt

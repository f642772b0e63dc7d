// Turning what curses reads into PC key codes. curses hands over either a character (a Unicode
// code point) or one of its key codes (KEY_UP, KEY_F(1), ...); the program wants what a PC
// keyboard reports: a character 1..255, or code 0 with the IBM scan code for an extended key.
// Alt+letter reaches a terminal program as Escape followed at once by the letter, so the decoder
// looks at the keys read together in one batch. The curses key codes are repeated here so the
// tables need no curses header; terminal.cpp checks them against <curses.h>.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/key.h"

namespace parvelt {

// The curses key codes the decoder knows (octal, as <curses.h> writes them).
namespace curses_key {
inline constexpr int kDown = 0402;
inline constexpr int kUp = 0403;
inline constexpr int kLeft = 0404;
inline constexpr int kRight = 0405;
inline constexpr int kHome = 0406;
inline constexpr int kBackspace = 0407;
inline constexpr int kF0 = 0410;  // KEY_F(n) is kF0 + n
inline constexpr int kDelete = 0512;
inline constexpr int kInsert = 0513;
inline constexpr int kPageDown = 0522;
inline constexpr int kPageUp = 0523;
inline constexpr int kEnter = 0527;
inline constexpr int kKeypadUpperLeft = 0534;
inline constexpr int kKeypadUpperRight = 0535;
inline constexpr int kKeypadLowerLeft = 0537;
inline constexpr int kKeypadLowerRight = 0540;
inline constexpr int kBackTab = 0541;
inline constexpr int kEnd = 0550;
}  // namespace curses_key

// One thing curses read: a key code (get_wch said KEY_CODE_YES) or a character.
struct RawKey {
  bool isKeyCode = false;
  int value = 0;
};

// The PC key of a curses key code; nullopt for keys a PC keyboard does not have.
std::optional<Key> KeyFromCursesKey(int keyCode);
// The PC key of a typed character; nullopt when code page 437 has no such character.
std::optional<Key> KeyFromChar(char32_t ch);
// The scan code Alt gives with a letter (either case); nullopt for anything else.
std::optional<uint8_t> AltLetterScan(char32_t letter);
// Decodes a batch of keys read together: Escape with a letter right behind it is Alt+letter;
// keys without a PC equivalent are dropped.
std::vector<Key> DecodeKeys(std::span<const RawKey> raw);

}  // namespace parvelt

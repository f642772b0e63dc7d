// A key as the PC keyboard reports it, and the IBM scan codes of the extended keys the program
// knows. An ordinary character has code 1..255 (code page 437) and scan 0; an extended key has
// code 0 and its scan code. A letter code page 437 lacks (œ, ø, ł) has code and scan 0 and the
// letter itself: a text field types it as its ASCII letters, every other reader sees no character.
#pragma once

#include <cstdint>

namespace parvelt {

struct Key {
  uint8_t code = 0;
  uint8_t scan = 0;
  char32_t letter = 0;  // Unicode, for a letter code page 437 lacks; else 0
  bool operator==(const Key&) const = default;
};

constexpr Key CharKey(uint8_t code) { return Key{code, 0}; }
constexpr Key ExtendedKey(uint8_t scan) { return Key{0, scan}; }
constexpr Key LetterKey(char32_t letter) { return Key{0, 0, letter}; }

inline constexpr uint8_t kScanShiftTab = 15;
inline constexpr uint8_t kScanF2 = 60;
inline constexpr uint8_t kScanF3 = 61;
inline constexpr uint8_t kScanF5 = 63;
inline constexpr uint8_t kScanF6 = 64;
inline constexpr uint8_t kScanF9 = 67;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPageUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPageDown = 81;
inline constexpr uint8_t kScanInsert = 82;
inline constexpr uint8_t kScanDelete = 83;
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;
// Keys the PC keyboard has no code for (Alt-Space, F13, a mouse report) get one code that no
// screen of the program acts on: a redraw at the menu, a beep in a field.
inline constexpr uint8_t kScanNoMatch = 255;

// A byte or character that no PC key could have sent (invalid UTF-8, a character code page 437
// lacks). No PC key has scan code 0, so it cannot be mistaken for one; the program beeps at it.
inline constexpr Key kRefusedKey = ExtendedKey(0);

}  // namespace parvelt

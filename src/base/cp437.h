// Code page 437 as the renderer and the key decoder see it. Every one of the 256 codes has a
// printable glyph (0x00 is a blank, 0x01-0x1F and 0x7F are the PC's symbol glyphs), so a byte of
// screen data can never reach the terminal as a control code. Terminals that cannot show Unicode
// get the line-drawing set (ACS) for shades, boxes and blocks and ASCII look-alikes for the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace parvelt {

// The Unicode character of a code.
char32_t Cp437ToUnicode(uint8_t code);
// The code of a Unicode character typed on the keyboard, for the upper half (128-255) only.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);
// Appends a character in UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// The line-drawing characters a non-Unicode terminal offers (curses' ACS_* set).
enum class AcsGlyph : uint8_t {
  kNone,
  kCheckerBoard,
  kBlock,
  kVLine,
  kHLine,
  kUpperLeft,
  kUpperRight,
  kLowerLeft,
  kLowerRight,
  kLeftTee,
  kRightTee,
  kTopTee,
  kBottomTee,
  kPlus,
  kUpArrow,
  kDownArrow,
  kLeftArrow,
  kRightArrow,
  kDiamond,
  kBullet,
  kDegree,
  kPlusMinus,
  kLessEqual,
  kGreaterEqual,
  kPi,
  kSterling,
};

// The ACS stand-in of a code, kNone when it has none (double lines become single ones).
AcsGlyph Cp437ToAcs(uint8_t code);
// A printable ASCII stand-in (0x20-0x7E) of a code: itself for ASCII, a look-alike otherwise.
char Cp437ToAscii(uint8_t code);

}  // namespace parvelt

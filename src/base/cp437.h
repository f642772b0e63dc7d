// Code page 437 as the renderer, the key decoder and the text converted to UTF-8 see it. Every
// one of the 256 codes has a printable glyph (0x00 is a blank, 0x01-0x1F and 0x7F are the PC's
// symbol glyphs), so a byte of screen data can never reach the terminal as a control code.
// Terminals that cannot show Unicode get the line-drawing set (ACS) for shades, boxes and blocks
// and ASCII look-alikes for the rest. Text converted to UTF-8 for another program (the CSV
// export, a print queue that renders text) keeps or drops the control codes by the rule its
// caller names (Cp437Controls), said here for both in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parvelt {

// The Unicode character of a code.
char32_t Cp437ToUnicode(uint8_t code);
// The code of a Unicode character typed on the keyboard, for the upper half (128-255) only.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);
// Appends a character in UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// What the conversion of CP437 text to UTF-8 does with the control codes, 0x00-0x1F and 0x7F;
// every other code becomes its character above in both rules.
enum class Cp437Controls : uint8_t {
  // The CSV export's rule: tab, CR and LF stay, for they are data in a CSV field; every other
  // control code becomes the glyph the PC shows for it (0x00 a blank, ESC an arrow, DEL a house),
  // so that no byte of the log reaches a spreadsheet or a terminal as a control code, and no
  // text the operator typed is lost.
  kAsGlyphs,
  // The rule of the text a rendering print queue gets: tab, CR, LF and form feed stay, for they
  // are the text's layout (a form feed ends a page); every other control code is dropped, for it
  // only steers a dot-matrix printer (condensed print on and off) and has no place on a page.
  kLayoutOnly,
};
// Appends CP437 text in UTF-8 by the rule for control codes; a run of printable ASCII is copied
// as it is.
void AppendCp437AsUtf8(std::string& out, std::string_view text, Cp437Controls controls);
std::string Cp437ToUtf8(std::string_view text, Cp437Controls controls);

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

/*
 * Picks a colour scheme from what the terminal supports and translates console colours into it.
 * The Palette value selects the formula in the other functions. StyleOf numbers a colour
 * combination and ColorsOfPair undoes that numbering, so both formulas and the bound in LastPair
 * must change together.
 */
#include "terminal/palette.h"

namespace parvelt {

namespace {

constexpr int kBright = 8;
constexpr int kBlinking = 16;
constexpr int kCursesWhite = 7;

}  // namespace

Palette ChoosePalette(bool hasColors, int colors, int colorPairs) {
  if (hasColors && colors >= 16 && colorPairs >= 129) return Palette::kSixteen;
  if (hasColors && colors >= 8 && colorPairs >= 64) return Palette::kEight;
  return Palette::kMono;
}

int LastPair(Palette palette) {
  switch (palette) {
    case Palette::kSixteen:
      return 128;
    case Palette::kEight:
      return 63;
    case Palette::kMono:
      break;
  }
  return 0;
}

// kSixteen: pair 1 + bg * 16 + fg, in DOS numbers. kEight: (7 - fg) * 8 + bg in curses numbers,
// which puts white on black at 0.
PairColors ColorsOfPair(Palette palette, int pair) {
  if (palette == Palette::kSixteen) {
    const int fg = (pair - 1) % 16;
    const int bg = (pair - 1) / 16;
    const int base = kDosToCurses[fg % kBright];
    return {fg >= kBright ? base + kBright : base, kDosToCurses[bg]};
  }
  return {kCursesWhite - pair / 8, pair % 8};
}

CellStyle StyleOf(Palette palette, int fg, int bg) {
  CellStyle style;
  // Blinking has to be read first, since the mask below drops 16 from fg.
  style.blink = (fg & kBlinking) != 0;
  fg &= kBright | 7;
  bg &= 7;
  switch (palette) {
    case Palette::kSixteen:
      style.pair = 1 + bg * 16 + fg;
      break;
    case Palette::kEight:
      // Foreground 14 on background 1 gives (7 - 3) * 8 + 4 = 36, and bold carries the brightness.
      style.pair = (kCursesWhite - kDosToCurses[fg & 7]) * 8 + kDosToCurses[bg];
      style.bold = fg >= kBright;
      break;
    case Palette::kMono:
      style.bold = fg >= kBright;
      style.reverse = bg != 0;
      break;
  }
  return style;
}

}  // namespace parvelt

// How the console's DOS colours become curses colours. The console has 16 foregrounds (plus 16
// for blinking) and 8 backgrounds in the DOS order black, blue, green, cyan, red, magenta, brown,
// white; curses numbers the same colours black, red, green, yellow, blue, magenta, cyan, white.
// A terminal with 16 colours and at least 129 pairs gets one pair per combination (pair 0, the
// terminal's own default, stays unused); one with 8 colours gets 64 pairs and bright foregrounds
// as bold, with white on black as pair 0; one without colours gets bold and reverse video only.
#pragma once

#include <array>

namespace parvelt {

enum class Palette { kSixteen, kEight, kMono };

inline constexpr std::array<int, 8> kDosToCurses{0, 4, 2, 6, 1, 5, 3, 7};

// The palette a terminal with these curses COLORS and COLOR_PAIRS supports.
Palette ChoosePalette(bool hasColors, int colors, int colorPairs);

// The last pair the palette defines with init_pair; pairs 1 to it are used. kEight also uses
// pair 0, made white on black with assume_default_colors.
int LastPair(Palette palette);

struct PairColors {
  int fg;  // curses colour numbers
  int bg;
};
// The colours to give a pair with init_pair.
PairColors ColorsOfPair(Palette palette, int pair);

struct CellStyle {
  int pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};
// The pair and attributes that show a console foreground (0..31) on a background (0..7).
CellStyle StyleOf(Palette palette, int fg, int bg);

}  // namespace parvelt

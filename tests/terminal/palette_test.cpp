#include "terminal/palette.h"

#include <gtest/gtest.h>

#include <set>

namespace parvelt {
namespace {

TEST(Palette, ChosenFromTheTerminalsColours) {
  EXPECT_EQ(ChoosePalette(true, 256, 65536), Palette::kSixteen);
  EXPECT_EQ(ChoosePalette(true, 16, 129), Palette::kSixteen);
  EXPECT_EQ(ChoosePalette(true, 16, 128), Palette::kEight);  // pair 0 cannot be redefined
  EXPECT_EQ(ChoosePalette(true, 8, 64), Palette::kEight);
  EXPECT_EQ(ChoosePalette(true, 8, 63), Palette::kMono);
  EXPECT_EQ(ChoosePalette(false, 0, 0), Palette::kMono);
}

// Curses numbers black, red, green, yellow, blue, magenta, cyan, white as 0 to 7 (8 to 15 bright);
// DOS numbers black, blue, green, cyan, red, magenta, brown, white as 0 to 7 (8 to 15 bright, 16
// more for blinking), and DOS brown is curses yellow.
constexpr int kCursesBlack = 0, kCursesRed = 1, kCursesGreen = 2, kCursesYellow = 3,
              kCursesBlue = 4, kCursesMagenta = 5, kCursesCyan = 6, kCursesWhite = 7;
constexpr int kCursesOfDos[8] = {kCursesBlack, kCursesBlue,    kCursesGreen,  kCursesCyan,
                                 kCursesRed,   kCursesMagenta, kCursesYellow, kCursesWhite};

TEST(Palette, DosOrderBecomesCursesOrder) {
  for (int dos = 0; dos < 8; ++dos) EXPECT_EQ(kDosToCurses[dos], kCursesOfDos[dos]) << dos;
}

// One row a console colour: the DOS foreground and background, the curses colours its pair is
// given (-1: no pair), the pair and the attributes.
struct Row {
  const char* what;
  Palette palette;
  int dosFg, dosBg;
  int cursesFg, cursesBg;
  int pair;
  bool bold, blink, reverse;
};

constexpr Row kRows[] = {
    // 16 colours: a pair of its own for each of the 128 combinations, pair 0 unused.
    {"black on black", Palette::kSixteen, 0, 0, 0, 0, 1, false, false, false},
    {"white on black", Palette::kSixteen, 7, 0, 7, 0, 8, false, false, false},
    {"dark grey on black", Palette::kSixteen, 8, 0, 8, 0, 9, false, false, false},
    {"light green on black", Palette::kSixteen, 10, 0, 10, 0, 11, false, false, false},
    {"red on blue", Palette::kSixteen, 4, 1, 1, 4, 21, false, false, false},
    {"yellow on blue", Palette::kSixteen, 14, 1, 11, 4, 31, false, false, false},
    {"light blue on green", Palette::kSixteen, 9, 2, 12, 2, 42, false, false, false},
    {"brown on cyan", Palette::kSixteen, 6, 3, 3, 6, 55, false, false, false},
    {"green on red", Palette::kSixteen, 2, 4, 2, 1, 67, false, false, false},
    {"light cyan on red", Palette::kSixteen, 11, 4, 14, 1, 76, false, false, false},
    {"magenta on magenta", Palette::kSixteen, 5, 5, 5, 5, 86, false, false, false},
    {"cyan on brown", Palette::kSixteen, 3, 6, 6, 3, 100, false, false, false},
    {"light magenta on brown", Palette::kSixteen, 13, 6, 13, 3, 110, false, false, false},
    {"blue on white", Palette::kSixteen, 1, 7, 4, 7, 114, false, false, false},
    {"light red on white", Palette::kSixteen, 12, 7, 9, 7, 125, false, false, false},
    {"bright white on white", Palette::kSixteen, 15, 7, 15, 7, 128, false, false, false},
    {"blinking light green on black", Palette::kSixteen, 26, 0, 10, 0, 11, false, true, false},
    {"blinking bright white on red", Palette::kSixteen, 31, 4, 15, 1, 80, false, true, false},
    // 8 colours: bright is bold on the base colour's pair; white on black is pair 0.
    {"white on black", Palette::kEight, 7, 0, 7, 0, 0, false, false, false},
    {"bright white on black", Palette::kEight, 15, 0, 7, 0, 0, true, false, false},
    {"white on red", Palette::kEight, 7, 4, 7, 1, 1, false, false, false},
    {"light cyan on black", Palette::kEight, 11, 0, 6, 0, 8, true, false, false},
    {"cyan on brown", Palette::kEight, 3, 6, 6, 3, 11, false, false, false},
    {"blinking cyan on blue", Palette::kEight, 19, 1, 6, 4, 12, false, true, false},
    {"magenta on green", Palette::kEight, 5, 2, 5, 2, 18, false, false, false},
    {"blue on black", Palette::kEight, 1, 0, 4, 0, 24, false, false, false},
    {"yellow on blue", Palette::kEight, 14, 1, 3, 4, 36, true, false, false},
    {"brown on cyan", Palette::kEight, 6, 3, 3, 6, 38, false, false, false},
    {"light green on black", Palette::kEight, 10, 0, 2, 0, 40, true, false, false},
    {"green on magenta", Palette::kEight, 2, 5, 2, 5, 45, false, false, false},
    {"red on blue", Palette::kEight, 4, 1, 1, 4, 52, false, false, false},
    {"light red on white", Palette::kEight, 12, 7, 1, 7, 55, true, false, false},
    {"dark grey on black", Palette::kEight, 8, 0, 0, 0, 56, true, false, false},
    {"black on white", Palette::kEight, 0, 7, 0, 7, 63, false, false, false},
    // No colours: bold for bright, reverse video for any background but black.
    {"white on black", Palette::kMono, 7, 0, -1, -1, 0, false, false, false},
    {"light green on black", Palette::kMono, 10, 0, -1, -1, 0, true, false, false},
    {"black on white", Palette::kMono, 0, 7, -1, -1, 0, false, false, true},
    {"bright white on red", Palette::kMono, 15, 4, -1, -1, 0, true, false, true},
    {"blinking white on black", Palette::kMono, 23, 0, -1, -1, 0, false, true, false},
};

TEST(Palette, EachRowGetsItsPairColoursAndAttributes) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(StyleOf(row.palette, row.dosFg, row.dosBg),
              (CellStyle{row.pair, row.bold, row.blink, row.reverse}));
    if (row.cursesFg < 0) continue;
    // Pair 0 of kEight is not given by init_pair but made white on black by
    // assume_default_colors, which ColorsOfPair's answer for it must match.
    const PairColors colors = ColorsOfPair(row.palette, row.pair);
    EXPECT_EQ(colors.fg, row.cursesFg);
    EXPECT_EQ(colors.bg, row.cursesBg);
  }
}

// Over all 128 combinations: no two colours share a pair (kEight shares one between a colour and
// its bright form only, told apart by bold), every pair is in range, and the pair shows the
// combination's own colours.
TEST(Palette, NoTwoCombinationsShareAPair) {
  for (Palette palette : {Palette::kSixteen, Palette::kEight}) {
    const bool sixteen = palette == Palette::kSixteen;
    std::set<int> pairs;
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        const CellStyle style = StyleOf(palette, fg, bg);
        EXPECT_LE(style.pair, LastPair(palette)) << fg << " on " << bg;
        EXPECT_GE(style.pair, sixteen ? 1 : 0) << fg << " on " << bg;
        if (sixteen || fg < 8) {
          EXPECT_TRUE(pairs.insert(style.pair).second) << fg << " on " << bg;
        } else {
          EXPECT_EQ(style.pair, StyleOf(palette, fg - 8, bg).pair) << fg << " on " << bg;
        }
        const PairColors colors = ColorsOfPair(palette, style.pair);
        const int base = kCursesOfDos[fg % 8];
        EXPECT_EQ(colors.fg, sixteen && fg >= 8 ? base + 8 : base) << fg << " on " << bg;
        EXPECT_EQ(colors.bg, kCursesOfDos[bg]) << fg << " on " << bg;
      }
    }
    EXPECT_EQ(pairs.size(), sixteen ? 128U : 64U);
  }
}

}  // namespace
}  // namespace parvelt

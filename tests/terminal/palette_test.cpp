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

// The expected values below come from the colours' names, not from the table under test: curses
// numbers black, red, green, yellow, blue, magenta, cyan, white as 0 to 7, and DOS brown is curses
// yellow.
constexpr int kCursesBlack = 0, kCursesRed = 1, kCursesGreen = 2, kCursesYellow = 3,
              kCursesBlue = 4, kCursesMagenta = 5, kCursesCyan = 6, kCursesWhite = 7;
// DOS black, blue, green, cyan, red, magenta, brown, white.
constexpr int kCursesOfDos[8] = {kCursesBlack, kCursesBlue,    kCursesGreen,  kCursesCyan,
                                 kCursesRed,   kCursesMagenta, kCursesYellow, kCursesWhite};

TEST(Palette, DosOrderBecomesCursesOrder) {
  for (int dos = 0; dos < 8; ++dos) EXPECT_EQ(kDosToCurses[dos], kCursesOfDos[dos]) << dos;
}

// kSixteen: one pair a combination, 1 + bg * 16 + fg in DOS numbers, bright foregrounds as curses
// colours 8 to 15. kEight: (7 - fg) * 8 + bg in curses numbers, so white on black is pair 0.
TEST(Palette, EachCombinationShowsItsOwnColours) {
  for (Palette palette : {Palette::kSixteen, Palette::kEight}) {
    std::set<int> pairs;
    const bool sixteen = palette == Palette::kSixteen;
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        const CellStyle style = StyleOf(palette, fg, bg);
        const int cursesFg = kCursesOfDos[fg % 8];
        const int cursesBg = kCursesOfDos[bg];
        const int pair = sixteen ? 1 + bg * 16 + fg : (kCursesWhite - cursesFg) * 8 + cursesBg;
        EXPECT_EQ(style, (CellStyle{pair, !sixteen && fg >= 8, false, false}))
            << fg << " on " << bg;
        // kEight shares a pair between a colour and its bright form, told apart by bold.
        if (sixteen || fg < 8) {
          EXPECT_TRUE(pairs.insert(style.pair).second) << fg << " on " << bg;
        }
        EXPECT_LE(style.pair, LastPair(palette));
        if (style.pair == 0) continue;  // white on black by assume_default_colors
        const PairColors colors = ColorsOfPair(palette, style.pair);
        EXPECT_EQ(colors.fg, sixteen && fg >= 8 ? cursesFg + 8 : cursesFg) << fg << " on " << bg;
        EXPECT_EQ(colors.bg, cursesBg) << fg << " on " << bg;
      }
    }
    EXPECT_EQ(pairs.size(), sixteen ? 128u : 64u);
  }
}

TEST(Palette, BrightBlinkAndPairZero) {
  struct Case {
    Palette palette;
    int fg, bg;
    CellStyle style;
  };
  const Case cases[] = {
      {Palette::kSixteen, 7, 0, {8, false, false, false}},
      {Palette::kSixteen, 10, 2, {1 + 2 * 16 + 10, false, false, false}},
      {Palette::kSixteen, 26, 0, {1 + 10, false, true, false}},         // blinking light green
      {Palette::kEight, 7, 0, {0, false, false, false}},                // white on black is pair 0
      {Palette::kEight, 15, 0, {0, true, false, false}},                // bright white: bold
      {Palette::kEight, 11, 0, {(7 - 6) * 8, true, false, false}},      // light cyan: bold cyan
      {Palette::kEight, 19, 1, {(7 - 6) * 8 + 4, false, true, false}},  // blinking cyan on blue
      {Palette::kMono, 10, 0, {0, true, false, false}},
      {Palette::kMono, 0, 7, {0, false, false, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StyleOf(c.palette, c.fg, c.bg), c.style) << c.fg << " on " << c.bg;
  }
}

}  // namespace
}  // namespace parvelt

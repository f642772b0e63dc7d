#include "platform/palette.h"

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

// Every colour combination gets a pair of its own whose colours are the ones asked for.
TEST(Palette, EachCombinationShowsItsOwnColours) {
  for (Palette palette : {Palette::kSixteen, Palette::kEight}) {
    std::set<int> pairs;
    const int fgCount = palette == Palette::kSixteen ? 16 : 8;
    for (int fg = 0; fg < fgCount; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        const CellStyle style = StyleOf(palette, fg, bg);
        EXPECT_TRUE(pairs.insert(style.pair).second);
        EXPECT_GE(style.pair, palette == Palette::kSixteen ? 1 : 0);
        EXPECT_LE(style.pair, LastPair(palette));
        if (style.pair == 0) continue;  // white on black by assume_default_colors
        const PairColors colors = ColorsOfPair(palette, style.pair);
        const int base = kDosToCurses[fg % 8];
        EXPECT_EQ(colors.fg, fg >= 8 ? base + 8 : base) << fg << " on " << bg;
        EXPECT_EQ(colors.bg, kDosToCurses[bg]) << fg << " on " << bg;
      }
    }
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

/*
 * Draws double-line frames and the start-up banner from code page 437 characters, through the
 * app's cursor and colours. A frame is laid edge by edge, and its title then goes over the top
 * rule. The banner is built row by row from letter patterns.
 */
#include "shell/frames.h"

#include <array>
#include <string>

#include "model/number_text.h"

namespace parvelt {

void DrawFrame(App& app, int top, int left, int bottom, int right, Role role,
               std::string_view title) {
  SetColors(app, role);
  // The corners take a column each, so right must exceed left; equal columns give -1, which wraps
  // to a huge size_t.
  const std::string rule(static_cast<size_t>(right - left - 1), '\xCD');
  Locate(app, top, left);
  WriteText(app, "\xC9" + rule + "\xBB");
  for (int row = top + 1; row <= bottom - 1; ++row) {
    Locate(app, row, left);
    WriteText(app, "\xBA");
    Locate(app, row, right);
    WriteText(app, "\xBA");
  }
  Locate(app, bottom, left);
  WriteText(app, "\xC8" + rule + "\xBC");
  // With left 1, right 80 and 10 characters, 1 + 39.5 - 5 = 35.5 rounds to the even 36.
  const double column = left + (right - left) / 2.0 - static_cast<double>(title.size()) / 2.0;
  Locate(app, top, RoundHalfEven(column));
  WriteLine(app, title);
}

namespace {

// "Parvelt" in block letters: '#' full block, 'v' lower half, '^' upper half, '.' shade.
constexpr int kGlyphRows = 6;
constexpr std::array<std::array<std::string_view, kGlyphRows>, 7> kGlyphs{{
    {"#####v", "##..##", "#####^", "##....", "##....", "##...."},  // P
    {"v####v", "##..##", "######", "##..##", "##..##", "##..##"},  // A
    {"#####v", "##..##", "#####^", "##.^#v", "##..##", "##..##"},  // R
    {"##..##", "##..##", "##..##", "##..##", "^#vv#^", ".^##^."},  // V
    {"######", "##....", "#####.", "##....", "##....", "######"},  // E
    {"##....", "##....", "##....", "##....", "##....", "######"},  // L
    {"######", "..##..", "..##..", "..##..", "..##..", "..##.."},  // T
}};
constexpr std::array<int, kGlyphRows> kTrailingShade{5, 6, 7, 5, 6, 7};

// Row 0 is 7 blanks, 9 shade, 54 for letters and gaps, then 5 shade: 75 cells.
std::string BannerRow(int row) {
  std::string line(7, ' ');
  line += std::string(9, '\xB0');
  for (size_t letter = 0; letter < kGlyphs.size(); ++letter) {
    if (letter > 0) line += std::string(2, '\xB0');
    for (char cell : kGlyphs[letter][row]) {
      line += cell == '#' ? '\xDB' : cell == 'v' ? '\xDC' : cell == '^' ? '\xDF' : '\xB0';
    }
  }
  line += std::string(static_cast<size_t>(kTrailingShade[row]), '\xB0');
  return line;
}

}  // namespace

void ShowSplash(App& app) {
  ClearScreen(app);
  SetColors(app, Role::kBanner);
  Locate(app, 5, 1);
  WriteLine(app, std::string(74, '\xB0'));
  // Each WriteLine moves down a row, so the letters fill rows 6 to 11.
  for (int row = 0; row < kGlyphRows; ++row) WriteLine(app, BannerRow(row));
  WriteLine(app, std::string(74, '\xB0'));
  Pause(app, 1);
}

}  // namespace parvelt

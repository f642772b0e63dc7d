// The label picture: the paper label as a white area at rows 3..20, columns 15..62, black on
// white. In the full label screen row r stands for printer line r - 2. Texts are written whole at
// fixed places; nothing is cut, so a text longer than the entry limits runs on by the console's
// own rules.
#include "labels/preview.h"

#include <algorithm>
#include <string>

#include "model/number_text.h"

namespace parvelt {

namespace {

constexpr int kTop = 3;
constexpr int kBottom = 20;
constexpr int kLeft = 15;
constexpr int kWidth = 48;
constexpr std::string_view kTwoDots = ".                                          .";

void WriteAt(App& app, int row, int col, std::string_view text) {
  Locate(app, row, col);
  WriteText(app, text);
}

void PaintArea(App& app, bool colorsEachRow) {
  const std::string blank(kWidth, ' ');
  for (int row = kTop; row <= kBottom; ++row) {
    if (colorsEachRow) SetColors(app, Role::kLabel);
    WriteAt(app, row, kLeft, blank);
  }
}

// Company, street, "city, province" and postal code from column 21 of four rows.
void WriteAddress(App& app, int firstRow, const Lines& lines) {
  WriteAt(app, firstRow, 21, lines[1]);
  WriteAt(app, firstRow + 1, 21, lines[2]);
  WriteAt(app, firstRow + 2, 21, lines[3]);
  WriteText(app, ", ");
  WriteText(app, lines[4]);
  WriteAt(app, firstRow + 3, 21, lines[5]);
}

void WriteFromBlock(App& app, const Lines& from) {
  WriteAt(app, 4, 15, "FROM:");
  WriteAddress(app, 4, from);
  WriteAt(app, 9, 15, std::string(kWidth, '_'));
}

// The comment centred in the 43 columns from 18 to 60.
void WriteComment(App& app, const std::string& comment) {
  const double lead = (43.0 - static_cast<double>(comment.size())) / 2.0;
  Locate(app, 17, 18);
  WriteText(app, std::string(static_cast<size_t>(std::max(RoundHalfEven(lead), 0)), ' '));
  WriteText(app, comment);
}

}  // namespace

void ShowLabel(App& app, const Lines& from, const Lines& shipTo) {
  PaintArea(app, true);
  WriteFromBlock(app, from);
  WriteAt(app, 11, 16, " TO:");
  WriteAddress(app, 11, shipTo);
  WriteAt(app, 16, 17, kTwoDots);
  WriteComment(app, shipTo[6]);
  WriteAt(app, 19, 53, "1 of 1");
}

void ShowFromAddress(App& app, const Lines& from) {
  SetColors(app, Role::kLabel);
  PaintArea(app, false);
  WriteFromBlock(app, from);
  WriteAt(app, 17, 17, kTwoDots);
  WriteAt(app, 19, 53, "1 of 1");
}

}  // namespace parvelt

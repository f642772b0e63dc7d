// Labels in a thermal label printer's own language (ZPL II, EPL2). The label is the one the
// dot-matrix printer gets, its 18 lines on the grid of a 5 x 3 inch label (6 lines and 10
// characters an inch), each run of text placed at its own column and line in dots and printed in
// a fixed-pitch printer font sized to the grid. On a 4 x 6 inch label the grid keeps its lines
// and is narrowed to the 4 inches. The postal barcode, when asked for, is a GS1-128 symbol of
// Application Identifier 420 (ship-to postal code) drawn in the free area of lines 16 to 18, left
// of the package number, with its text below.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace parvelt {

inline constexpr int kGridColumns = 50;  // 5 inches at 10 characters an inch
inline constexpr int kGridLinesPerInch = 6;

struct LabelStyle {
  int dpi = 203;           // 203 (8 dots a millimetre) or 300 (12)
  bool fourBySix = false;  // a 4 x 6 inch label instead of 5 x 3
  int darkness = -1;       // -1: the printer's own setting
  bool postalBarcode = false;
};

// The style from PARVELT_DPI ("203", "300"), PARVELT_LABEL ("5x3", "4x6"), PARVELT_DARKNESS (0 to
// 30 for ZPL, 0 to 15 for EPL) and PARVELT_BARCODE ("postal"); unset or empty is the default.
// kCommandNotStarted (an argument out of range) for a value outside these.
[[nodiscard]] ErrorCode ReadLabelStyle(bool zpl, LabelStyle& out);

// Where things go on the label, in dots.
struct LabelGrid {
  int widthDots = 0;
  int lengthDots = 0;
  int dpi = 0;
  // Column 1 to 50 and line 1 to 18, at their left and top edges.
  int ColumnX(int column) const;
  int LineY(int line) const;
};
LabelGrid GridOf(const LabelStyle& style);

// A run of text of a line and the column (1-based) it starts in. A line is cut at every run of
// two or more blanks, so that each part starts exactly at its grid position whatever the font's
// pitch; leading and trailing blanks print nothing.
struct LinePiece {
  int column = 0;
  std::string_view text;
};
std::vector<LinePiece> LinePieces(std::string_view line);

// The postal code as the barcode carries it: letters and digits, blanks left out, upper case;
// empty when there is none or it holds anything else (or more than AI 420's 20 characters).
std::string PostalBarcodeCode(std::string_view postalCode);

// Whether a line holds a character beyond ASCII, which needs the language's character set named.
bool BeyondAscii(const std::vector<std::string>& lines);

// One label of the language: lines are the label's printer lines without their line ends (code
// page 437), postalCode the Ship-To postal code.
std::string ZplLabel(const LabelStyle& style, const std::vector<std::string>& lines,
                     std::string_view postalCode);
std::string EplLabel(const LabelStyle& style, const std::vector<std::string>& lines,
                     std::string_view postalCode);

}  // namespace parvelt

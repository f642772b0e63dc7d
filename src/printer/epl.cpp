// A label in EPL2. The commands used, from Zebra's EPL2 programming guide, each a line ended by
// a line feed:
//   (an empty line)  ends whatever the printer was reading before the label
//   N                clears the image buffer
//   qw               label width in dots
//   Ql,g             label length and the gap between labels in dots (a 3 mm gap)
//   Dn               density (darkness) 0 to 15 (only when PARVELT_DARKNESS is set)
//   I8,0,001         8-bit characters of code page 437 (only when the label holds one beyond ASCII)
//   Ax,y,0,f,h,v,N,"text"  text at x,y, unrotated, font f, multiplied h across and v down, not
//                    reversed; \" and \\ stand for a quote and a backslash
//   Bx,y,0,1E,n,n,h,N,"420code"  UCC/EAN 128 (GS1-128: FNC1 first, set by the printer), narrow
//                    bar n dots, height h, no text of the printer's own (it goes below as text)
//   P1               prints the label once
#include <string>

#include "printer/label_language.h"

namespace parvelt {

namespace {

// A font of the printer and its multipliers across and down.
struct EplFont {
  int font;
  int across;
  int down;
};

// The fonts whose pitch comes nearest the grid's without passing it: font 1 (10 dots a character
// at 203 dpi) doubled for the 20.3 dots of a 5 x 3 column; font 4 (16 dots at 203, 24 at 300) for
// the 4 x 6 columns (16.24 and 24 dots). At 300 dpi no font and multiplier reaches the 30 dots of
// a 5 x 3 column without passing it: font 4's 24 is the nearest, so a long run of text there
// stands a fifth shorter than on the grid (every run still starts at its own column).
EplFont FontFor(const LabelStyle& style) {
  if (style.dpi == 203 && !style.fourBySix) return {1, 2, 2};
  return {4, 1, 1};
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

void AppendText(std::string& out, const EplFont& font, int x, int y, std::string_view text) {
  out += "A" + std::to_string(x) + "," + std::to_string(y) + ",0," + std::to_string(font.font) +
         "," + std::to_string(font.across) + "," + std::to_string(font.down) + ",N," +
         Quoted(text) + "\n";
}

// The symbol's bars over lines 16 and 17 from column 2, its text on line 18 below them.
void AppendBarcode(std::string& out, const EplFont& font, const LabelGrid& grid,
                   const std::string& code) {
  const int top = grid.LineY(16);
  const int height = grid.LineY(18) - top - grid.dpi / 30;
  const std::string module = std::to_string(grid.dpi >= 300 ? 3 : 2);
  out += "B" + std::to_string(grid.ColumnX(2)) + "," + std::to_string(top) + ",0,1E," + module +
         "," + module + "," + std::to_string(height) + ",N," + Quoted("420" + code) + "\n";
  AppendText(out, font, grid.ColumnX(2), grid.LineY(18), "(420)" + code);
}

}  // namespace

std::string EplLabel(const LabelStyle& style, const std::vector<std::string>& lines,
                     std::string_view postalCode) {
  const LabelGrid grid = GridOf(style);
  const EplFont font = FontFor(style);
  const int gap = style.dpi == 300 ? 35 : 24;  // 3 mm
  std::string out = "\nN\nq" + std::to_string(grid.widthDots) + "\nQ" +
                    std::to_string(grid.lengthDots) + "," + std::to_string(gap) + "\n";
  if (style.darkness >= 0) out += "D" + std::to_string(style.darkness) + "\n";
  if (BeyondAscii(lines)) out += "I8,0,001\n";
  for (size_t line = 0; line < lines.size(); ++line) {
    for (const LinePiece& piece : LinePieces(lines[line]))
      AppendText(out, font, grid.ColumnX(piece.column), grid.LineY(static_cast<int>(line) + 1),
                 piece.text);
  }
  const std::string code = style.postalBarcode ? PostalBarcodeCode(postalCode) : std::string();
  if (!code.empty()) AppendBarcode(out, font, grid, code);
  return out + "P1\n";
}

}  // namespace parvelt

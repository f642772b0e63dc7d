// A label in ZPL II. The commands used, from Zebra's ZPL II programming guide:
//   ~SDnn        set darkness, 00 to 30 (only when PARVELT_DARKNESS is set; before the format)
//   ^XA ... ^XZ  start and end of the label's format
//   ^CI28        field data is UTF-8 (only when the label holds a character beyond ASCII)
//   ^PWw ^LLl    print width and label length in dots
//   ^CFf,h,w     the default font: a bitmapped fixed-pitch font, magnified to fit the grid
//   ^FOx,y       field origin in dots, the top left corner of the text or barcode
//   ^FHc         the field data holds cXX hex escapes, c the indicator (only for a field holding
//                ^, ~, a control code or a character beyond ASCII)
//   ^FD ... ^FS  field data, field end
//   ^BYm         barcode module width in dots
//   ^BCN,h,N,N,N Code 128, height h, no interpretation line of the printer's own (the text goes
//                below as a field of the label's font), mode N; the data >: (start in code set B,
//                which takes letters and digits) >8 (FNC1, making the symbol GS1-128) 420 code.
#include <cstdio>
#include <string>

#include "base/cp437.h"
#include "printer/label_language.h"

namespace parvelt {

namespace {

// A bitmapped font of the printer and the dots of its magnified character, its body height and
// width as ^CF takes them; the pitch includes the font's gap between characters.
struct ZplFont {
  char name;
  int height;
  int width;
};

// The fonts whose pitch comes nearest the grid's without passing it: at 203 dpi a column is 20.3
// dots (5 x 3) or 16.24 (4 x 6), at 300 dpi 30 or 24. Font E (OCR-B, 15 + 5 dots) and F (13 + 3)
// at 8 dots a millimetre, font A (5 + 1) magnified five or four times at 12.
ZplFont FontFor(const LabelStyle& style) {
  if (style.dpi == 300) return style.fourBySix ? ZplFont{'A', 36, 20} : ZplFont{'A', 45, 25};
  return style.fourBySix ? ZplFont{'F', 26, 13} : ZplFont{'E', 28, 15};
}

// A byte a field cannot hold as it is: the command prefixes, control codes, and the bytes of a
// character beyond ASCII (UTF-8 under ^CI28).
bool NeedsEscape(unsigned char byte) {
  return byte < 0x20 || byte >= 0x80 || byte == '^' || byte == '~';
}

std::string Utf8Of(std::string_view text) {
  std::string utf8;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x80) {
      AppendUtf8(utf8, Cp437ToUnicode(byte));
    } else {
      utf8 += ch;
    }
  }
  return utf8;
}

// A field of text of code page 437. Where a byte needs an escape, ^FH takes as its indicator the
// first of a few characters the text does not hold (so the rule's underscores stay as they are),
// or the underscore, itself escaped.
void AppendText(std::string& out, int x, int y, std::string_view text) {
  const std::string data = Utf8Of(text);
  out += "^FO" + std::to_string(x) + "," + std::to_string(y);
  bool escape = false;
  for (char ch : data) escape = escape || NeedsEscape(static_cast<unsigned char>(ch));
  if (!escape) {
    out += "^FD" + data + "^FS";
    return;
  }
  const std::string_view candidates = "_\\|#";
  const size_t free = candidates.find_first_not_of(data);
  const char indicator = free == std::string_view::npos ? '_' : candidates[free];
  out += indicator == '_' ? std::string("^FH") : std::string("^FH") + indicator;
  out += "^FD";
  for (char ch : data) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!NeedsEscape(byte) && ch != indicator) {
      out += ch;
      continue;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "%c%02X", indicator, byte);
    out += hex;
  }
  out += "^FS";
}

// The symbol's bars over lines 16 and 17 from column 2 (the column before is its quiet zone),
// its text on line 18 below them.
void AppendBarcode(std::string& out, const LabelGrid& grid, const std::string& code) {
  const int top = grid.LineY(16);
  const int height = grid.LineY(18) - top - grid.dpi / 30;
  out += "^FO" + std::to_string(grid.ColumnX(2)) + "," + std::to_string(top);
  out += "^BY" + std::to_string(grid.dpi >= 300 ? 3 : 2);
  out += "^BCN," + std::to_string(height) + ",N,N,N^FD>:>8420" + code + "^FS";
  AppendText(out, grid.ColumnX(2), grid.LineY(18), "(420)" + code);
}

}  // namespace

std::string ZplLabel(const LabelStyle& style, const std::vector<std::string>& lines,
                     std::string_view postalCode) {
  const LabelGrid grid = GridOf(style);
  const ZplFont font = FontFor(style);
  std::string out;
  if (style.darkness >= 0) {
    char darkness[16];
    std::snprintf(darkness, sizeof darkness, "~SD%02d", style.darkness);
    out += darkness;
  }
  out += "^XA";
  if (BeyondAscii(lines)) out += "^CI28";
  out += "^PW" + std::to_string(grid.widthDots) + "^LL" + std::to_string(grid.lengthDots);
  out += std::string("^CF") + font.name + "," + std::to_string(font.height) + "," +
         std::to_string(font.width);
  for (size_t line = 0; line < lines.size(); ++line) {
    for (const LinePiece& piece : LinePieces(lines[line]))
      AppendText(out, grid.ColumnX(piece.column), grid.LineY(static_cast<int>(line) + 1),
                 piece.text);
  }
  const std::string code = style.postalBarcode ? PostalBarcodeCode(postalCode) : std::string();
  if (!code.empty()) AppendBarcode(out, grid, code);
  // One line end after the label, so that a job read on a screen shows a label a line.
  out += "^XZ\n";
  return out;
}

}  // namespace parvelt

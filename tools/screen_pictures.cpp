// The screens are drawn by the program itself on the rig; this file only scripts the keys that
// bring each one up and turns the console model into SVG. A picture's bytes depend on nothing but
// the model: no time, no path and no random number reaches them, so a run on any machine gives
// the committed file exactly.
#include "screen_pictures.h"

#include <array>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "base/cp437.h"
#include "model/colors.h"
#include "support/rig.h"

namespace parvelt::tools {
namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kBaseline = 12;  // from the top of a cell

// The DOS text colours as a VGA shows them, by their console number.
constexpr std::array<std::string_view, 16> kRgb = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

bool IsBlank(const Cell& cell) {
  const char32_t ch = Cp437ToUnicode(cell.ch);
  return ch == U' ' || ch == 0xA0;
}

void AppendGlyph(std::string& out, uint8_t code) {
  const char32_t ch = Cp437ToUnicode(code);
  switch (ch) {
    case U'&':
      out += "&amp;";
      return;
    case U'<':
      out += "&lt;";
      return;
    case U'>':
      out += "&gt;";
      return;
    default:
      AppendUtf8(out, ch);
  }
}

// The backgrounds of one row that are not black, as runs of one colour.
void AppendBackgrounds(std::string& out, const Screen& screen, int row) {
  for (int col = 1; col <= kCols;) {
    const int bg = screen.At(row, col).bg & 7;
    int end = col;
    while (end < kCols && (screen.At(row, end + 1).bg & 7) == bg) ++end;
    if (bg != kBlack) {
      out += "<rect x=\"" + std::to_string((col - 1) * kCellWidth) + "\" y=\"" +
             std::to_string((row - 1) * kCellHeight) + "\" width=\"" +
             std::to_string((end - col + 1) * kCellWidth) + "\" height=\"" +
             std::to_string(kCellHeight) + "\" fill=\"" + std::string(kRgb[bg]) + "\"/>\n";
    }
    col = end + 1;
  }
}

// One text element: cells first..last of a row, all of one foreground, each glyph placed at its
// cell's left edge, so the grid holds whatever width the viewer's monospace font has (at 15 px
// the common ones are 9 px wide, so box lines join).
void AppendRun(std::string& out, const Screen& screen, int row, int first, int last) {
  const int fg = screen.At(row, first).fg;
  out += "<text y=\"" + std::to_string((row - 1) * kCellHeight + kBaseline) + "\" x=\"";
  for (int col = first; col <= last; ++col) {
    if (col > first) out += ' ';
    out += std::to_string((col - 1) * kCellWidth);
  }
  out += "\" fill=\"" + std::string(kRgb[fg & 15]) + "\"";
  if (fg >= kBlink) out += " class=\"blink\"";
  out += '>';
  for (int col = first; col <= last; ++col) AppendGlyph(out, screen.At(row, col).ch);
  out += "</text>\n";
}

// The glyphs of one row as runs of one foreground, blanks at a run's ends left out.
void AppendGlyphs(std::string& out, const Screen& screen, int row) {
  for (int col = 1; col <= kCols;) {
    if (IsBlank(screen.At(row, col))) {
      ++col;
      continue;
    }
    const int fg = screen.At(row, col).fg;
    int end = col;
    int lastGlyph = col;
    while (end < kCols && screen.At(row, end + 1).fg == fg) {
      ++end;
      if (!IsBlank(screen.At(row, end))) lastGlyph = end;
    }
    AppendRun(out, screen, row, col, lastGlyph);
    col = end + 1;
  }
}

std::string EscapedTitle(std::string_view title) {
  std::string out;
  for (const char c : title) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string SvgWithTitle(const Screen& screen, std::string_view title) {
  const std::string width = std::to_string(kCols * kCellWidth);
  const std::string height = std::to_string(kRows * kCellHeight);
  std::string out = R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + width + R"(" height=")" +
                    height + R"(" viewBox="0 0 )" + width + " " + height + "\">\n";
  if (!title.empty()) out += "<title>" + EscapedTitle(title) + "</title>\n";
  out +=
      "<style>text{font-family:'DejaVu Sans Mono',Consolas,'Liberation Mono',monospace;"
      "font-size:15px;white-space:pre}"
      ".blink{animation:blink 1.07s steps(1) infinite}"
      "@keyframes blink{50%{visibility:hidden}}</style>\n";
  out += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" +
         std::string(kRgb[kBlack]) + "\"/>\n";
  for (int row = 1; row <= kRows; ++row) AppendBackgrounds(out, screen, row);
  for (int row = 1; row <= kRows; ++row) AppendGlyphs(out, screen, row);
  out += "</svg>\n";
  return out;
}

struct Script {
  const char* file;
  const char* title;
  // Scripts the session's keys and calls take at the moment the picture shows.
  std::function<void(test::Session&, const std::function<void()>& take)> setUp;
};

void MainMenu(test::Session& s, const std::function<void()>& take) {
  s.WithReturnAddress();
  s.At(10).Check(take);
}

void ShipTo(test::Session& s, const std::function<void()>& take) {
  s.WriteFile("from.shp",
              "\"Parvelt Warehouse\",\"2 Quay Street\",\"Digby\",\"Nova Scotia\",\"B0V 1A0\","
              "\"\"\r\n");
  s.At(10).Type("L");
  s.At(12);
  for (const char* line : {"Northern Supply Ltd.", "45 Harbour Road", "Halifax", "Nova Scotia",
                           "B3H 1A1", "Fragile, this side up"}) {
    s.Type(line).Press(test::kEnter);
  }
  s.At(20).Check(take);
}

void Viewer(test::Session& s, const std::function<void()>& take) {
  s.WithReturnAddress();
  s.WriteFile("ship.shp",
              "\"12-21-2026\",\"09:05:27\",\"2\",\"Northern Supply Ltd.\",\"45 Harbour Road\","
              "\"Halifax\",\"Nova Scotia\",\"B3H 1A1\",\"Fragile, this side up\"\r\n"
              "\"12-22-2026\",\"14:31:02\",\"1\",\"Cafe Montreal\",\"12 rue Sainte-Catherine\","
              "\"Montreal\",\"QC\",\"H2X 1Y4\",\" \"\r\n"
              "\"12-23-2026\",\"08:12:45\",\"3\",\"Atlantic Tool & Die\",\"7 Water Street\","
              "\"Truro\",\"NS\",\"B2N 1A1\",\"Back door\"\r\n");
  s.At(10).Press(test::kCtrlA);
  s.At(12).Type("V");
  s.At(14).Check(take);
}

const Script kScripts[] = {
    {"main_menu.svg", "Parvelt: the main menu", MainMenu},
    {"ship_to.svg", "Parvelt: the Ship-To screen with its label picture", ShipTo},
    {"log_viewer.svg", "Parvelt: the log viewer", Viewer},
};

ScreenPicture Take(const Script& script) {
  test::Session s;
  std::optional<ScreenPicture> picture;
  script.setUp(s, [&] {
    picture =
        ScreenPicture{script.file, s.Screen(), SvgWithTitle(s.app.con.screen(), script.title)};
  });
  s.Run();
  const std::string unused = s.Unused();
  if (!unused.empty()) {
    throw std::runtime_error(std::string(script.file) +
                             ": the run left its script unused: " + unused);
  }
  if (!picture) throw std::runtime_error(std::string(script.file) + ": the screen was not taken");
  return *picture;
}

}  // namespace

std::string ScreenSvg(const Screen& screen) { return SvgWithTitle(screen, ""); }

std::vector<ScreenPicture> MakeScreenPictures() {
  std::vector<ScreenPicture> pictures;
  for (const Script& script : kScripts) pictures.push_back(Take(script));
  return pictures;
}

std::vector<std::string> WriteScreenPictures(const std::string& folder) {
  std::vector<std::string> written;
  for (const ScreenPicture& picture : MakeScreenPictures()) {
    const std::string path = folder + "/" + picture.file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << picture.svg;
    out.close();
    if (!out) throw std::runtime_error(path + ": cannot be written");
    written.push_back(path);
  }
  return written;
}

}  // namespace parvelt::tools

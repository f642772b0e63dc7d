// Labels in ZPL II and EPL2, read back by small parsers written from the two programming guides:
// every line of the label must stand at its place on the 5 x 3 inch grid (6 lines and 10
// characters an inch), in dots of the printer's resolution, one label a copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "labels/printing.h"
#include "log/log_fixtures.h"
#include "log/printout.h"
#include "printer/printer.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// Sets an environment variable for the test's length, and puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A field of a label: text or a barcode, at its origin in dots.
struct Field {
  int x = 0;
  int y = 0;
  std::string text;  // as printed: UTF-8 (ZPL under ^CI28) or the bytes given (EPL)
  bool barcode = false;
  std::string params;  // a barcode's parameters as the command has them
};

struct Label {
  int width = 0;   // ^PW / q
  int length = 0;  // ^LL / first parameter of Q
  int darkness = -1;
  bool utf8 = false;   // ^CI28
  bool cp437 = false;  // I8,0,001
  std::string font;    // ^CF's parameters / the font parameters of the first A
  std::vector<Field> fields;
};

int Number(const std::string& text) { return std::atoi(text.c_str()); }

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t next; (next = text.find(by, at)) != std::string::npos; at = next + 1)
    parts.push_back(text.substr(at, next - at));
  parts.push_back(text.substr(at));
  return parts;
}

// ZPL II: a command is a caret or tilde and two letters (^A takes its font as the second), its
// parameters running to the next command; ^FD's data runs to ^FS. ^FH makes cXX (c its
// indicator, _ when none is given) a byte in hex.
std::string ZplData(const std::string& data, std::optional<char> hex) {
  if (!hex) return data;
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == *hex && i + 2 < data.size()) {
      out += static_cast<char>(std::stoi(data.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += data[i];
    }
  }
  return out;
}

std::vector<Label> ParseZpl(const std::string& job) {
  std::vector<Label> labels;
  Label label;
  Field field;
  std::optional<char> hex;
  int darkness = -1;
  size_t at = 0;
  while ((at = job.find_first_of("^~", at)) != std::string::npos) {
    const std::string name = job.substr(at, 3);
    size_t end = name == "^FD" ? job.find("^FS", at) : job.find_first_of("^~", at + 1);
    if (end == std::string::npos) end = job.size();
    const std::string params = job.substr(at + 3, end - at - 3);
    if (name == "~SD") darkness = Number(params);
    if (name == "^XA") label = Label{0, 0, darkness, false, false, "", {}};
    if (name == "^PW") label.width = Number(params);
    if (name == "^LL") label.length = Number(params);
    if (name == "^CI") label.utf8 = params == "28";
    if (name == "^CF") label.font = params;
    if (name == "^FO") {
      const auto xy = Split(params, ',');
      field = Field{Number(xy[0]), Number(xy[1]), "", false, ""};
      hex.reset();
    }
    if (name == "^FH") hex = params.empty() ? '_' : params[0];
    if (name == "^BC") field = Field{field.x, field.y, "", true, params};
    if (name == "^FD") {
      field.text = ZplData(params, hex);
      label.fields.push_back(field);
    }
    if (name == "^XZ") labels.push_back(label);
    at = end;
  }
  return labels;
}

// EPL2: a command a line; A and B take their parameters, then the data in quotes, where \" and
// \\ stand for a quote and a backslash. N starts a label, P prints it.
std::string EplData(const std::string& quoted) {
  std::string out;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\') ++i;
    out += quoted[i];
  }
  return out;
}

std::vector<Label> ParseEpl(const std::string& job) {
  std::vector<Label> labels;
  Label label;
  for (const std::string& line : Split(job, '\n')) {
    if (line.empty()) continue;
    const char command = line[0];
    const std::string rest = line.substr(1);
    if (command == 'N') label = Label{};
    if (command == 'q') label.width = Number(rest);
    if (command == 'Q') label.length = Number(rest);
    if (command == 'D') label.darkness = Number(rest);
    if (command == 'I') label.cp437 = rest == "8,0,001";
    if (command == 'A' || command == 'B') {
      const size_t quote = rest.find('"');
      const auto p = Split(rest.substr(0, quote), ',');
      Field field{Number(p[0]), Number(p[1]), EplData(rest.substr(quote)), command == 'B', ""};
      if (field.barcode) {
        field.params = rest.substr(0, quote);
      } else if (label.font.empty()) {
        label.font = p[3] + "," + p[4] + "," + p[5];
      }
      label.fields.push_back(field);
    }
    if (command == 'P') labels.push_back(label);
  }
  return labels;
}

struct Style {
  int dpi;
  bool fourBySix;
};

// The grid position of a dot position: column and line (1-based) whose left or top edge it is,
// taken by the dot at or before the exact position; 0 when it is none.
int ColumnAt(const Style& style, int x) {
  const int width = (style.fourBySix ? 4 : 5) * style.dpi;
  for (int column = 1; column <= 50; ++column)
    if ((column - 1) * width / 50 == x) return column;
  return 0;
}
int LineAt(const Style& style, int y) {
  for (int line = 1; line <= 18; ++line)
    if ((line - 1) * style.dpi / 6 == y) return line;
  return 0;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Utf8Of(const std::string& cp437) {
  std::string out;
  for (char ch : cp437) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      out += ch;
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  return out;
}

// The 18 lines a label's text fields make on the grid (a field off the grid fails the test).
std::vector<std::string> GridLines(const Style& style, const Label& label, bool utf8) {
  std::vector<std::string> lines(18);
  for (const Field& field : label.fields) {
    if (field.barcode) continue;
    const int column = ColumnAt(style, field.x);
    const int line = LineAt(style, field.y);
    EXPECT_TRUE(column > 0 && line > 0) << field.text << " at " << field.x << "," << field.y;
    if (column == 0 || line == 0) continue;
    std::string& text = lines[static_cast<size_t>(line - 1)];
    // A line is counted in characters: the columns of UTF-8 text are its characters.
    size_t chars = 0;
    for (char ch : text) chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    EXPECT_LE(chars, static_cast<size_t>(column - 1)) << "a field over another: " << field.text;
    text += std::string(static_cast<size_t>(column - 1) - std::min(chars, size_t(column - 1)), ' ');
    text += field.text;
  }
  (void)utf8;
  return lines;
}

// The label lines the dot-matrix printer gets, without line ends and trailing blanks.
std::vector<std::string> ExpectedLines(const Lines& from, const Lines& to, int number, int total,
                                       bool utf8) {
  std::vector<std::string> lines;
  for (int line = 1; line <= 18; ++line) {
    std::string text = LabelLine(from, to, line, number, total, true);
    text = TrimRight(text.substr(0, text.size() - 2));
    lines.push_back(utf8 ? Utf8Of(text) : text);
  }
  return lines;
}

const Lines kFrom{"", "Acme Shipping Ltd.", "12 Dock Road", "Halifax", "Nova Scotia", "B3H 1A1"};
// Every character a field must take care of: the command prefixes of ZPL, its hex indicator,
// EPL's quote and backslash, and one beyond ASCII (e acute, 0x82 in code page 437).
const Lines kAwkward{"",        "Caf\x82 \"Q\" ^Dock~ Ltd", "1_2 Main \\ St", "Ottawa", "ON",
                     "b3h 1a1", "Fragile  -  this side up"};

// Prints total labels of the Ship-To address to target.
std::string PrintThrough(const std::string& language, const Lines& to, int total,
                         const Style& style) {
  Session s;
  const std::string dpi = std::to_string(style.dpi);
  ScopedEnv dpiEnv("PARVELT_DPI", dpi.c_str());
  ScopedEnv labelEnv("PARVELT_LABEL", style.fourBySix ? "4x6" : "5x3");
  s.app.printerTarget = language + ":" + s.Path("printer.prn");
  EXPECT_TRUE(s.RunRoutine([&](App& app) {
    app.FromLines = kFrom;
    app.ShipToLines = to;
    SetColors(app, 2, 0);
    PrintLabels(app, std::to_string(total));
  }));
  return s.Printed();
}

class EveryStyle : public ::testing::TestWithParam<std::tuple<std::string, int, bool>> {};

TEST_P(EveryStyle, EachCopyIsOneLabelWithEveryLineAtItsGridPlace) {
  const auto& [language, dpi, fourBySix] = GetParam();
  const Style style{dpi, fourBySix};
  Lines sample = kFrom;
  FillSampleLabel(sample);
  for (const Lines& to : {sample, kAwkward}) {
    const std::string job = PrintThrough(language, to, 3, style);
    const std::vector<Label> labels = language == "zpl" ? ParseZpl(job) : ParseEpl(job);
    ASSERT_EQ(labels.size(), 3U) << job;
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE("label " + std::to_string(n) + " of " + to[1]);
      const Label& label = labels[static_cast<size_t>(n - 1)];
      EXPECT_EQ(label.width, (fourBySix ? 4 : 5) * dpi);
      EXPECT_EQ(label.length, (fourBySix ? 6 : 3) * dpi);
      const bool beyondAscii = to[1].find('\x82') != std::string::npos;
      // Only a label with a character beyond ASCII says how its characters are coded.
      EXPECT_EQ(language == "zpl" ? label.utf8 : label.cp437, beyondAscii);
      const bool utf8 = language == "zpl";
      EXPECT_EQ(GridLines(style, label, utf8), ExpectedLines(kFrom, to, n, 3, utf8));
      for (const Field& field : label.fields) EXPECT_FALSE(field.barcode);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LabelLanguage, EveryStyle,
                         ::testing::Combine(::testing::Values("zpl", "epl"),
                                            ::testing::Values(203, 300),
                                            ::testing::Values(false, true)));

// ZPL's bitmapped fonts as the guide gives them: body height and width in dots and the gap
// after each character, all grown by the magnification.
struct ZplFontMatrix {
  int height;
  int width;
  int gap;
};
const std::map<char, ZplFontMatrix> kZplFonts{{'A', {9, 5, 1}},
                                              {'B', {11, 7, 2}},
                                              {'D', {18, 10, 2}},
                                              {'E', {28, 15, 5}},
                                              {'F', {26, 13, 3}}};

// The font is fixed-pitch and sized to the grid: a character no wider than a column (so no run
// reaches the next one's place) and within a tenth of it, no taller than a line.
TEST(LabelLanguage, TheZplFontFitsTheGrid) {
  for (const Style style :
       {Style{203, false}, Style{300, false}, Style{203, true}, Style{300, true}}) {
    SCOPED_TRACE(std::to_string(style.dpi) + (style.fourBySix ? " 4x6" : " 5x3"));
    Lines sample = kFrom;
    FillSampleLabel(sample);
    const std::vector<Label> labels = ParseZpl(PrintThrough("zpl", sample, 1, style));
    ASSERT_EQ(labels.size(), 1U);
    const auto font = Split(labels[0].font, ',');
    ASSERT_EQ(font.size(), 3U);
    ASSERT_TRUE(kZplFonts.count(font[0][0])) << labels[0].font;
    const ZplFontMatrix matrix = kZplFonts.at(font[0][0]);
    const int magnified = Number(font[2]) / matrix.width;
    EXPECT_EQ(Number(font[1]), matrix.height * magnified);
    const double pitch = (matrix.width + matrix.gap) * magnified;
    const double column = (style.fourBySix ? 4.0 : 5.0) * style.dpi / 50.0;
    EXPECT_LE(pitch, column);
    EXPECT_GE(pitch, 0.9 * column);
    EXPECT_LE(Number(font[1]), style.dpi / 6);
  }
}

// The package number stands where line 17 puts it, from column 40, and follows numbering.
TEST(LabelLanguage, TheNumberingLineIsOnLine17) {
  const std::vector<Label> labels = ParseZpl(PrintThrough("zpl", kAwkward, 12, {203, false}));
  ASSERT_EQ(labels.size(), 12U);
  std::vector<std::string> numbers;
  for (const Field& field : labels[11].fields) {
    if (LineAt({203, false}, field.y) == 17)
      numbers.push_back(field.text + "@" + std::to_string(ColumnAt({203, false}, field.x)));
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"12@40", "of 12@44"}));
}

// The postal barcode: a GS1-128 symbol (FNC1 first) of AI 420 and the code in letters and
// digits, in code set B, in lines 16 and 17 from column 2 and clear of the package number; its
// text on line 18.
struct Barcode {
  std::string params;
  std::string data;
  int x;
  int y;
  std::string text;  // the text field on line 18, or empty
};

std::optional<Barcode> BarcodeOf(const Style& style, const Label& label) {
  std::optional<Barcode> found;
  std::string text;
  for (const Field& field : label.fields) {
    if (field.barcode) found = Barcode{field.params, field.text, field.x, field.y, ""};
    if (!field.barcode && LineAt(style, field.y) == 18) text += field.text;
  }
  if (found) found->text = text;
  EXPECT_TRUE(found || text.empty()) << "text on line 18 without a barcode: " << text;
  return found;
}

TEST(LabelLanguage, ThePostalBarcodeWhenAskedFor) {
  ScopedEnv barcode("PARVELT_BARCODE", "postal");
  for (const Style style :
       {Style{203, false}, Style{300, false}, Style{203, true}, Style{300, true}}) {
    SCOPED_TRACE(std::to_string(style.dpi) + (style.fourBySix ? " 4x6" : " 5x3"));
    const std::vector<Label> zpl = ParseZpl(PrintThrough("zpl", kAwkward, 2, style));
    ASSERT_EQ(zpl.size(), 2U);
    for (const Label& label : zpl) {
      const std::optional<Barcode> code = BarcodeOf(style, label);
      ASSERT_TRUE(code);
      // Orientation N, no interpretation line of the printer's own, mode N: >: starts in code set
      // B, >8 is FNC1.
      const auto p = Split(code->params, ',');
      ASSERT_EQ(p.size(), 5U) << code->params;
      EXPECT_EQ(p[0], "N");
      EXPECT_EQ(p[2], "N");
      EXPECT_EQ(p[4], "N");
      EXPECT_EQ(code->data, ">:>8420B3H1A1");
      EXPECT_EQ(ColumnAt(style, code->x), 2);
      EXPECT_EQ(LineAt(style, code->y), 16);
      EXPECT_LT(code->y + Number(p[1]), (17 * style.dpi) / 6);  // the bars end above line 18
      EXPECT_EQ(code->text, "(420)B3H1A1");
      const std::vector<std::string> lines = GridLines(style, label, true);
      EXPECT_EQ(lines[17], " (420)B3H1A1");
    }
    const std::vector<Label> epl = ParseEpl(PrintThrough("epl", kAwkward, 2, style));
    ASSERT_EQ(epl.size(), 2U);
    for (const Label& label : epl) {
      const std::optional<Barcode> code = BarcodeOf(style, label);
      ASSERT_TRUE(code);
      const auto p = Split(code->params, ',');
      ASSERT_GE(p.size(), 8U) << code->params;
      EXPECT_EQ(p[2], "0");
      EXPECT_EQ(p[3], "1E");  // UCC/EAN 128
      EXPECT_EQ(p[7], "N");
      EXPECT_EQ(code->data, "420B3H1A1");
      EXPECT_EQ(ColumnAt(style, code->x), 2);
      EXPECT_EQ(LineAt(style, code->y), 16);
      EXPECT_EQ(code->text, "(420)B3H1A1");
    }
  }
}

// Code 128 of the data: start, FNC1, a symbol a character, check, 11 modules each, and a stop of
// 13; ^BY's module width. The symbol ends before column 39, where line 17's number text begins.
TEST(LabelLanguage, TheLongestBarcodeStaysLeftOfThePackageNumber) {
  ScopedEnv barcode("PARVELT_BARCODE", "postal");
  Lines to = kAwkward;
  to[5] = "ABCDEFGHIJ KLMNOPQRS";  // 19 letters, the longest slot 5 takes
  for (const Style style :
       {Style{203, false}, Style{300, false}, Style{203, true}, Style{300, true}}) {
    SCOPED_TRACE(std::to_string(style.dpi) + (style.fourBySix ? " 4x6" : " 5x3"));
    const std::string job = PrintThrough("zpl", to, 1, style);
    const size_t by = job.find("^BY");
    ASSERT_NE(by, std::string::npos);
    const int module = Number(job.substr(by + 3));
    const std::vector<Label> labels = ParseZpl(job);
    ASSERT_EQ(labels.size(), 1U);
    const std::optional<Barcode> code = BarcodeOf(style, labels[0]);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->data, ">:>8420ABCDEFGHIJKLMNOPQRS");
    const int symbols = 1 + 1 + 3 + 19 + 1;
    const int right = code->x + (symbols * 11 + 13) * module;
    EXPECT_LT(right, (style.fourBySix ? 4 : 5) * style.dpi * 38 / 50);
  }
}

TEST(LabelLanguage, APostalCodeThatCannotBeEncodedPrintsNoBarcode) {
  ScopedEnv barcode("PARVELT_BARCODE", "postal");
  for (const char* postal : {"B3H-1A1", "", "   ",
                             "b3h\x82"
                             "1a1"}) {
    SCOPED_TRACE(postal);
    Lines to = kAwkward;
    to[5] = postal;
    for (const std::string language : {"zpl", "epl"}) {
      const std::string job = PrintThrough(language, to, 1, {203, false});
      const std::vector<Label> labels = language == "zpl" ? ParseZpl(job) : ParseEpl(job);
      ASSERT_EQ(labels.size(), 1U);
      EXPECT_FALSE(BarcodeOf({203, false}, labels[0]));
      EXPECT_EQ(GridLines({203, false}, labels[0], language == "zpl"),
                ExpectedLines(kFrom, to, 1, 1, language == "zpl"));
    }
  }
}

// Darkness is sent only when set: ~SD before the ZPL format, D in EPL.
TEST(LabelLanguage, DarknessIsSentWhenSet) {
  {
    const std::string job = PrintThrough("zpl", kAwkward, 1, {203, false});
    EXPECT_EQ(job.find("~SD"), std::string::npos);
    EXPECT_EQ(ParseZpl(job)[0].darkness, -1);
    EXPECT_EQ(ParseEpl(PrintThrough("epl", kAwkward, 1, {203, false}))[0].darkness, -1);
  }
  ScopedEnv darkness("PARVELT_DARKNESS", "7");
  const std::string zpl = PrintThrough("zpl", kAwkward, 1, {203, false});
  EXPECT_EQ(zpl.rfind("~SD07^XA", 0), 0U) << zpl;
  EXPECT_EQ(ParseEpl(PrintThrough("epl", kAwkward, 1, {203, false}))[0].darkness, 7);
}

// A setting the printer cannot take fails the open as an argument out of range: nothing is sent.
TEST(LabelLanguage, ASettingOutOfRangeFailsTheOpen) {
  struct Case {
    const char* name;
    const char* value;
    const char* target;
  };
  for (const Case& c :
       {Case{"PARVELT_DARKNESS", "31", "zpl:"}, Case{"PARVELT_DARKNESS", "16", "epl:"},
        Case{"PARVELT_DARKNESS", "-1", "zpl:"}, Case{"PARVELT_DARKNESS", "dark", "epl:"},
        Case{"PARVELT_DPI", "600", "zpl:"}, Case{"PARVELT_LABEL", "6x4", "epl:"},
        Case{"PARVELT_BARCODE", "qr", "zpl:"}}) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value + " " + c.target);
    ScopedEnv env(c.name, c.value);
    Session s;
    std::unique_ptr<PrinterDevice> device;
    EXPECT_EQ(PrinterDevice::Open(c.target + s.Path("printer.prn"), s.clock, device),
              kCommandNotStarted);
    EXPECT_FALSE(s.PrinterExists());
  }
  ScopedEnv env("PARVELT_DARKNESS", "15");
  Session s;
  std::unique_ptr<PrinterDevice> device;
  EXPECT_EQ(PrinterDevice::Open("epl:" + s.Path("printer.prn"), s.clock, device), kOk);
}

// The settings of the label languages leave every other target's bytes as they were.
TEST(LabelLanguage, APlainTargetIgnoresTheLabelSettings) {
  Lines sample = kFrom;
  FillSampleLabel(sample);
  Session plain;
  ASSERT_TRUE(plain.RunRoutine([&](App& app) {
    app.ShipToLines = sample;
    PrintLabels(app, "2");
  }));
  ScopedEnv barcode("PARVELT_BARCODE", "postal");
  ScopedEnv dpi("PARVELT_DPI", "300");
  ScopedEnv darkness("PARVELT_DARKNESS", "9");
  Session s;
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.ShipToLines = sample;
    PrintLabels(app, "2");
  }));
  EXPECT_EQ(s.Printed(), plain.Printed());
}

// The log printout cannot go to a label printer: refused on the screen before anything is opened,
// the log and the error trap's tag as they were. Its own printer takes it.
TEST(LabelLanguage, TheLogPrintoutToALabelPrinterIsRefused) {
  for (const std::string& printer : {std::string("zpl:"), std::string("epl:")}) {
    Session s;
    s.WriteFile("ship.shp", NumberedLog(3));
    s.app.printerTarget = printer + s.Path("printer.prn");
    s.At(1).Check([&] {
      EXPECT_EQ(s.Text(10, 10, 60), "The log cannot be printed on a label printer (zpl: or epl:).");
      EXPECT_EQ(s.Text(11, 10, 51), "Set PARVELT_LOG_PRINTER to the printer for the log.");
      EXPECT_EQ(s.Text(25, 30, 22), "Hit a key to continue.");
    });
    s.At(1).Type("k");
    ASSERT_TRUE(s.RunRoutine([](App& app) {
      app.ErrorContext = "FromData";
      PrintLog(app);
    }));
    EXPECT_FALSE(s.PrinterExists());
    EXPECT_EQ(s.ReadFile("ship.shp"), NumberedLog(3));
    EXPECT_EQ(s.app.ErrorContext, "FromData");
    // A label printer as the log's own printer is refused the same way.
    s.app.printerTarget = s.Path("printer.prn");
    s.app.logPrinterTarget = printer + s.Path("log.prn");
    s.At(s.Now() + 1).Type("k");
    ASSERT_TRUE(s.RunRoutine([](App& app) { PrintLog(app); }));
    EXPECT_FALSE(s.Exists("log.prn"));
    EXPECT_FALSE(s.PrinterExists());
    // The log's own printer of lines takes it.
    s.app.printerTarget = printer + s.Path("printer.prn");
    s.app.logPrinterTarget = s.Path("log.prn");
    ASSERT_TRUE(s.RunRoutine([](App& app) { PrintLog(app); }));
    EXPECT_NE(s.ReadFile("log.prn").find("Company 3"), std::string::npos);
    EXPECT_FALSE(s.PrinterExists());
  }
}

}  // namespace
}  // namespace parvelt::test

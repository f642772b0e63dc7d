// A label is 18 printer lines (3 inches at 6 lines an inch): the return address, a rule, the
// Ship-To address, the comment centred under the two-dot line, and the package number when
// numbering is on. Lines end in CR LF; nothing else is sent, so labels follow each other directly.
#include "labels/printing.h"

#include <array>
#include <cctype>
#include <string>

#include "model/number_text.h"
#include "shell/channels.h"

namespace parvelt {

namespace {

const std::string kIndent(6, ' ');

// Centred in the 43 columns that begin under the first dot of line 14.
std::string CommentLine(const std::string& comment) {
  const int blanks = RoundHalfEven((43.0 - static_cast<double>(comment.size())) / 2.0 + 4.0);
  return std::string(static_cast<size_t>(std::max(blanks, 0)), ' ') + comment;
}

// The text of a line, without its line end.
std::string LineText(const Lines& from, const Lines& to, int line, int number, int total,
                     bool numbering) {
  switch (line) {
    case 2:
      return "From: " + from[1];
    case 3:
      return kIndent + from[2];
    case 4:
      return kIndent + from[3] + ", " + from[4];
    case 5:
      return kIndent + from[5];
    case 7:
      return std::string(49, '_');
    case 9:
      return " TO:  " + to[1];
    case 10:
      return kIndent + to[2];
    case 11:
      return kIndent + to[3] + ", " + to[4];
    case 12:
      return kIndent + to[5];
    case 14:
      return "    ." + std::string(38, ' ') + ".";
    case 15:
      return CommentLine(to[6]);
    case kNumberLine:
      if (!numbering) return {};
      return std::string(38, ' ') + NumberText(number) + " of" + NumberText(total);
    default:
      return {};
  }
}

void PrintLabel(App& app, PrinterChannel& printer, int number, int total) {
  Locate(app, 8, 17);
  WriteText(app, "Printing Label no. ");
  WriteNumber(app, number);
  WriteLine(app);
  for (int line = 1; line <= kLabelLines; ++line) {
    // F9 is served before the numbering flag is read, so a press counts from this line on.
    if (line == kNumberLine) BeginStep(app);
    PrintBytes(
        app, printer,
        LabelLine(app.FromLines, app.ShipToLines, line, number, total, app.PackageNumbering));
  }
  EndPrinterLabel(app, printer, app.ShipToLines[5]);
}

}  // namespace

int LabelTotal(std::string_view labelCount) {
  int total = 0;
  for (char ch : labelCount) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) break;
    total = total * 10 + (ch - '0');
  }
  return total;
}

std::string LabelLine(const Lines& from, const Lines& to, int line, int number, int total,
                      bool numbering) {
  return LineText(from, to, line, number, total, numbering) + "\r\n";
}

void PrintLabels(App& app, const std::string& labelCount) {
  const int total = LabelTotal(labelCount);
  PrintLabels(app, 1, total, total);
}

void PrintLabels(App& app, int first, int last, int total) {
  ClearScreen(app);
  PrinterChannel printer;
  OpenPrinter(app, printer);
  for (int number = first; number <= last; ++number) PrintLabel(app, printer, number, total);
  ClosePrinter(app, printer);
}

void FillSampleLabel(Lines& shipTo) {
  static const std::array<std::string, 6> kSample{
      "1234567890123456789012345678901234567890",
      "xxxxxxxxxxxxxx TEST LABEL xxxxxxxxxxxxxx",
      "XXXXXXXXXXXXXXXXXXX",
      "XXXXXXXXXXXXXXXXXXX",
      "1234567890123456789",
      "XXXXXX       Comment Line         XXXXXX",
  };
  for (size_t slot = 1; slot <= kSample.size(); ++slot) shipTo[slot] = kSample[slot - 1];
}

}  // namespace parvelt

/*
 * Runs label printing with a file in the printer's place and compares the bytes sent, the progress
 * message and the run log with what a label should give. Most cases load the addresses and the
 * numbering switch into the App through Print, then match the output against ExpectedLines joined
 * by Join. The F9 case builds an App of its own around a terminal that watches the printer file
 * grow. Printer faults are provoked by a missing folder or a full device, with the keys that
 * answer the messages scripted by time. The last cases drive the whole program from typed keys.
 */
#include "labels/printing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/logfile.h"
#include "model/console.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

const Lines kFrom{"", "Acme Shipping Ltd.", "12 Dock Road", "Halifax", "Nova Scotia", "B3H 1A1"};

// The last line gets its line end too, so whole labels can be set end to end with +.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The 18 lines a label should have, written out from the label's layout.
std::vector<std::string> ExpectedLines(const Lines& from, const Lines& to, const std::string& k,
                                       const std::string& numberLine) {
  // k is the run of blanks ahead of the comment, worked out by the caller. An empty numberLine
  // still takes its place, so the label keeps 18 lines.
  return {"",
          "From: " + from[1],
          "      " + from[2],
          "      " + from[3] + ", " + from[4],
          "      " + from[5],
          "",
          "_________________________________________________",
          "",
          " TO:  " + to[1],
          "      " + to[2],
          "      " + to[3] + ", " + to[4],
          "      " + to[5],
          "",
          "    .                                      .",
          k + to[6],
          "",
          numberLine,
          ""};
}

std::string NumberLine(int n, int total) {
  // The number has a blank on both sides: 39 blanks, then for label 1 of 7 the text "1  of 7 ",
  // with two blanks before "of" and one at the end.
  return std::string(38, ' ') + " " + std::to_string(n) + "  of " + std::to_string(total) + " ";
}

void Print(Session& s, const Lines& from, const Lines& to, const std::string& count,
           bool numbering = true) {
  // A failure here ends only this helper; the calling test goes on to its own checks.
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.FromLines = from;
    app.ShipToLines = to;
    app.PackageNumbering = numbering;
    SetColors(app, 2, 0);
    PrintLabels(app, count);
  }));
}

TEST(PrintLabels, SampleLabelByteForByte) {
  Session s;
  Lines to{};
  FillSampleLabel(to);
  Print(s, kFrom, to, "1");
  // Spelled out rather than built by ExpectedLines, so this case does not depend on that helper
  // being right. The 40-character comment gets (43 - 40) / 2 + 4 = 5.5 blanks, rounded to 6.
  const std::string expected =
      "\r\n"
      "From: Acme Shipping Ltd.\r\n"
      "      12 Dock Road\r\n"
      "      Halifax, Nova Scotia\r\n"
      "      B3H 1A1\r\n"
      "\r\n"
      "_________________________________________________\r\n"
      "\r\n"
      " TO:  1234567890123456789012345678901234567890\r\n"
      "      xxxxxxxxxxxxxx TEST LABEL xxxxxxxxxxxxxx\r\n"
      "      XXXXXXXXXXXXXXXXXXX, XXXXXXXXXXXXXXXXXXX\r\n"
      "      1234567890123456789\r\n"
      "\r\n"
      "    .                                      .\r\n"
      "      XXXXXX       Comment Line         XXXXXX\r\n"
      "\r\n"
      "                                       1  of 1 \r\n"
      "\r\n";
  EXPECT_EQ(s.Printed(), expected);
  EXPECT_EQ(s.Text(8, 17, 23), "Printing Label no.  1  ");
  EXPECT_EQ(s.CellAt(8, 17).fg, 2);
}

TEST(FillSampleLabel, TouchesOnlySlotsOneToSix) {
  Lines to{};
  to[0] = "zero";
  to[7] = "seven";
  FillSampleLabel(to);
  EXPECT_EQ(to[0], "zero");
  EXPECT_EQ(to[7], "seven");
  EXPECT_EQ(to[6], "XXXXXX       Comment Line         XXXXXX");
  for (size_t slot : {1U, 2U}) EXPECT_EQ(to[slot].size(), 40U);
  for (size_t slot : {3U, 4U, 5U}) EXPECT_EQ(to[slot].size(), 19U);
}

TEST(PrintLabels, CountWithLeadingZeroPrintsThatManyNumberedLabels) {
  Session s;
  const Lines to{"", "Northern Supply", "45 Harbour Road", "Dartmouth", "NS", "B2Y 4A1", "Fragile"};
  Print(s, kFrom, to, "07");
  std::string expected;
  // "07" counts as 7, and the number line shows 7 without the zero. "Fragile" has 7 characters, so
  // (43 - 7) / 2 + 4 = 22 blanks go before it.
  for (int n = 1; n <= 7; ++n)
    expected += Join(ExpectedLines(kFrom, to, std::string(22, ' '), NumberLine(n, 7)));
  EXPECT_EQ(s.Printed(), expected);
  EXPECT_EQ(s.Text(8, 17, 23), "Printing Label no.  7  ");
}

TEST(PrintLabels, ZeroLabelsOpensAndClosesThePrinterAndSendsNothing) {
  // An empty count is taken as zero, like "0" and "00": the printer file is made but stays empty,
  // and no progress message appears.
  for (const char* count : {"0", "00", ""}) {
    Session s;
    Print(s, kFrom, kFrom, count);
    EXPECT_TRUE(s.PrinterExists()) << count;
    EXPECT_EQ(s.Printed(), "") << count;
    EXPECT_EQ(s.Screen().find("Printing"), std::string::npos) << count;
  }
}

TEST(PrintLabels, NumberingOffLeavesLine17Empty) {
  Session s;
  const Lines to{"", "A", "B", "C", "D", "E", "F"};
  Print(s, kFrom, to, "2", false);
  const std::string label = Join(ExpectedLines(kFrom, to, std::string(25, ' '), ""));
  EXPECT_EQ(s.Printed(), label + label);
}

TEST(PrintLabels, EmptyCityAndProvinceStillPrintTheirSeparator) {
  Session s;
  const Lines from{"", "Acme", "1 Road", "", "", "X1X"};
  // The comment is a single blank, so its line is 25 blanks plus that one: trailing blanks are
  // sent, not trimmed.
  const Lines to{"", "Zed", "2 Lane", "", "", "Y2Y", " "};
  Print(s, from, to, "1");
  EXPECT_EQ(s.Printed(), Join(ExpectedLines(from, to, std::string(25, ' '), NumberLine(1, 1))));
  EXPECT_NE(s.Printed().find("\r\n      X1X\r\n"), std::string::npos);
  EXPECT_NE(s.Printed().find("2 Lane\r\n      , \r\n      Y2Y\r\n"), std::string::npos);
}

// k = (43 - L) / 2 + 4, a half going to the even neighbour.
TEST(PrintLabels, CommentIsCentredUnderTheDots) {
  // Halves fall on even lengths: 36 gives 7.5, so 8; 38 gives 6.5, so 6; 40 gives 5.5, so 6.
  // Rounding halves up would break 38 and 42.
  const std::pair<size_t, size_t> cases[] = {{0, 26}, {1, 25}, {36, 8}, {37, 7}, {38, 6},
                                             {39, 6}, {40, 6}, {41, 5}, {42, 4}};
  for (const auto& [length, blanks] : cases) {
    Session s;
    Lines to{"", "A", "B", "C", "D", "E", std::string(length, 'c')};
    Print(s, kFrom, to, "1");
    const std::string printed = s.Printed();
    const size_t dots = printed.find(".                                      .\r\n");
    ASSERT_NE(dots, std::string::npos);
    const size_t start = printed.find('\n', dots) + 1;
    EXPECT_EQ(printed.substr(start, printed.find('\r', start) - start),
              std::string(blanks, ' ') + std::string(length, 'c'))
        << "length " << length;
  }
}

// Delivers F9 once the printer file has reached a given size, i.e. while the run is under way.
class F9WhenPrinted : public Terminal {
 public:
  F9WhenPrinted(std::string path, size_t bytes) : path_(std::move(path)), bytes_(bytes) {}
  void Show(const parvelt::Screen&) override {}
  void Bell() override {}
  std::vector<Key> Wait(int64_t deadlineMs) override {
    if (deadlineMs < 0) throw RigStop{};
    struct stat st;
    // A file not there yet counts as too short, and a size equal to bytes_ is enough. The size
    // stays past the mark once reached, so sent_ is what keeps F9 to one delivery.
    if (sent_ || stat(path_.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) < bytes_)
      return {};
    sent_ = true;
    return {F(9)};
  }

 private:
  std::string path_;
  size_t bytes_;
  bool sent_ = false;
};

TEST(PrintLabels, F9DuringTheRunCountsFromTheNextNumberLineNotYetSent) {
  const Lines to{"", "A", "B", "C", "D", "E", "F"};
  auto label = [&](int n, bool numbered) {
    return ExpectedLines(kFrom, to, std::string(25, ' '), numbered ? NumberLine(n, 3) : "");
  };
  auto bytesOf = [](const std::vector<std::string>& lines, size_t count) {
    size_t bytes = 0;
    // The 2 is the line end, which is not part of the stored line.
    for (size_t i = 0; i < count; ++i) bytes += lines[i].size() + 2;
    return bytes;
  };
  const size_t first = Join(label(1, true)).size();
  struct Case {
    size_t linesOfLabel2Sent;
    bool label2Numbered;
  };
  // The number line is the 17th. With 16 lines of label 2 sent it is still to come, so F9 removes
  // it; with 17 it has gone out, and label 3 is the first without one.
  for (const Case& c : {Case{0, false}, Case{10, false}, Case{16, false}, Case{17, true}}) {
    Session s;
    F9WhenPrinted terminal(s.Path("printer.prn"),
                           first + bytesOf(label(2, true), c.linesOfLabel2Sent));
    App app(s.clock, terminal, s.dir, s.Path("printer.prn"));
    PrepareState(app);
    app.FromLines = kFrom;
    app.ShipToLines = to;
    PrintLabels(app, "3");
    EXPECT_EQ(s.Printed(),
              Join(label(1, true)) + Join(label(2, c.label2Numbered)) + Join(label(3, false)))
        << c.linesOfLabel2Sent << " lines of label 2 sent";
    EXPECT_FALSE(app.PackageNumbering);
    std::string status;
    // Read from this test's own app, since the Session's app took no part in the run.
    for (int col = 55; col <= 78; ++col)
      status += static_cast<char>(app.con.screen().At(25, col).ch);
    EXPECT_EQ(status, "Package Numbering is OFF");
  }
}

TEST(PrintLabels, MissingPrinterIsReportedOnceAndTheRunIsStillLogged) {
  Session s;
  s.app.printerTarget = s.Path("no-such-folder/printer.prn");
  s.At(1).Check([&] {
    EXPECT_EQ(s.Text(1, 1, 69),
              "Printer Not Found, Check if printer is on & that cables are connected");
    EXPECT_EQ(s.Text(2, 1, 28), "Hit any key to continue ....");
  });
  // One key is scripted for two labels, so a second report would find none to answer it. The log
  // time 10:00:01 is the moment of this key, which shows the run went on after it.
  s.At(1).Type("k");
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.ResumePoint = 1;
    FillSampleLabel(app.ShipToLines);
    SetColors(app, 2, 0);
    PrintLabels(app, "2");
    LogLabelRun(app, "2");
  }));
  EXPECT_FALSE(s.jumped);
  EXPECT_EQ(s.Text(8, 17, 23), "Printing Label no.  2  ");
  EXPECT_EQ(s.ReadFile("ship.shp").substr(0, 29), "\"12-23-2026\",\"10:00:01\",\"2\",\"");
  EXPECT_TRUE(s.app.keys.empty());
}

TEST(PrintLabels, PrinterFaultOnEveryLineIsReportedPerLine) {
  Session s;
  s.app.printerTarget = "/dev/full";
  // /dev/full opens but refuses what is written. A label has 18 lines, so 18 reports each take one
  // key, one a second, and the clock ends at 18.
  for (int i = 0; i < 18; ++i) s.At(1 + i).Type("k");
  s.At(1).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  27  has occured"); });
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.ResumePoint = 1;
    PrintLabels(app, "1");
    WriteText(app, "done");
  }));
  EXPECT_FALSE(s.jumped);
  EXPECT_EQ(s.Now(), 18.0);
  EXPECT_TRUE(s.app.keys.empty());
}

}  // namespace
}  // namespace parvelt::test

namespace parvelt::test {
namespace {

// The S command end to end: sample label previewed, two printed, the run logged.
TEST(SampleLabelCommand, PrintsTheCountAskedForAndLogsTheRun) {
  Session s;
  s.WriteFile("from.shp",
              "\"Acme Shipping Ltd.\",\"12 Dock Road\",\"Halifax\",\"Nova Scotia\","
              "\"B3H 1A1\",\"\"\r\n");
  s.At(6).Type("s02\r");
  s.At(7).Type("q");
  EXPECT_EQ(s.Run(), 0);
  Lines to{};
  FillSampleLabel(to);
  const std::string k(6, ' ');
  EXPECT_EQ(s.Printed(), Join(ExpectedLines(kFrom, to, k, NumberLine(1, 2))) +
                             Join(ExpectedLines(kFrom, to, k, NumberLine(2, 2))));
  const std::string log = s.ReadFile("ship.shp");
  // The log keeps the count as typed, "02", while the labels say 2; two labels still make one log
  // line.
  EXPECT_EQ(log.substr(0, 30), "\"12-23-2026\",\"10:00:06\",\"02\",\"");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST(SampleLabelCommand, MissingPrinterIsReportedAndTheRunStillLogged) {
  Session s;
  s.WriteFile("from.shp", "\"a\",\"b\",\"c\",\"d\",\"e\",\"\"\r\n");
  s.app.printerTarget = s.Path("no-such-folder/printer.prn");
  s.At(6).Type("s1\r");
  s.At(6.5).Check([&] {
    EXPECT_NE(s.Screen().find("Printer Not Found, Check if printer is on & that cables are "
                              "connected"),
              std::string::npos);
  });
  s.At(7).Type("k");
  s.At(8).Check([&] { EXPECT_EQ(s.Text(4, 22, 12), "Sample label"); });
  s.At(8).Type("q");
  EXPECT_EQ(s.Run(), 0);
  // The time is that of the key answering the message, not of the command at second 6: the log
  // line is written once the report is dismissed.
  EXPECT_EQ(s.ReadFile("ship.shp").substr(0, 30), "\"12-23-2026\",\"10:00:07\",\"1\",\"1");
}

}  // namespace
}  // namespace parvelt::test

// The log-maintenance menu, deleting, printing and archiving the log.
#include "log/maintenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "log/log_fixtures.h"
#include "log/printout.h"
#include "support/rig.h"
#include "terminal/terminal.h"

namespace parvelt::test {
namespace {

const std::string kTitle = " Shipping Log Maintance ";

bool MaintenanceMenuShown(const Session& s) {
  return s.Text(5, 28, 24) == kTitle && s.Text(7, 35, 9) == "View Log ";
}

bool MainMenuShown(const Session& s) {
  return s.Row(3).find("Shipping Label Main Menu") != std::string::npos;
}

// Writes a mark the next clearing of the screen removes, leaving the colours as they were.
void Mark(Session& s) {
  const int fg = s.app.con.Foreground();
  const int bg = s.app.con.Background();
  s.app.con.Locate(20, 1);
  s.app.con.Write("MARK");
  s.app.con.SetColors(fg, bg);
}

TEST(LogMaintenanceMenu, DrawsTheFrameAndItems) {
  Session s;
  s.At(0.5).Check([&] {
    EXPECT_EQ(s.Text(5, 15, 50),
              "\xC9" + std::string(12, '\xCD') + kTitle + std::string(12, '\xCD') + "\xBB");
    EXPECT_EQ(s.Text(14, 15, 1), "\xC8");
    EXPECT_EQ(s.Text(9, 64, 1), "\xBA");
    // The frame is green on black like the main menu's, corners and title alike.
    for (const auto& [row, col] : {std::pair{5, 15}, {5, 28}, {14, 64}, {9, 15}}) {
      EXPECT_EQ(s.CellAt(row, col).fg, 2) << row << "," << col;
      EXPECT_EQ(s.CellAt(row, col).bg, 0) << row << "," << col;
    }
    const struct {
      int row;
      std::string item;
    } items[] = {{7, "View Log "}, {8, "Kill Log "},    {9, "Print Log "},
                 {10, "New Log "}, {11, "Archive Log"}, {13, "Quit "}};
    for (const auto& item : items) {
      EXPECT_EQ(s.Text(item.row, 35, static_cast<int>(item.item.size())), item.item);
      EXPECT_EQ(s.CellAt(item.row, 35).fg, 10) << item.row;
      EXPECT_EQ(s.CellAt(item.row, 36).fg, 2) << item.row;
    }
    EXPECT_EQ(s.Text(12, 16, 48), std::string(48, ' '));
    EXPECT_EQ(s.app.con.CursorRow(), 14);
    EXPECT_EQ(s.app.con.CursorCol(), 1);
    EXPECT_EQ(s.app.con.Foreground(), 2);
    EXPECT_EQ(s.app.ResumePoint, 2);
  });
  s.At(1).Type("q");
  EXPECT_TRUE(s.RunRoutine(LogMaintenanceMenu));
}

TEST(LogMaintenanceMenu, EveryKeyInBothCases) {
  struct Case {
    Key key;
    bool returns;                               // the menu returned rather than waiting on
    std::function<void(const Session&)> check;  // half a second after the key, if it waits on
  };
  auto view = [](const Session& s) { EXPECT_EQ(s.Text(2, 31, 17), "View Shipping Log"); };
  auto kill = [](const Session& s) {
    EXPECT_EQ(s.Text(1, 1, 23), "File SHIP.SHP is gone. ");
    EXPECT_FALSE(s.Exists("ship.shp"));
  };
  auto print = [](const Session& s) {
    EXPECT_NE(s.Printed().find("Logged Label Number 1 "), std::string::npos);
    EXPECT_TRUE(MaintenanceMenuShown(s));
  };
  auto archive = [](const Session& s) {
    EXPECT_EQ(s.Text(10, 20, 42), "The Log file will be saved as 12-23-26.shp");
  };
  // N and keys without a command: the menu is drawn afresh and nothing else happens.
  auto redrawn = [](const Session& s) {
    EXPECT_EQ(s.Text(20, 1, 4), "    ");
    EXPECT_TRUE(MaintenanceMenuShown(s));
    EXPECT_TRUE(s.Exists("ship.shp"));
    EXPECT_FALSE(s.PrinterExists());
  };
  const Case cases[] = {
      {CharKey('V'), false, view},    {CharKey('v'), false, view},
      {CharKey('K'), false, kill},    {CharKey('k'), false, kill},
      {CharKey('P'), false, print},   {CharKey('p'), false, print},
      {CharKey('N'), false, redrawn}, {CharKey('n'), false, redrawn},
      {CharKey('A'), false, archive}, {CharKey('a'), false, archive},
      {CharKey('Q'), true, nullptr},  {CharKey('q'), true, nullptr},
      {kEscape, true, nullptr},       {F(1), false, redrawn},
      {kUp, false, redrawn},          {CharKey('x'), false, redrawn},
      {kEnter, false, redrawn},       {CharKey('\x01'), false, redrawn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << int{c.key.code} << "/" << int{c.key.scan});
    Session s;
    s.WriteFile("ship.shp", NumberedLog(1));
    s.At(0.5).Check([&] { Mark(s); });
    s.At(1).Press(c.key);
    if (c.check) s.At(1.5).Check([&] { c.check(s); });
    double endedAt = 0;
    const bool returned = s.RunRoutine([&](App& app) {
      LogMaintenanceMenu(app);
      endedAt = s.Now();
    });
    EXPECT_EQ(returned, c.returns);
    if (c.returns) {
      EXPECT_EQ(endedAt, 1);
    }
  }
}

TEST(KillLog, DeletesAtOnceAndAKeyDuringThePauseIsTheNextCommand) {
  Session s;
  s.WriteFile("ship.shp", NumberedLog(2));
  s.At(10).Press(kCtrlA);
  s.At(11).Type("K");
  s.At(11.5).Check([&] {
    EXPECT_FALSE(s.Exists("ship.shp"));
    EXPECT_EQ(s.Text(1, 1, 23), "File SHIP.SHP is gone. ");
    EXPECT_EQ(s.app.con.CursorRow(), 2);
  });
  s.At(12).Type("v");  // ends the pause and views the log, which is gone
  s.At(12.5).Check([&] {
    EXPECT_TRUE(MainMenuShown(s));
    EXPECT_EQ(s.app.ErrorContext, "LMView");
  });
  s.Run();
}

TEST(KillLog, NoLogAfterStartUpPassesSilentlyButAfterTheViewerReturnsToTheMainMenu) {
  Session s;
  s.At(10).Press(kCtrlA);
  s.At(11).Type("k");
  s.At(11.5).Check([&] {
    EXPECT_EQ(s.app.ErrorContext, "FromData");
    EXPECT_EQ(s.Text(1, 1, 23), "File SHIP.SHP is gone. ");
    const std::string screen = s.Screen();
    EXPECT_EQ(screen.find("NO LOG"), std::string::npos);
    EXPECT_EQ(screen.find("not Found"), std::string::npos);
  });
  s.At(14.5).Check([&] { EXPECT_TRUE(MaintenanceMenuShown(s)); });
  s.At(15).Type("V");
  s.At(15.5).Check([&] { EXPECT_TRUE(MainMenuShown(s)); });
  s.At(16).Press(kCtrlA);
  s.At(17).Type("K");
  s.At(17.5).Check([&] {
    EXPECT_TRUE(MainMenuShown(s));
    EXPECT_EQ(s.Screen().find("SHIP.SHP is gone"), std::string::npos);
    EXPECT_EQ(s.app.ResumePoint, 2);  // the main menu's redraw leaves it as the menu set it
  });
  s.Run();
}

// The printout as it should be, built field by field.
std::string Header(int page, const std::string& time = "10:00:00") {
  return "Shipping Log - 12-23-2026 " + time + " Page - " + std::to_string(page) + " \r\n\r\n\r\n";
}

std::string PrintedRecord(int number, const std::vector<std::string>& f) {
  return "\x0FLogged Label Number " + std::to_string(number) + "  Number of Labels Printed was " +
         f[2] + " Date:" + f[0] + " Time:" + f[1] + " Company:" + f[3] + "\r\nAddress:" + f[4] +
         " City,Province/State:" + f[5] + ", " + f[6] + "\r\nPostal/Zip Code:" + f[7] +
         " Comment/Instruction Line:" + f[8] + "\r\n\r\n";
}

TEST(PrintLog, EmptyLogPrintsTheHeaderAndTwoEmptyLinesOnly) {
  Session s;
  s.WriteFile("ship.shp", "");
  s.At(0).Check([&] { Mark(s); });
  EXPECT_TRUE(s.RunRoutine(PrintLog));
  EXPECT_EQ(s.Printed(), Header(1));
  EXPECT_EQ(s.Text(20, 1, 4), "MARK");  // no record, no clearing
  EXPECT_EQ(s.app.ErrorContext, "LMView");
}

// No form feed after the last record, only the code that cancels condensed print, so that the
// labels printed next are not condensed.
TEST(PrintLog, SixteenRecordsMakeTwoPagesAndEndByCancellingCondensedPrint) {
  Session s;
  s.WriteFile("ship.shp", NumberedLog(16));
  EXPECT_TRUE(s.RunRoutine(PrintLog));
  std::string want = Header(1);
  for (int n = 1; n <= 15; ++n) want += PrintedRecord(n, NumberedFields(n));
  want += "\x0C" + Header(2) + PrintedRecord(16, NumberedFields(16)) + "\x12";
  EXPECT_EQ(s.Printed(), want);
  // Each record was announced on a cleared screen; the last stays.
  EXPECT_EQ(s.Row(1).substr(0, 35), "Label No. 16 Shipped to:Company 16 ");
  EXPECT_EQ(s.Row(2), std::string(80, ' '));
  EXPECT_EQ(s.app.ShipToLines[6], "Comment 16");
}

TEST(PrintLog, LineWidthOf136Columns) {
  const std::string company40(40, 'C');
  struct Case {
    int number;  // record number in the log
    std::vector<std::string> fields;
    std::string line1;  // the record's first line as printed, after code 15
    std::string line3;
  };
  auto fields = [](const std::string& company, const std::string& comment) {
    return std::vector<std::string>{"12-14-1990", "09:05:27", "12", company, "S",
                                    "T",          "P",        "Z",  comment};
  };
  const std::string start =
      "Number of Labels Printed was 12 Date:12-14-1990 Time:09:05:27 Company:";
  const Case cases[] = {
      // 135 columns: the line's own end only.
      {999, fields(company40, "c"), "Logged Label Number 999  " + start + company40 + "\r\n",
       "Postal/Zip Code:Z Comment/Instruction Line:c\r\n"},
      // Exactly 136: the line end after column 136, then the line's own: one empty line.
      {1000, fields(company40, "c"), "Logged Label Number 1000  " + start + company40 + "\r\n\r\n",
       "Postal/Zip Code:Z Comment/Instruction Line:c\r\n"},
      // Hand-edited fields too long for the rest of the line start a new one, and a field
      // longer than a whole line is broken at column 136.
      {1, fields(std::string(50, 'L'), std::string(150, 'x')),
       "Logged Label Number 1  " + start + "\r\n" + std::string(50, 'L') + "\r\n",
       "Postal/Zip Code:Z Comment/Instruction Line:\r\n" + std::string(136, 'x') + "\r\n" +
           std::string(14, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    Session s;
    std::string log = NumberedLog(c.number - 1) + LogLine(c.fields);
    s.WriteFile("ship.shp", log);
    EXPECT_TRUE(s.RunRoutine(PrintLog));
    const std::string printed = s.Printed();
    const size_t at = printed.rfind('\x0F');
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(printed.substr(at + 1),
              c.line1 + "Address:S City,Province/State:T, P\r\n" + c.line3 + "\r\n\x12")
        << c.number;
  }
}

// The 136-column printer stream as a model, item by item, byte by byte: an item longer than the
// rest of a line that holds characters starts a new one, a line reaching column 136 ends at once,
// a control code takes no column and a CR goes back to column 0.
class PrintModel {
 public:
  void Item(const std::string& item) {
    if (column_ > 0 && item.size() > 136 - column_) EndLine();
    for (const char ch : item) {
      out += ch;
      if (static_cast<unsigned char>(ch) < 32) {
        if (ch == '\r') column_ = 0;
      } else if (++column_ == 136) {
        EndLine();
      }
    }
  }
  void Line(const std::vector<std::string>& items = {}) {
    for (const std::string& item : items) Item(item);
    EndLine();
  }
  void EndLine() {
    out += "\r\n";
    column_ = 0;
  }
  void Record(int n, const std::vector<std::string>& f) {
    Line({"\x0F", "Logged Label Number", " " + std::to_string(n) + " ",
          " Number of Labels Printed was ", f[2], " Date:", f[0], " Time:", f[1],
          " Company:", f[3]});
    Line({"Address:", f[4], " City,Province/State:", f[5], ", ", f[6]});
    Line({"Postal/Zip Code:", f[7], " Comment/Instruction Line:", f[8]});
    Line();
  }
  std::string out;

 private:
  size_t column_ = 0;
};

// Control codes in the items, which take no column, and bytes from 128 up, which take one, in
// lines shorter and longer than 136 bytes and columns: the records are printed as the stream's
// rules place their items, each between plain records.
TEST(PrintLog, ControlCodesInItemsTakeNoColumn) {
  const auto with = [](size_t field, std::string text) {
    std::vector<std::string> f = NumberedFields(2);
    f[field] = std::move(text);
    return f;
  };
  const std::string high = "\x80\xE9\xFF";
  const std::vector<std::vector<std::string>> cases = {
      with(3, "A\aB"),                         // a bell inside the company, a short line
      with(3, std::string(40, 'C') + "\x1B"),  // 136 bytes, 135 columns
      with(3, "\x0F" + std::string(40, 'C')),
      with(3, std::string(39, 'C') + high),  // 135 columns of which three high bytes
      with(3, std::string(40, 'C') + high),  // 136 columns: an empty line after it
      with(4, std::string(60, 'A') + "\r" + std::string(60, 'B')),  // back to column 0
      with(4, std::string(100, 'A') + "\r"),
      with(5, std::string(1, '\0')),               // a NUL, which a string literal would end at
      with(8, std::string(92, 'm') + "\x01\x02"),  // 136 bytes, 134 columns
      with(8, std::string(15, 'm') + "\x1F" + std::string(16, 'n')),
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    Session s;
    std::string log = NumberedLog(1) + LogLine(cases[c]) + LogLine(NumberedFields(3));
    s.WriteFile("ship.shp", log);
    EXPECT_TRUE(s.RunRoutine(PrintLog));
    PrintModel model;
    model.out = Header(1);
    model.Record(1, NumberedFields(1));
    model.Record(2, cases[c]);
    model.Record(3, NumberedFields(3));
    EXPECT_EQ(s.Printed(), model.out + "\x12") << "case " << c;
  }
}

TEST(PrintLog, NoLogReportsItAndNeverOpensThePrinter) {
  Session s;
  EXPECT_TRUE(s.RunRoutine(PrintLog));
  EXPECT_TRUE(s.jumped);
  EXPECT_EQ(s.Text(22, 5, 18), "NO LOG FILE EXISTS");
  EXPECT_FALSE(s.PrinterExists());
}

TEST(PrintLog, AFailingPrinterIsReportedOncePerLineAndTheLogIsStillRead) {
  Session s;
  s.app.printerTarget = "/dev/full";  // every write fails: out of paper
  s.WriteFile("ship.shp", NumberedLog(1));
  const int lines = 3 + 4 + 1;  // header, two empty lines, the record's four, condensed off
  for (int i = 0; i < lines; ++i) {
    s.At(i + 0.5).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 23), "Error  27  has occured "); });
    s.At(i + 1).Type("k");
  }
  double endedAt = 0;
  EXPECT_TRUE(s.RunRoutine([&](App& app) {
    PrintLog(app);
    endedAt = s.Now();
  }));
  EXPECT_EQ(endedAt, lines);
  EXPECT_EQ(s.app.ShipToLines[1], "Company 1");
}

// The printout of a log, every record of it as the numbered log's, headers every 15 records.
std::string NumberedPrintout(int records) {
  std::string want = Header(1);
  for (int n = 1; n <= records; ++n) {
    if (n > 1 && n % 15 == 1) want += "\x0C" + Header(n / 15 + 1);
    want += PrintedRecord(n, NumberedFields(n));
  }
  return want + "\x12";
}

// The record numbers as they grow a digit (9 to 10, 99 to 100, 999 to 1000), also where a record
// read item by item (its line ended by a lone LF) comes just before, so the printout takes up the
// count again from that record's number.
TEST(PrintLog, RecordNumbersGrowingADigitAfterARecordReadItemByItem) {
  constexpr int kRecords = 1010;
  for (const int lone : {0, 9, 99, 999, 1000}) {
    Session s;
    std::string log;
    for (int n = 1; n <= kRecords; ++n) {
      std::string line = LogLine(NumberedFields(n));
      if (n == lone) line.erase(line.size() - 2, 1);
      log += line;
    }
    s.WriteFile("ship.shp", log);
    EXPECT_TRUE(s.RunRoutine(PrintLog));
    EXPECT_EQ(s.Printed(), NumberedPrintout(kRecords)) << "lone LF at record " << lone;
    EXPECT_EQ(s.Row(1).substr(0, 38), "Label No. 1010 Shipped to:Company 1010") << lone;
  }
}

// A last record cut short keeps, for the items it lacks, those of the record before it: the
// record the printout held when it met the short one, date, time and label count included.
TEST(PrintLog, ACutShortLastRecordTakesTheMissingItemsOfTheRecordBefore) {
  const std::vector<std::string> before = NumberedFields(20);
  const std::vector<std::string> last = {"12-15-1990", "10:00:00", "3", "Cut Off"};
  for (size_t items = 1; items <= last.size(); ++items) {
    Session s;
    const std::vector<std::string> given(last.begin(), last.begin() + static_cast<long>(items));
    s.WriteFile("ship.shp", NumberedLog(20) + LogLine(given));
    s.At(0.5).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 23), "Error  62  has occured "); });
    s.At(1).Type("k");
    EXPECT_TRUE(s.RunRoutine(PrintLog));
    std::vector<std::string> want = before;
    std::copy(given.begin(), given.end(), want.begin());
    const std::string printed = s.Printed();
    const std::string tail = PrintedRecord(21, want) + "\x12";
    ASSERT_GE(printed.size(), tail.size()) << items;
    EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail) << items;
    EXPECT_EQ(s.app.ShipToLines[6], before[8]) << items;
  }
}

// A printout to a plain file is written in large writes, but what has been printed is in the file
// whenever the program waits: here at the report of a cut-short last record, whose key is still
// to come, every record before it is there; at the end, the whole printout.
TEST(PrintLog, WhatIsPrintedIsInTheFileWhileTheProgramWaits) {
  Session s;
  s.WriteFile("ship.shp", NumberedLog(40) + "\"12-15-1990\",\"10:00:00\",\"3\",\"Cut Off\"\r\n");
  std::string before = Header(1);
  for (int n = 1; n <= 40; ++n) {
    if (n == 16 || n == 31) before += "\x0C" + Header(n == 16 ? 2 : 3);
    before += PrintedRecord(n, NumberedFields(n));
  }
  s.At(0.5).Check([&] {
    EXPECT_EQ(s.Row(1).substr(0, 23), "Error  62  has occured ");
    EXPECT_EQ(s.Printed(), before);
  });
  s.At(1).Type("k");
  EXPECT_TRUE(s.RunRoutine(PrintLog));
  const std::string printed = s.Printed();
  ASSERT_GT(printed.size(), before.size());
  EXPECT_EQ(printed.substr(0, before.size()), before);
  EXPECT_NE(printed.find("Company:Cut Off\r\n", before.size()), std::string::npos);
  EXPECT_EQ(printed.back(), '\x12');
}

// At each look at the keyboard during a printout: the record the screen shows and the one the
// program holds as last read, and F9 at the third look.
class PrintWatcher : public Terminal {
 public:
  void Show(const parvelt::Screen&) override {}
  void Bell() override {}
  std::vector<Key> Wait(int64_t) override {
    std::string row1;
    for (int col = 1; col <= 40; ++col) row1 += static_cast<char>(app->con.screen().At(1, col).ch);
    shown.push_back(row1.substr(0, row1.find_last_not_of(' ') + 1));
    held.push_back(app->ShipToLines[1]);
    if (shown.size() == 3) return {F(9)};
    return {};
  }
  App* app = nullptr;
  std::vector<std::string> shown, held;
};

// During a long printout the program looks at the keyboard every few milliseconds, not once a
// record: an F9 pressed then is served before the printout ends, and at each look the screen
// shows the record being printed (the one last read, whose number grows from look to look), or
// the part of it drawn so far.
TEST(PrintLog, ALongPrintoutServesF9AndShowsTheRecordBeingPrinted) {
  Session s;
  constexpr int kRecords = 20000;
  s.WriteFile("ship.shp", NumberedLog(kRecords));
  BusyClock clock;
  PrintWatcher terminal;
  App app(clock, terminal, s.dir, s.Path("printer.prn"));
  terminal.app = &app;
  PrepareState(app);
  ASSERT_TRUE(app.PackageNumbering);
  PrintLog(app);
  EXPECT_FALSE(app.PackageNumbering) << "F9 was not served during the printout";
  ASSERT_GE(terminal.shown.size(), 3U);
  EXPECT_LT(terminal.shown.size(), static_cast<size_t>(kRecords / 20));
  // The looks before the first record was read (the opening, the first header) show none.
  int before = 0;
  size_t during = 0;
  for (size_t i = 0; i + 1 < terminal.shown.size(); ++i) {  // the last look is after the end
    const std::string& held = terminal.held[i];
    if (held.empty() && before == 0) continue;
    ASSERT_EQ(held.rfind("Company ", 0), 0U) << i;
    const int number = std::stoi(held.substr(8));
    // A record that is not taken whole (one across two blocks of the reader) makes its own
    // steps, and a look between them sees its screen part drawn.
    const std::string whole = "Label No. " + std::to_string(number) + " Shipped to:" + held;
    EXPECT_EQ(whole.rfind(terminal.shown[i], 0), 0U) << terminal.shown[i] << " / " << whole;
    if (terminal.shown[i] == whole && number > 1 && number < kRecords) ++during;
    EXPECT_GE(number, before);
    before = number;
  }
  EXPECT_GE(during, 3U);
  // Every record printed, in order, each whole.
  const std::string printed = s.Printed();
  size_t at = 0;
  for (int n = 1; n <= kRecords; ++n) {
    at = printed.find(PrintedRecord(n, NumberedFields(n)), at);
    ASSERT_NE(at, std::string::npos) << n;
  }
  EXPECT_EQ(printed.back(), '\x12');
}

// A printout broken off at a look at the keyboard (as a signal ends the program there): every
// record before the one the screen shows is in the printer's file, each whole and in order, though
// the printer had kept them back, and so is the start of that one (a record read item by item is
// shown before its last lines are sent).
TEST(PrintLog, APrintoutBrokenOffAtALookHasPrintedEveryRecordBeforeTheOneShown) {
  struct BrokenOff {};
  class BreakingTerminal : public PrintWatcher {
   public:
    std::vector<Key> Wait(int64_t deadlineMs) override {
      PrintWatcher::Wait(deadlineMs);
      if (shown.size() == looks) throw BrokenOff{};
      return {};
    }
    size_t looks = 0;
  };
  constexpr int kRecords = 20000;
  for (const size_t looks : {size_t{8}, size_t{20}}) {
    Session s;
    s.WriteFile("ship.shp", NumberedLog(kRecords));
    BusyClock clock;
    BreakingTerminal terminal;
    terminal.looks = looks;
    {
      App app(clock, terminal, s.dir, s.Path("printer.prn"));
      terminal.app = &app;
      PrepareState(app);
      EXPECT_THROW(PrintLog(app), BrokenOff);
    }
    const std::string& held = terminal.held.back();
    ASSERT_EQ(held.rfind("Company ", 0), 0U) << looks;
    const int last = std::stoi(held.substr(8));
    ASSERT_GT(last, 15) << "the look came before a page was printed";
    ASSERT_LT(last, kRecords);
    const std::string printed = s.Printed();
    size_t at = 0;
    for (int n = 1; n < last; ++n) {
      at = printed.find(PrintedRecord(n, NumberedFields(n)), at);
      ASSERT_NE(at, std::string::npos) << n << " of " << last;
    }
    const std::string first = PrintedRecord(last, NumberedFields(last));
    EXPECT_NE(printed.find(first.substr(0, first.find("\r\n") + 2), at), std::string::npos) << last;
  }
}

TEST(ArchiveLog, RenamesByTodayAndASecondArchiveTheSameDayFails) {
  Session s("12-14-1990", "09:05:27");
  const std::string first = NumberedLog(3);
  const std::string second = NumberedLog(1);
  s.WriteFile("ship.shp", first);
  s.At(0.5).Check([&] {
    EXPECT_EQ(s.Text(10, 20, 43), "The Log file will be saved as 12-14-90.shp ");
    EXPECT_EQ(s.CellAt(10, 20), (Cell{'T', 2, 0}));
    EXPECT_EQ(s.Text(11, 35, 13), "File renamed ");
    EXPECT_EQ(s.Text(25, 30, 23), "Hit a key to continue. ");
    EXPECT_FALSE(s.Exists("ship.shp"));
    EXPECT_EQ(s.ReadFile("12-14-90.shp"), first);
    s.WriteFile("ship.shp", second);  // a new label run
  });
  s.At(1).Type("a");  // the key of the first archive
  s.At(1.5).Check([&] {
    EXPECT_EQ(s.Row(1).substr(0, 23), "Error  58  has occured ");
    EXPECT_EQ(s.Screen().find("File renamed"), std::string::npos);
  });
  s.At(2).Type("k");  // the error report's key
  s.At(2.5).Check([&] {
    EXPECT_EQ(s.Text(25, 30, 22), "Hit a key to continue.");
    EXPECT_EQ(s.Row(10), std::string(80, ' '));
  });
  s.At(3).Type("k");
  EXPECT_TRUE(s.RunRoutine([](App& app) {
    ArchiveLog(app);
    ArchiveLog(app);
  }));
  EXPECT_EQ(s.ReadFile("ship.shp"), second);
  EXPECT_EQ(s.ReadFile("12-14-90.shp"), first);
  EXPECT_EQ(s.app.ErrorContext, "LMRename");
}

TEST(ArchiveLog, NoLogShowsTheRedMessageAndErasesFileRenamed) {
  Session s;
  s.At(0.5).Check([&] {
    EXPECT_EQ(s.Text(22, 32, 18), "No Log File Exists");
    EXPECT_EQ(s.CellAt(22, 32), (Cell{'N', 4, 0}));
    EXPECT_EQ(s.Row(11), std::string(80, ' '));
    EXPECT_EQ(s.Text(10, 20, 42), "The Log file will be saved as 12-23-26.shp");
    EXPECT_EQ(s.Text(25, 30, 22), "Hit a key to continue.");
    EXPECT_EQ(s.CellAt(25, 30), (Cell{'H', 2, 0}));
  });
  s.At(1).Type("x");
  double endedAt = 0;
  EXPECT_TRUE(s.RunRoutine([&](App& app) {
    ArchiveLog(app);
    endedAt = s.Now();
  }));
  EXPECT_EQ(endedAt, 1);
  EXPECT_FALSE(s.jumped);
}

TEST(ArchiveName, MonthDayAndTwoDigitYear) {
  EXPECT_EQ(ArchiveName("12-14-1990"), "12-14-90.shp");
  EXPECT_EQ(ArchiveName("01-02-2026"), "01-02-26.shp");
}

}  // namespace
}  // namespace parvelt::test

// The whole program as the operator meets it: build/parvelt in tmux at 80 x 25, typed at, its
// screens read back as text and, where colours carry meaning, with their colours; the printer is
// a file and the data files are read after each run. Waits are for what the screen shows, so the
// keys cut every pause short and no test sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "log/log_fixtures.h"
#include "support/tmux.h"

namespace parvelt::test {
namespace {

// The terminal's colour for a DOS colour: curses orders the first eight differently, and bright
// ones are 8 to 15.
int Term(int dos) {
  // Indexed by DOS colour 0 to 7. DOS keeps blue in bit 0 and red in bit 2, the terminal the other
  // way round, so the table swaps those bits: DOS 1 gives 4, 4 gives 1, and 2 (green) stays 2.
  constexpr int kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The argument must be 0 to 15. Bright colours use the same table, shifted by 8: light red, 12,
  // becomes 8 + kOrder[4] = 9, while light green, 10, stays 10.
  return dos < 8 ? kOrder[dos] : 8 + kOrder[dos - 8];
}

::testing::AssertionResult HasColours(const StyledCell& cell, int fg, int bg, bool blink = false) {
  // Callers pass DOS numbers and the cell holds terminal ones, hence Term on both. Blink is
  // compared too, so a cell that blinks fails unless the caller asked for it.
  if (cell.fg == Term(fg) && cell.bg == Term(bg) && cell.blink == blink)
    return ::testing::AssertionSuccess();
  // The message gives the terminal's numbers, not DOS ones: a cell drawn in DOS 12 is reported as
  // 9.
  return ::testing::AssertionFailure() << "'" << cell.glyph << "' is " << cell.fg << " on "
                                       << cell.bg << (cell.blink ? " blinking" : "");
}

// The 18 lines of a label as the printer gets them.
std::string Label(const std::vector<std::string>& to, const std::string& number) {
  // The argument to needs six entries: name, address, city, province, postal code and comment.
  // City and province share one line. The comment and the number are taken as whole lines, so the
  // caller supplies their indent.
  const std::vector<std::string> lines = {"",
                                          "From: Parvelt Test Co",
                                          "      1 Main St",
                                          "      Ottawa, Ontario",
                                          "      K1A 0A1",
                                          "",
                                          std::string(49, '_'),
                                          "",
                                          " TO:  " + to[0],
                                          "      " + to[1],
                                          "      " + to[2] + ", " + to[3],
                                          "      " + to[4],
                                          "",
                                          "    .                                      .",
                                          to[5],
                                          "",
                                          number,
                                          ""};
  std::string out;
  // An empty entry still gives a CR LF, which keeps the label at 18 lines whatever is left blank.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// A row of the viewer's form: the label at column 6, the value at column 36.
std::string Field(const std::string& label, const std::string& value) {
  // Five blanks and a 30 character label field fill columns 1 to 35. A label may have at most 30
  // characters, because the subtraction is unsigned and would wrap.
  return std::string(5, ' ') + label + std::string(30 - label.size(), ' ') + value;
}

// Each test gets a fresh fixture, and with it a TmuxProgram and data folder of its own, so no file
// or screen carries over from one test to the next.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  // Kept out of SetUp so that a test can first put a ship.shp in the data folder, as the log tests
  // do. It returns void because the ASSERT macros leave a function with a bare return.
  void StartAtMenu() {
    ASSERT_TRUE(tmux.Start());
    ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  }
  // The text goes through Type and Enter through Keys, which takes key names.
  void Line(const std::string& text) {
    tmux.Type(text);
    tmux.Keys({"Enter"});
  }
  // Works only from the main menu, where q ends the program, so a test must first find its way
  // back there.
  void Quit() {
    tmux.Keys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
  }
  TmuxProgram tmux;
};

TEST_F(EndToEnd, LabelRunWithACorrection) {
  StartAtMenu();
  tmux.Keys({"l"});
  // The three escaped bytes are the UTF-8 form of the double vertical line of the entry frame. The
  // wait makes sure the form is up before anything is typed.
  ASSERT_TRUE(tmux.WaitForRow(7, "    \xE2\x95\x91    Enter Company Name  : ")) << tmux.Screen();
  EXPECT_EQ(tmux.Row(21), "          Type F3 to quit.");
  EXPECT_TRUE(HasColours(tmux.Cell(21, 16), 10, 0));  // the F3 of the hint
  // Ten blanks come first, so column 11 is the T of Type, in plain green against the light green
  // of F3 five columns on.
  EXPECT_TRUE(HasColours(tmux.Cell(21, 11), 2, 0));
  // The six lines answer the prompts in order: name, address, city, province, postal code,
  // comment. Nothing is awaited between them; the question that follows the last is the next sign
  // looked for.
  Line("Northern Supply Ltd.");
  Line("45 Harbour Rd");
  Line("Halifax");
  Line("Nova Scotia");
  Line("B3H 1A1");
  Line("Fragile, this side up");
  ASSERT_TRUE(tmux.WaitForText("Is This Label Right (Y/N)?")) << tmux.Screen();
  EXPECT_EQ(tmux.Row(11), "                TO: Northern Supply Ltd.");
  EXPECT_EQ(tmux.Row(13), "                    Halifax, Nova Scotia");
  EXPECT_EQ(tmux.Row(17), "                            Fragile, this side up");
  // Sixteen blanks and "TO: " fill 20 columns, so column 21 is the first letter of the company
  // name.
  EXPECT_TRUE(HasColours(tmux.Cell(11, 21), 0, 7));  // the label is black on white
  tmux.Keys({"n"});
  ASSERT_TRUE(tmux.WaitForText("Enter Item number to change...")) << tmux.Screen();
  // Rejecting the label puts item numbers beside its lines: the address, on the label's second
  // row, is item 2, in column 8.
  EXPECT_EQ(tmux.Row(12).substr(0, 8), "       2");
  EXPECT_TRUE(HasColours(tmux.Cell(12, 8), 10, 0, true));  // the markers blink
  tmux.Keys({"2"});
  ASSERT_TRUE(tmux.WaitForRow(22, "              Company Address     : ")) << tmux.Screen();
  Line("45 Harbour Road");
  // The 20 blanks matter: they match the redrawn label, whereas the text echoed at the prompt has
  // just one blank before it.
  ASSERT_TRUE(tmux.WaitForText("                    45 Harbour Road")) << tmux.Screen();
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitForRow(23, "                        How Many Labels? ")) << tmux.Screen();
  Line("2");
  // The menu returns when the run is over, so the files are read only after this wait.
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();

  const std::vector<std::string> to = {
      "Northern Supply Ltd.", "45 Harbour Road", "Halifax",
      "Nova Scotia",          "B3H 1A1",         std::string(15, ' ') + "Fragile, this side up"};
  EXPECT_EQ(tmux.dir().Read("printer.prn"), Label(to, std::string(38, ' ') + " 1  of 2 ") +
                                                Label(to, std::string(38, ' ') + " 2  of 2 "));
  const std::string log = tmux.dir().Read("ship.shp");
  // Date and time change from run to run and are matched by shape alone. The third field is the
  // number of labels, and the return address is not logged.
  const std::regex record(
      "\"(\\d\\d-\\d\\d-\\d{4})\",\"(\\d\\d:\\d\\d:\\d\\d)\",\"2\",\"Northern Supply Ltd.\","
      "\"45 Harbour Road\",\"Halifax\",\"Nova Scotia\",\"B3H 1A1\",\"Fragile, this side up\"\r\n");
  // regex_match has to cover the whole file, so this also proves that a run of two labels leaves
  // one record, not two.
  EXPECT_TRUE(std::regex_match(log, record)) << log;
  Quit();
}

// Types the line as text on a UTF-8 terminal, else byte by byte, as a one-byte terminal sends it.
void TypeBytes(const TmuxProgram& program, const std::string& line, bool utf8) {
  if (utf8) {
    program.Type(line);
    return;
  }
  // With -H, tmux reads each further argument as one hexadecimal byte, so bytes that are not valid
  // UTF-8 can be sent.
  std::vector<std::string> args{"send-keys", "-H"};
  for (char byte : line) {
    char hex[3];
    // Two digits and the terminator fill the buffer. Without the cast a signed char such as 0xE9
    // would widen to ffffffe9 and be cut to "ff".
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
    args.emplace_back(hex);
  }
  program.Tmux(args);
}

// The label printer and the log take only " " to "~": an accented letter is typed as its ASCII
// letters (é as e, ß as ss, Œ as OE), from a UTF-8 terminal and from a one-byte (Latin-1) one
// alike; a character with none (the euro sign) is dropped with a beep.
TEST_F(EndToEnd, AccentedLettersAreTypedAsTheirBaseLetters) {
  struct Way {
    const char* locale;
    bool utf8;
    std::vector<std::string> typed;
  };
  const Way ways[] = {
      {"C.UTF-8",
       true,
       {"Caf\u00e9 \u0152uvre Lt\u00e9e", "12 Gro\u00dfe Stra\u00dfe", "Montr\u00e9al",
        "Qu\u00e9bec", "H2X\u20ac 1Y4", "Fragile: \u00e7a, \u00f1, \u00fc, \u00f8!"}},
      {"C",
       false,
       {"Caf\xe9 \xc6r\xf8",
        "12 Gro\xdf"  // NOLINT(bugprone-suspicious-missing-comma): the split ends the \x escape
        "e Stra\xdf"
        "e",
        "Montr\xe9"
        "al",
        "Qu\xe9"
        "bec",
        "H2X 1Y4",
        "Fragile: \xe7"
        "a, \xf1, \xfc, \xf8!"}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.locale);
    // The locale is fixed when the program starts, so each pass runs its own program and folder,
    // and the fixture's tmux stays unstarted.
    TmuxProgram program;
    ASSERT_TRUE(program.Start({.locale = way.locale}));
    ASSERT_TRUE(program.ReachMenu()) << program.Screen();
    program.Keys({"l"});
    ASSERT_TRUE(program.WaitForText("Enter Company Name")) << program.Screen();
    for (const std::string& line : way.typed) {
      TypeBytes(program, line, way.utf8);
      program.Keys({"Enter"});
    }
    ASSERT_TRUE(program.WaitForText("Is This Label Right (Y/N)?")) << program.Screen();
    // Checked on the screen as well as in the files below: the letters are already replaced when
    // the label is shown.
    EXPECT_NE(program.Screen().find("Montreal, Quebec"), std::string::npos) << program.Screen();
    program.Keys({"y"});
    ASSERT_TRUE(program.WaitForText("How Many Labels?")) << program.Screen();
    program.Type("1");
    program.Keys({"Enter"});
    ASSERT_TRUE(program.WaitFor([&] { return program.MenuShown(); })) << program.Screen();

    // Only the company differs between the two passes; the other fields must come out the same
    // from both.
    const std::string company = way.utf8 ? "Cafe OEuvre Ltee" : "Cafe AEro";
    const std::vector<std::string> to = {
        company,  "12 Grosse Strasse", "Montreal",
        "Quebec", "H2X 1Y4",           std::string(15, ' ') + "Fragile: ca, n, u, o!"};
    EXPECT_EQ(program.dir().Read("printer.prn"), Label(to, std::string(38, ' ') + " 1  of 1 "));
    const std::string log = program.dir().Read("ship.shp");
    // The search begins at the comma after the time, which skips the part that changes with the
    // clock.
    EXPECT_NE(log.find(",\"1\",\"" + company +
                       "\",\"12 Grosse Strasse\",\"Montreal\",\"Quebec\",\"H2X 1Y4\","
                       "\"Fragile: ca, n, u, o!\"\r\n"),
              std::string::npos)
        << log;
    program.Keys({"q"});
    EXPECT_EQ(program.WaitForExit(), 0) << program.Screen();
  }
}

TEST_F(EndToEnd, SampleLabelWithNumberingOff) {
  StartAtMenu();
  tmux.Keys({"F9"});
  ASSERT_TRUE(tmux.WaitForText("Package Numbering is OFF")) << tmux.Screen();
  EXPECT_TRUE(HasColours(tmux.Cell(25, 55), 12, 0));
  tmux.Keys({"s"});
  // The sample label goes straight to the count, without the question whether the label is right.
  ASSERT_TRUE(tmux.WaitForRow(22, "                        How Many Labels? ")) << tmux.Screen();
  EXPECT_EQ(tmux.Row(12), "                    xxxxxxxxxxxxxx TEST LABEL xxxxxxxxxxxxxx");
  Line("1");
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  // The setting outlasts a print run: the menu still shows it as off.
  EXPECT_NE(tmux.Row(25).find("Package Numbering is OFF"), std::string::npos);
  // The comment's indent depends on its length: 6 blanks before these 40 characters, 15 before the
  // 21 of the earlier tests.
  const std::vector<std::string> to = {"1234567890123456789012345678901234567890",
                                       "xxxxxxxxxxxxxx TEST LABEL xxxxxxxxxxxxxx",
                                       "XXXXXXXXXXXXXXXXXXX",
                                       "XXXXXXXXXXXXXXXXXXX",
                                       "1234567890123456789",
                                       "      XXXXXX       Comment Line         XXXXXX"};
  // With numbering off the number line is printed empty rather than left out, so the label keeps
  // its height.
  EXPECT_EQ(tmux.dir().Read("printer.prn"), Label(to, ""));
  const std::string log = tmux.dir().Read("ship.shp");
  // The quoted date with its comma takes 13 characters and the time 11, so the count starts at
  // offset 24. The comment is logged without the indent it has on the label.
  EXPECT_EQ(log.substr(24),
            "\"1\",\"1234567890123456789012345678901234567890\","
            "\"xxxxxxxxxxxxxx TEST LABEL xxxxxxxxxxxxxx\",\"XXXXXXXXXXXXXXXXXXX\","
            "\"XXXXXXXXXXXXXXXXXXX\",\"1234567890123456789\","
            "\"XXXXXX       Comment Line         XXXXXX\"\r\n");
  Quit();
}

TEST_F(EndToEnd, ReturnAddressEditedAndSaved) {
  StartAtMenu();
  tmux.Keys({"r"});
  ASSERT_TRUE(tmux.WaitForText("Is this the Right RETURN Address ?")) << tmux.Screen();
  EXPECT_EQ(tmux.Row(4), "              FROM: Parvelt Test Co");
  // The question starts at column 21 and "Is this the Right " is 18 characters long, which puts
  // RETURN at column 39.
  EXPECT_TRUE(HasColours(tmux.Cell(14, 39), 10, 0, true));  // RETURN blinks
  EXPECT_TRUE(HasColours(tmux.Cell(14, 21), 2, 0));
  tmux.Keys({"n"});
  ASSERT_TRUE(tmux.WaitForText(" From Address ")) << tmux.Screen();
  Line("Harbour Freight, Inc.");
  Line("9 Dock Road");
  Line("Saint John");
  Line("New Brunswick");
  Line("E2L 4L1");
  ASSERT_TRUE(tmux.WaitForText("Is This FROM Address Right (Y/N)?")) << tmux.Screen();
  EXPECT_EQ(tmux.Row(4), "              FROM: Harbour Freight, Inc.");
  EXPECT_EQ(tmux.Row(6), "                    Saint John, New Brunswick");
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitForText("Do you want this Address Saved (Y/N)?")) << tmux.Screen();
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  // The whole file is compared, so the new address must replace the old one, not follow it. The
  // quotes keep the comma in the name from splitting the field, and a sixth, empty field ends the
  // record.
  EXPECT_EQ(tmux.dir().Read("from.shp"),
            "\"Harbour Freight, Inc.\",\"9 Dock Road\",\"Saint John\",\"New Brunswick\","
            "\"E2L 4L1\",\"\"\r\n");
  // R reads the file again: the saved address is what it shows.
  tmux.Keys({"r"});
  ASSERT_TRUE(tmux.WaitForText("Is this the Right RETURN Address ?")) << tmux.Screen();
  EXPECT_EQ(tmux.Row(4), "              FROM: Harbour Freight, Inc.");
  tmux.Keys({"y"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  Quit();
}

TEST_F(EndToEnd, LogViewerBrowsesForwardAndBack) {
  tmux.dir().Write("ship.shp", NumberedLog(3));
  StartAtMenu();
  tmux.Keys({"C-a"});
  ASSERT_TRUE(tmux.WaitForText("Shipping Log Maintance")) << tmux.Screen();
  EXPECT_TRUE(HasColours(tmux.Cell(7, 35), 10, 0));  // V
  EXPECT_TRUE(HasColours(tmux.Cell(7, 36), 2, 0));   // iew Log
  tmux.Keys({"v"});
  // Waits until the company and the record counter both name the same record, so a screen that is
  // only partly redrawn does not count.
  auto shows = [&](int record) {
    return tmux.WaitFor([&] {
      return tmux.Row(10) == Field("Company:", "Company " + std::to_string(record)) &&
             tmux.Row(21) ==
                 std::string(23, ' ') + "Label now Displayed    " + std::to_string(record);
    });
  };
  ASSERT_TRUE(shows(1)) << tmux.Screen();
  EXPECT_EQ(tmux.Row(22), "                     Total Number of Records  3");
  EXPECT_EQ(tmux.Row(12), Field("City,Province/State:", "Halifax, Nova Scotia"));
  EXPECT_TRUE(HasColours(tmux.Cell(10, 6), 13, 0));
  EXPECT_TRUE(HasColours(tmux.Cell(10, 36), 10, 0));
  // x and Down go forward, b and B back. The third step tries to pass record 3 and the sixth to go
  // before record 1, and both stay put. There the old screen satisfies the wait at once; it is the
  // next step, to 2 each time, that shows the position did not move.
  const std::pair<const char*, int> steps[] = {{"x", 2}, {"Down", 3}, {"x", 3}, {"b", 2},
                                               {"B", 1}, {"b", 1},    {"x", 2}};
  for (const auto& [key, record] : steps) {
    tmux.Keys({key});
    ASSERT_TRUE(shows(record)) << key << "\n" << tmux.Screen();
  }
  tmux.Keys({"q"});
  ASSERT_TRUE(tmux.WaitForText("Shipping Log Maintance")) << tmux.Screen();
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  // Viewing must leave the log byte for byte as it was.
  EXPECT_EQ(tmux.dir().Read("ship.shp"), NumberedLog(3));
  Quit();
}

TEST_F(EndToEnd, LogPrintedThenArchived) {
  const std::string log = NumberedLog(16);
  tmux.dir().Write("ship.shp", log);
  StartAtMenu();
  tmux.Keys({"C-a"});
  ASSERT_TRUE(tmux.WaitForText("Shipping Log Maintance")) << tmux.Screen();
  tmux.Keys({"p"});
  // The printout ends back at the maintenance menu.
  ASSERT_TRUE(tmux.WaitFor([&] {
    // The menu's title may still be on the screen from before the key, so the end of the last
    // record must be in the printer file too.
    return tmux.dir().Read("printer.prn").find("Comment 16\r\n\r\n") != std::string::npos &&
           tmux.Screen().find("Shipping Log Maintance") != std::string::npos;
  })) << tmux.Screen();
  const std::string printed = tmux.dir().Read("printer.prn");
  const std::regex header(
      "Shipping Log - \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d Page - 1 \r\n\r\n\r\n");
  // The header is exactly 50 characters long, 44 of text and three CR LF pairs, so a match within
  // the first 50 means that the printout starts with it.
  EXPECT_TRUE(std::regex_search(printed.substr(0, 50), header)) << printed.substr(0, 50);
  // The \x0F escape ends by itself, since L is not a hexadecimal digit. Each record takes three
  // lines and a blank one.
  EXPECT_NE(printed.find("\r\n\r\n\r\n\x0FLogged Label Number 1  Number of Labels Printed was 1 "
                         "Date:12-14-1990 Time:09:05:27 Company:Company 1\r\n"
                         "Address:1 Harbour Road City,Province/State:Halifax, Nova Scotia\r\n"
                         "Postal/Zip Code:B3H 1A1 Comment/Instruction Line:Comment 1\r\n\r\n"),
            std::string::npos);
  const size_t feed = printed.find('\x0C');
  ASSERT_NE(feed, std::string::npos);
  // The form feed comes before the second page's header, and record 16 is the first below it,
  // which leaves 15 records on page one.
  EXPECT_NE(printed.substr(feed, 100).find(" Page - 2 \r\n\r\n\r\n\x0FLogged Label Number 16 "),
            std::string::npos);
  // One feed for two pages: it separates them and does not follow the last.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\x0C'), 1);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\x0F'), 16);

  tmux.Keys({"a"});
  ASSERT_TRUE(tmux.WaitForText("Hit a key to continue.")) << tmux.Screen();
  std::smatch name;
  // The match results point into the searched string, so the row is kept in a variable that
  // outlives name.
  const std::string row10 = tmux.Row(10);
  ASSERT_TRUE(std::regex_search(row10, name, std::regex("saved as (\\d\\d-\\d\\d-\\d\\d\\.shp)")))
      << row10;
  const std::time_t now = std::time(nullptr);
  char today[16];
  // The archive is named after the day with a two-digit year, unlike the four digits in the
  // records; the 12 characters and terminator fit the buffer.
  std::strftime(today, sizeof today, "%m-%d-%y.shp", std::localtime(&now));
  EXPECT_EQ(name[1], today);
  EXPECT_EQ(tmux.Row(11), std::string(34, ' ') + "File renamed");
  EXPECT_EQ(tmux.dir().Read(name[1]), log);
  // With the check above, this shows a move, not a copy: the content is under the new name and the
  // old one is gone.
  EXPECT_FALSE(std::filesystem::exists(tmux.dir().Path("ship.shp")));
  tmux.Keys({"x"});
  ASSERT_TRUE(tmux.WaitForText("Shipping Log Maintance")) << tmux.Screen();
  tmux.Keys({"q"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  Quit();
}

TEST_F(EndToEnd, HelpScreensOneKeyEach) {
  StartAtMenu();
  tmux.Keys({"h"});
  ASSERT_TRUE(tmux.WaitForRow(3, "║   -Help Screen 1")) << tmux.Screen();
  EXPECT_NE(tmux.Row(1).find(" Help & Program Info "), std::string::npos);
  EXPECT_TRUE(HasColours(tmux.Cell(1, 1), 13, 3));    // the frame
  EXPECT_TRUE(HasColours(tmux.Cell(25, 80), 13, 3));  // its corner, in the last cell
  EXPECT_TRUE(HasColours(tmux.Cell(3, 5), 10, 0));    // the text
  EXPECT_NE(tmux.Row(7).find("S - Produces a sample label"), std::string::npos);
  const std::pair<const char*, const char*> pages[] = {
      {"-Help Screen 2", "D - Brings up the DOS date command"},
      {"-Help Screen 3", "This program was written for a friend"},
      {"-Help Screen 4", "Type a key to end."},
  };
  // Screen 1 is already up, so three keys lead through screens 2 to 4 and a fourth, below, returns
  // to the menu.
  for (const auto& [heading, line] : pages) {
    tmux.Keys({"x"});
    ASSERT_TRUE(tmux.WaitForText(heading)) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find(line), std::string::npos) << heading;
    EXPECT_EQ(tmux.Screen().find("first put in the printer."), std::string::npos) << heading;
  }
  tmux.Keys({"F1"});  // an extended key steps on too
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  Quit();
}

// Q and Escape are covered by the terminal's own tests; E and F3 (which types "End") end the
// program too, with the terminal given back.
TEST_F(EndToEnd, QuitByEAndByF3) {
  // Each key ends the program, so each needs a newly started one.
  for (const char* key : {"E", "F3"}) {
    TmuxProgram program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.ReachMenu()) << program.Screen();
    program.Keys({key});
    EXPECT_EQ(program.WaitForExit(), 0) << key << "\n" << program.Screen();
    // Zero means that the pane is back on its normal screen; the next check makes sure no menu
    // text was left there.
    EXPECT_EQ(program.Display("#{alternate_on}"), "0") << key;
    EXPECT_EQ(program.Screen().find("Shipping Label Main Menu"), std::string::npos) << key;
  }
}

}  // namespace
}  // namespace parvelt::test

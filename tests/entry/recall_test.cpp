// The recall of an earlier address at the Ship-To screen (F2 on the company line), through the
// main menu's L, against logs and archives in the session's folder.
#include "entry/recall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/address_list.h"
#include "log/log_fixtures.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

const std::string kFrom = "\"Parvelt\",\"2 Quay\",\"Digby\",\"NS\",\"B0V 1A0\",\"\"\r\n";

std::string Record(const std::string& date, const std::vector<std::string>& six) {
  std::vector<std::string> fields = {date, "09:00:00", "2"};
  fields.insert(fields.end(), six.begin(), six.end());
  return LogLine(fields);
}

const std::vector<std::string> kAcme = {"Acme Ltd", "1 Main St", "Truro",
                                        "NS",       "B2N 1A1",   "Fragile"};
const std::vector<std::string> kAcmeNorth = {"Acme Ltd", "9 North Rd", "Truro",
                                             "NS",       "B2N 1A1",    "Fragile"};
const std::vector<std::string> kBolt = {"Bolt & Nut Co", "5 Pier", "Halifax", "NS",
                                        "B3H 1A1",       "Dock 4"};

struct RecallSession : Session {
  RecallSession() { WriteFile("from.shp", kFrom); }
  // Row r of the box's nine address rows, its 65 columns.
  std::string BoxRow(int k) const { return Text(8 + k, 8, 65); }
  std::string LastRecord() const {
    const std::string log = ReadFile("ship.shp");
    const size_t start = log.rfind("\r\n", log.size() - 3);
    return log.substr(start == std::string::npos ? 0 : start + 2);
  }
};

std::string Row(const std::vector<std::string>& six) {
  auto fit = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  return " " + fit(six[0], 40) + " " + fit(six[2], 12) + " " + fit(six[4], 10);
}

// Newest first, one row an address; two addresses that differ in one line are two rows; an
// address seen again is as new as its latest record; an archive's addresses come after the log's.
TEST(Recall, ListsDistinctAddressesNewestFirstFromLogAndArchives) {
  RecallSession s;
  s.WriteFile("ship.shp", Record("12-01-2026", kAcme) + Record("12-02-2026", kAcmeNorth) +
                              Record("12-03-2026", kAcme));
  s.WriteFile("11-30-26.shp", Record("11-30-2026", kBolt) + Record("11-30-2026", kAcme));
  s.At(0).Type("L");
  s.At(20).Press(F(2));
  s.At(20.5).Check([&] {
    EXPECT_EQ(s.BoxRow(1), Row(kAcme));
    EXPECT_EQ(s.BoxRow(2), Row(kAcmeNorth));
    EXPECT_EQ(s.BoxRow(3), Row(kBolt));
    EXPECT_EQ(s.BoxRow(4), std::string(65, ' '));
    EXPECT_EQ(s.CellAt(9, 9), (Cell{'A', 0, 2}));  // the choice
    EXPECT_EQ(s.CellAt(10, 9), (Cell{'A', 2, 0}));
    EXPECT_EQ(s.CellAt(8, 7), (Cell{0xDA, 10, 0}));
    EXPECT_EQ(s.Text(8, 31, 19), " Earlier Addresses ");
    EXPECT_EQ(s.Text(18, 8, 40), " 1 of 3   Enter takes it, Esc goes back ");
    EXPECT_EQ(s.app.con.screen().cursorRow, 7);
    EXPECT_EQ(s.app.con.screen().cursorCol, 32);
  });
  s.At(21).Press(kDown).Press(kDown);
  s.At(21.5).Check([&] { EXPECT_EQ(s.CellAt(11, 9), (Cell{'B', 0, 2})); });
  s.At(22).Press(kEnter);
  s.At(22.5).Check([&] {
    EXPECT_EQ(s.Text(11, 17, 17), "TO: Bolt & Nut Co");
    EXPECT_EQ(s.Text(24, 20, 27), "Is This Label Right (Y/N)? ");
  });
  s.At(23).Type("Y");
  s.At(24).Type("1\r");
  s.Run();
  for (size_t k = 1; k <= 6; ++k) EXPECT_EQ(s.app.ShipToLines[k], kBolt[k - 1]) << k;
  EXPECT_EQ(s.Beeps(), 0);
}

// What is typed goes on the line and narrows at once, without regard to case; Backspace widens;
// Esc leaves the line as it then stands and every other cell as it was before F2.
TEST(Recall, NarrowsAsTypedAndEscapePutsEveryCellBack) {
  RecallSession s;
  s.WriteFile("ship.shp", Record("12-01-2026", kBolt) + Record("12-02-2026", kAcme));
  Screen before;
  s.At(0).Type("L");
  s.At(20).Type("B");
  s.At(20.5).Check([&] { before = s.app.con.screen(); });
  s.At(21).Press(F(2));
  s.At(21.5).Check([&] {
    EXPECT_EQ(s.BoxRow(1), Row(kBolt));
    EXPECT_EQ(s.BoxRow(2), std::string(65, ' '));
  });
  s.At(22).Type("o");
  s.At(22.5).Check([&] {
    EXPECT_EQ(s.Text(7, 32, 3), "Bo\xB0");
    EXPECT_EQ(s.app.con.screen().cursorCol, 34);
    EXPECT_EQ(s.BoxRow(1), Row(kBolt));
  });
  s.At(23).Press(kBackspace).Press(kBackspace);
  s.At(23.5).Check([&] {
    EXPECT_EQ(s.BoxRow(1), Row(kAcme));
    EXPECT_EQ(s.BoxRow(2), Row(kBolt));
    EXPECT_EQ(s.Text(7, 32, 2), "\xB0\xB0");
  });
  s.At(24).Type("b").Press(kEscape);
  s.At(24.5).Check([&] {
    Screen now = s.app.con.screen();
    EXPECT_EQ(s.Text(7, 32, 2), "b\xB0");
    now.At(7, 32).ch = 'B';  // the line's own text, typed in the box in the other case
    EXPECT_TRUE(now.cells == before.cells) << s.Screen();
    EXPECT_EQ(s.app.con.screen().cursorCol, 33);
  });
  // The line goes on from where the box left it.
  s.At(25).Type("ee\r");
  s.At(26).Check([&] { EXPECT_EQ(s.Text(9, 10, 22), "Company Address     : "); });
  s.At(26).Type("END\r");
  s.Run();
  EXPECT_EQ(s.app.ShipToLines[1], "bee");
}

struct NoteCase {
  const char* name;
  bool log;
  const char* typed;
  const char* note;
};

// No log, or no company that holds the text: the box says so, and any key takes it away.
class RecallNote : public testing::TestWithParam<NoteCase> {};

TEST_P(RecallNote, SaysSoAndAnyKeyGoesBack) {
  const NoteCase& c = GetParam();
  RecallSession s;
  if (c.log) s.WriteFile("ship.shp", Record("12-01-2026", kAcme));
  Screen before;
  s.At(0).Type("L");
  s.At(20).Type(c.typed);
  s.At(20.5).Check([&] { before = s.app.con.screen(); });
  s.At(21).Press(F(2));
  s.At(21.5).Check([&] {
    EXPECT_EQ(s.Text(18, 9, static_cast<int>(std::string(c.note).size())), c.note);
    EXPECT_EQ(s.CellAt(18, 9).fg, 12);
  });
  s.At(22).Type("x");
  s.At(22.5).Check([&] { EXPECT_TRUE(s.app.con.screen().cells == before.cells) << s.Screen(); });
  s.At(23).Type("\rEND\r");
  s.Run();
  EXPECT_EQ(s.app.ShipToLines[1], std::string(c.typed));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecallNote,
    testing::Values(NoteCase{"NoLog", false, "ac", "No log to recall from. Any key goes back."},
                    NoteCase{"NoMatch", true, "zz",
                             "No earlier company holds this text. Any key goes back."}),
    [](const testing::TestParamInfo<NoteCase>& param) { return param.param.name; });

// F2 recalls on the company line only, also when the company is corrected; elsewhere it beeps
// as it always did.
TEST(Recall, OnTheCompanyLineOnlyAndInItsCorrection) {
  RecallSession s;
  s.WriteFile("ship.shp", Record("12-01-2026", kBolt));
  s.At(0).Type("L");
  s.At(20).Type("a\r").Press(F(2));
  s.At(20.5).Check([&] {
    EXPECT_EQ(s.Beeps(), 1);
    EXPECT_EQ(s.Text(8, 7, 1), " ");
  });
  s.At(21).Type("a\ra\ra\ra\ra\r");
  s.At(22).Type("N1").Press(F(2));
  s.At(22.5).Check([&] {
    EXPECT_EQ(s.BoxRow(1), Row(kBolt));
    EXPECT_EQ(s.app.con.screen().cursorRow, 22);
    EXPECT_EQ(s.app.con.screen().cursorCol, 37);
  });
  s.At(23).Press(kEnter);
  s.At(23.5).Check([&] { EXPECT_EQ(s.Text(11, 17, 17), "TO: Bolt & Nut Co"); });
  s.At(24).Type("Y");
  s.At(25).Type("0\r");
  s.Run();
  for (size_t k = 1; k <= 6; ++k) EXPECT_EQ(s.app.ShipToLines[k], kBolt[k - 1]) << k;
}

// The recalled run is a typed run: picture, one correction, the count, and then the same printer
// bytes and log record as the same six lines typed, logged at the same moment.
TEST(Recall, PrintsAndLogsAsTheSameAddressTyped) {
  const std::vector<std::string> corrected = {"Acme Ltd", "1 Main St", "Truro",
                                              "NS",       "B2N 9Z9",   "Fragile"};
  RecallSession recalled;
  recalled.WriteFile("ship.shp", Record("12-01-2026", kAcme) + Record("12-02-2026", kBolt));
  recalled.At(0).Type("L");
  recalled.At(20).Type("ac").Press(F(2)).Press(kEnter);
  recalled.At(21).Type("N5B2N 9Z9\r");
  recalled.At(30).Type("Y");
  recalled.At(31).Type("3\r");
  recalled.Run();

  RecallSession typed;
  typed.WriteFile("ship.shp", Record("12-01-2026", kAcme) + Record("12-02-2026", kBolt));
  typed.At(0).Type("L");
  for (const std::string& line : corrected) typed.At(20).Type(line + "\r");
  typed.At(30).Type("Y");
  typed.At(31).Type("3\r");
  typed.Run();

  EXPECT_EQ(recalled.Printed(), typed.Printed());
  const std::string printed = recalled.Printed();
  EXPECT_EQ(printed.size() % 3, 0U);
  EXPECT_NE(printed.find("      B2N 9Z9\r\n"), std::string::npos);
  EXPECT_NE(printed.find(" 3  of 3 \r\n"), std::string::npos);
  EXPECT_EQ(recalled.ReadFile("ship.shp"), typed.ReadFile("ship.shp"));
  std::vector<std::string> fields = {"12-23-2026", "10:00:31", "3"};
  fields.insert(fields.end(), corrected.begin(), corrected.end());
  EXPECT_EQ(recalled.LastRecord(), LogLine(fields));
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines)
    joined += (joined.empty() ? "" : std::string(kItemJoin)) + line;
  return joined;
}

// The list itself: one entry an address, newest first; only what a typed run could log.
TEST(AddressList, KeepsEachAddressOnceNewestFirstAndOffersOnlyTypedOnes) {
  AddressList list;
  const std::string a = Joined({"A", "1", "c", "p", "z", "m"});
  const std::string b = Joined({"b", "1", "c", "p", "z", "m"});
  list.Note(a);
  list.Note(b);
  list.Note(a);
  list.Note(Joined({"END", "1", "c", "p", "z", "m"}));                 // abandons a typed run
  list.Note(Joined({std::string(41, 'x'), "1", "c", "p", "z", "m"}));  // over the limit
  list.Note(Joined({"t", "", "c", "p", "z", "m"}));                    // an empty line
  list.Note(Joined({"t", "1", "c", "p", "z"}));                        // five lines
  list.Note(Joined({"t\x81", "1", "c", "p", "z", "m"}));               // not " " to "~"
  list.Note(Joined({"t\"", "1", "c", "p", "z", "m"}));                 // a double quote
  list.Finish();
  ASSERT_EQ(list.Size(), 2U);
  EXPECT_EQ(list.Lines(0)[0], "A");
  EXPECT_EQ(list.Lines(1)[0], "b");
  EXPECT_EQ(list.Lines(0)[5], "m");
  std::vector<uint32_t> hits;
  list.Matching("B", hits);
  EXPECT_EQ(hits, std::vector<uint32_t>{1});
  list.Matching("", hits);
  EXPECT_EQ(hits, (std::vector<uint32_t>{0, 1}));
  list.Matching("ab", hits);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace parvelt::test

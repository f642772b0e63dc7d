// The viewer's find (F2 or "/", "?" backward), Home and End, on logs in the session's folder.
#include "log/find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_fixtures.h"
#include "log/viewer.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

void ViewFromMenu(App& app) {
  SetColors(app, 2, 0);
  ViewLog(app);
}

std::string Shown(const Session& s) { return s.Text(21, 46, 4); }
std::string Row24(const Session& s) { return s.Text(24, 1, 79); }
std::string Note(const std::string& text) {
  std::string row = "      " + text;
  row.resize(79, ' ');
  return row;
}

// Records 1 to 8; "Harbour" in every one, "blue" in the comment of 3 and 6 only (in other
// cases), "2 Harbour" only in record 2's address.
std::string EightRecords() {
  std::string log;
  for (int n = 1; n <= 8; ++n) {
    std::vector<std::string> fields = NumberedFields(n);
    if (n == 3) fields[8] = "BLUE box";
    if (n == 6) fields[8] = "Blue bag";
    log += LogLine(fields);
  }
  return log;
}

struct Step {
  std::vector<Key> keys;  // typed at the step's second
  int shown;              // the record on screen after them
  std::string row24;      // row 24 then
};

std::vector<Key> Typed(const std::string& text) {
  std::vector<Key> keys;
  for (char ch : text) keys.push_back(CharKey(static_cast<uint8_t>(ch)));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void RunSteps(const std::string& log, const std::vector<Step>& steps) {
  Session s;
  s.WriteFile("ship.shp", log);
  double t = 1;
  for (const Step& step : steps) {
    for (Key key : step.keys) s.At(t).Press(key);
    s.At(t + 0.5).Check([&s, &step, t] {
      EXPECT_EQ(Shown(s), " " + std::to_string(step.shown) + (step.shown < 10 ? "  " : " "))
          << "at " << t;
      EXPECT_EQ(Row24(s), step.row24) << "at " << t;
      EXPECT_EQ(s.Text(22, 22, 26), "Total Number of Records  8") << "at " << t;
    });
    t += 1;
  }
  s.At(t).Type("q");
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
}

const std::string kBlank = Note("");

TEST(ViewerFind, ForwardBackwardWrappingNotFoundAndRepeat) {
  const Key f2 = F(2);
  RunSteps(EightRecords(),
           {
               {Typed("/blue\r"), 3, kBlank},
               {Typed("/\r"), 6, kBlank},  // empty: the last text again
               {std::vector<Key>{f2} + Typed("\r"), 3, Note("Went on from the first record.")},
               {Typed("x"), 4, kBlank},  // the note goes with the next key
               {Typed("?\r"), 3, kBlank},
               {Typed("?\r"), 6, Note("Went on from the last record.")},
               {Typed("/nowhere\r"), 6, Note("Not found: nowhere")},
               {Typed("b"), 5, kBlank},
               {Typed("/2 harbour\r"), 2, Note("Went on from the first record.")},
               {Typed("/12-14-1990\r"), 3, kBlank},  // the date is an item too
           });
}

// A find from a record reached with B goes on from that record, and B and any other key act
// from the record found.
TEST(ViewerFind, FromARecordReachedWithBackAndKeysAsBeforeAfterIt) {
  RunSteps(EightRecords(), {
                               {Typed("xxxxx"), 6, kBlank},
                               {Typed("bbb"), 3, kBlank},
                               {Typed("?blue\r"), 6, Note("Went on from the last record.")},
                               {Typed("b"), 5, kBlank},
                               {Typed("x"), 6, kBlank},
                               {Typed("?\r"), 3, kBlank},
                               {Typed("x"), 4, kBlank},
                           });
}

TEST(ViewerFind, HomeAndEndShowTheFirstAndTheLastRecord) {
  RunSteps(EightRecords(), {
                               {{ExtendedKey(kScanEnd)}, 8, kBlank},
                               {Typed("x"), 8, kBlank},
                               {Typed("b"), 7, kBlank},
                               {{ExtendedKey(kScanHome)}, 1, kBlank},
                               {Typed("b"), 1, kBlank},
                               {Typed("x"), 2, kBlank},
                           });
}

// The prompt: row 24, a field of 40, Escape leaves it with the record as it was.
TEST(ViewerFind, AsksOnRow24AndEscapeLeaves) {
  Session s;
  s.WriteFile("ship.shp", EightRecords());
  s.At(1).Type("x/ab");
  s.At(1.5).Check([&] {
    EXPECT_EQ(s.Text(24, 7, 48), "Find: ab" + std::string(38, '\xB0') + "  ");
    EXPECT_EQ(s.CellAt(24, 7).fg, 13);
    EXPECT_EQ(s.CellAt(24, 13), (Cell{'a', 10, 0}));
  });
  s.At(2).Press(kEscape);
  s.At(2.5).Check([&] {
    EXPECT_EQ(Row24(s), kBlank);
    EXPECT_EQ(Shown(s), " 2  ");
  });
  s.At(3).Type("?");
  s.At(3.5).Check([&] { EXPECT_EQ(s.Text(24, 7, 15), "Find backward: "); });
  s.At(4).Press(kEscape).Type("q");
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
  EXPECT_EQ(s.app.ShipToLines[1], "Company 2");
}

// Records of another shape (bare items, a line of two records' worth split) are read item by
// item and found the same; a text with a double quote is found nowhere.
TEST(ViewerFind, RecordsOfAnyShapeAndADoubleQuote) {
  const std::string log = LogLine(NumberedFields(1)) +
                          "12-14-1990,09:05:27,1,Odd Co,Lane,Truro,NS,B2N,Needle here\r\n" +
                          LogLine(NumberedFields(3));
  Session s;
  s.WriteFile("ship.shp", log);
  s.At(1).Type("/needle\r");
  s.At(1.5).Check([&] { EXPECT_EQ(Shown(s), " 2  "); });
  s.At(2).Type("/y 3\"\r");
  s.At(2.5).Check([&] { EXPECT_EQ(Row24(s), Note("Not found: y 3\"")); });
  s.At(3).Type("/y 3\r");
  s.At(3.5).Check([&] { EXPECT_EQ(Shown(s), " 3  "); });
  s.At(4).Type("q");
  EXPECT_TRUE(s.RunRoutine(ViewFromMenu));
}

TEST(FindFolded, EveryPlaceAndCaseInLongAndShortTexts) {
  std::string text(100, '.');
  for (size_t at : {0U, 1U, 15U, 16U, 17U, 50U, 93U, 95U}) {
    std::string hay = text;
    hay.replace(at, 5, "NeEdL");
    const char* found = FindFolded(hay.data(), hay.data() + hay.size(), "needl");
    ASSERT_NE(found, nullptr) << at;
    EXPECT_EQ(found - hay.data(), static_cast<long>(at));
    // "@" and "`" differ only in bit 5, as the letters' cases do: not a match.
    hay.replace(at, 1, "@");
    EXPECT_EQ(FindFolded(hay.data(), hay.data() + hay.size(), "`eedl"), nullptr) << at;
  }
  EXPECT_EQ(FindFolded(text.data(), text.data() + 3, "...."), nullptr);
}

}  // namespace
}  // namespace parvelt::test

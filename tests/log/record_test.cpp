/*
 * Checks how one shipment record turns into a line of the log and back. Records are written with
 * RecordText, read through ReadRecord or, with a running program, through ReadLogRecord, and
 * compared as flat lists of nine items in the order SlotsOf gives. Reading goes straight into the
 * record's own strings, so a read that ends early leaves a mix of new and old items. The last test
 * covers the separate question of which unfinished lines count as torn.
 */
#include "log/record.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "log/log_fixtures.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// The last item holds a comma, so a reader that split on commas inside quotes would not get these
// nine items back.
const std::vector<std::string> kShipped{
    "12-14-1990", "09:05:27",    "2",       "Northern Supply Ltd.", "45 Harbour Road",
    "Halifax",    "Nova Scotia", "B3H 1A1", "Fragile, this side up"};

// Copies the strings behind the slots, so a list taken now does not change when the same record is
// read into again.
std::vector<std::string> ItemsOf(LogRecord& record) {
  std::vector<std::string> items;
  for (std::string* slot : SlotsOf(record)) items.push_back(*slot);
  return items;
}

TEST(LogRecord, TextIsTheLogLineAndQuotesBecomeApostrophes) {
  LogRecord record{"12-14-1990", "09:05:27", "2", {}};
  // The first three items are date, time and label count, so shipTo[0] is item 3, the company.
  for (size_t i = 0; i < kShipToItems; ++i) record.shipTo[i] = kShipped[3 + i];
  EXPECT_EQ(RecordText(record), LogLine(kShipped));
  record.shipTo[0] = "The \"Big\" Shop";
  std::vector<std::string> stored = kShipped;
  stored[3] = "The 'Big' Shop";
  EXPECT_EQ(RecordText(record), LogLine(stored));
}

TEST(LogRecord, ReadTakesTheItemsInTheLogsOrder) {
  Session s;
  s.WriteFile("ship.shp", LogLine(kShipped) + LogLine(NumberedFields(7)));
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "ship.shp", reader), 0);
  LogRecord record;
  int got = 0;
  ASSERT_EQ(ReadRecord(*reader, SlotsOf(record), got), 0);
  EXPECT_EQ(got, 9);
  EXPECT_EQ(ItemsOf(record), kShipped);
  ASSERT_EQ(ReadRecord(*reader, SlotsOf(record), got), 0);
  EXPECT_EQ(ItemsOf(record), NumberedFields(7));
  // With both records used up, the read gives error 62 and a count of 0, which tells a clean end
  // from a record cut short.
  EXPECT_EQ(ReadRecord(*reader, SlotsOf(record), got), 62);
  EXPECT_EQ(got, 0);
}

TEST(LogRecord, ACutRecordSaysHowFarItGotAndLeavesTheRest) {
  Session s;
  s.WriteFile("ship.shp", R"("a","b","c","d","e")");
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "ship.shp", reader), 0);
  // The digits mark what was there before: five items fill the three leading strings and shipTo[0]
  // and [1], so "1" and "2" go and "3" to "6" stay.
  LogRecord record{"", "", "", {"1", "2", "3", "4", "5", "6"}};
  int got = 0;
  EXPECT_EQ(ReadRecord(*reader, SlotsOf(record), got), 62);
  EXPECT_EQ(got, 5);
  EXPECT_EQ(ItemsOf(record),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "3", "4", "5", "6"}));
}

// The log screens read into the program's Ship-To lines; what a cut record does not reach stays.
TEST(LogRecord, ScreensReadIntoTheShipToLines) {
  Session s;
  s.WriteFile("ship.shp", LogLine(kShipped) + R"("d","t","1","Only Co")");
  s.At(0.5).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  62  has occured"); });
  // The error report waits for a key; without this one the second read would not return.
  s.At(1).Type("k");
  LogRecord record;
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.ShipToLines = {"keep0", "o1", "o2", "o3", "o4", "o5", "o6", "keep7"};
    InputChannel log;
    OpenInput(app, log, "ship.shp");
    ReadLogRecord(app, log, record);
    EXPECT_EQ(ItemsOf(record), kShipped);
    ReadLogRecord(app, log, record);
  }));
  EXPECT_EQ(ItemsOf(record),
            (std::vector<std::string>{"d", "t", "1", "Only Co", kShipped[4], kShipped[5],
                                      kShipped[6], kShipped[7], kShipped[8]}));
  const Lines want{"keep0",     "Only Co",   kShipped[4], kShipped[5],
                   kShipped[6], kShipped[7], kShipped[8], "keep7"};
  EXPECT_EQ(s.app.ShipToLines, want);
}

TEST(IsTornRecord, WhatAKilledAppendLeaves) {
  const std::string whole = LogLine(kShipped).substr(0, LogLine(kShipped).size() - 2);
  struct Case {
    const char* name;
    std::string line;
    bool torn;
  };
  // The eight and ten items are cut at 31 and 39 characters, which drops just the line end: 8 * 3
  // + 7 commas, 10 * 3 + 9. The long company is cut at 70, after its 41 letters but before the
  // closing quote.
  const Case cases[] = {
      {"cut in the fourth item", whole.substr(0, 50), true},
      {"cut after a closing quote", whole.substr(0, 36), true},
      {"cut inside the last item", whole.substr(0, whole.size() - 3), true},
      {"only an opening quote", "\"", true},
      {"eight items", LogLine({"a", "b", "c", "d", "e", "f", "g", "h"}).substr(0, 31), true},
      {"whole but for CR LF", whole, false},
      {"whole but for LF", whole + "\r", false},
      {"ten items", LogLine({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}).substr(0, 39),
       false},
      {"a line not of the program", "notes, 3", false},
      {"cut right after a comma", whole.substr(0, 37), true},
      {"a hand-edited line of 3,001 bytes", "\"" + std::string(3000, 'n'), false},
      {"a company longer than the entry allows",
       LogLine({"12-23-2026", "10:00:00", "1", std::string(41, 'c')}).substr(0, 70), false},
      {"a count of three digits", R"("12-23-2026","10:00:00","123","Co)", false},
      {"an unquoted item", "\"12-23-2026\",10:00:00", false},
      {"a blank after a comma", R"("12-23-2026", "10:00:00")", false},
      {"a tab inside an item", "\"12-23-2026\",\"10:00\t", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTornRecord(c.line), c.torn) << c.name;
}

}  // namespace
}  // namespace parvelt::test

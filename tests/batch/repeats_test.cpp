// No double shipping: rows that a record logged today already holds are refused, left out with
// --skip-logged or printed again with --allow-repeats, and --check lists them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "batch/batch.h"
#include "batch/batch_run.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

const std::string kFile =
    "company,address,city,province_state_country,postal_zip,comment,labels\r\n"
    "Row One,1 Main St,Halifax,NS,B3H 1A1,,1\r\n"
    "Row Two,2 Main St,Halifax,NS,B3H 1A1,\"Say \"\"Hi\"\"\",2\r\n";

// The text is the batch's standard input, which the file name "-" selects. Log and printer file
// lie in the session's folder, so a second call on the same session meets what the first one left
// there.
BatchRun RunOn(Session& s, const std::string& text, Repeats repeats, bool check = false) {
  BatchSettings settings;
  settings.file = "-";
  settings.check = check;
  settings.repeats = repeats;
  settings.dataDir = s.dir;
  settings.printerTarget = s.Path("printer.prn");
  return RunBatchWith(s, settings, text);
}

const std::string kAt = "parvelt: (standard input): ";

TEST(Repeats, TheSameBatchTwiceIsRefusedAndPrintsNothing) {
  Session s;
  s.WithReturnAddress();
  ASSERT_EQ(RunOn(s, kFile, Repeats::kRefuse).status, kBatchDone);
  const std::string printed = s.Printed(), log = s.ReadFile("ship.shp");
  // A record opens with a quoted date of 10 characters: indexes 0 to 11 are the date with its
  // quotes, 12 the comma, 13 the next opening quote, so the 8 characters of the time start at 14.
  const std::string time = log.substr(14, 8);
  // A check must refuse just as a real run does, with the same status and the same words.
  for (const bool check : {false, true}) {
    const BatchRun run = RunOn(s, kFile, Repeats::kRefuse, check);
    EXPECT_EQ(run.status, kBatchRefused);
    std::string said = "(standard input):2: logged today at ";
    said += time;
    said += " already: 1 label, Row One\n(standard input):3: logged today at ";
    said += time;
    said += " already: 2 labels, Row Two\n";
    said += kAt;
    said +=
        "2 rows are logged today already: --skip-logged leaves them out and prints the rest, "
        "--allow-repeats prints them again\n";
    said += kAt;
    said += "nothing printed or logged\n";
    EXPECT_EQ(run.err, said);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(s.Printed() == printed);
    EXPECT_EQ(s.ReadFile("ship.shp"), log);
  }
}

TEST(Repeats, SkipLoggedLeavesThemOutAndAllowRepeatsPrintsThemAgain) {
  Session s;
  s.WithReturnAddress();
  ASSERT_EQ(RunOn(s, kFile, Repeats::kRefuse).status, kBatchDone);
  const std::string printed = s.Printed(), log = s.ReadFile("ship.shp");
  const std::string time = log.substr(14, 8);

  BatchRun run = RunOn(s, kFile, Repeats::kSkip, true);
  EXPECT_EQ(run.out, "line 2: 1 label, Row One (logged today at " + time + ", left out)\n" +
                         "line 3: 2 labels, Row Two (logged today at " + time + ", left out)\n" +
                         "0 rows, 0 labels; 2 rows logged today already left out\n");
  run = RunOn(s, kFile, Repeats::kSkip);
  // A batch with every row left out still counts as done, not refused.
  EXPECT_EQ(run.status, kBatchDone);
  EXPECT_EQ(run.err,
            kAt + "0 rows, 0 labels printed and logged (2 rows logged today already left out)\n");
  EXPECT_TRUE(s.Printed() == printed);
  EXPECT_EQ(s.ReadFile("ship.shp"), log);

  run = RunOn(s, kFile, Repeats::kAllow);
  EXPECT_EQ(run.status, kBatchDone) << run.err;
  EXPECT_TRUE(s.Printed() == printed + printed);
  // Only the size is compared, since the new records carry the time of their own run.
  EXPECT_EQ(s.ReadFile("ship.shp").size(), log.size() * 2);
}

// Each record stands for one row: a file with one address twice, logged once, has one repeat.
// A record of another day is no repeat.
TEST(Repeats, EachRecordMatchesOneRowOfToday) {
  Session s;
  s.WithReturnAddress();
  const std::string one =
      "company,address,city,province_state_country,postal_zip,comment\r\n"
      "Row One,1 Main St,Halifax,NS,B3H 1A1,\r\n";
  ASSERT_EQ(RunOn(s, one, Repeats::kRefuse).status, kBatchDone);
  const std::string today = s.ReadFile("ship.shp");
  std::string yesterday = today;
  // Only the date, at indexes 1 to 10, changes: the two records differ in nothing but the day.
  yesterday.replace(1, 10, "12-22-2026");
  s.WriteFile("ship.shp", yesterday + today);
  const BatchRun run =
      RunOn(s, one + "Row One,1 Main St,Halifax,NS,B3H 1A1,\r\n", Repeats::kSkip, true);
  EXPECT_EQ(run.out, "line 2: 1 label, Row One (logged today at " + today.substr(14, 8) +
                         ", left out)\nline 3: 1 label, Row One\n"
                         "1 row, 1 label; 1 row logged today already left out\n");
}

}  // namespace
}  // namespace parvelt::test

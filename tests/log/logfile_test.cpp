#include "log/logfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "labels/printing.h"
#include "shell/channels.h"
#include "shell/errortrap.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

void LogRun(Session& s, const std::string& count, const Lines& to) {
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.ShipToLines = to;
    LogLabelRun(app, count);
  }));
}

const Lines kShipTo{"",        "Northern Supply Ltd.", "45 Harbour Road", "Halifax", "Nova Scotia",
                    "B3H 1A1", "Fragile, this side up"};
const std::string kRecord =
    "\"12-14-1990\",\"09:05:27\",\"2\",\"Northern Supply Ltd.\",\"45 Harbour Road\","
    "\"Halifax\",\"Nova Scotia\",\"B3H 1A1\",\"Fragile, this side up\"\r\n";

TEST(LogLabelRun, FirstRunCreatesTheLogWithOneRecord) {
  Session s("12-14-1990", "09:05:27");
  LogRun(s, "2", kShipTo);
  EXPECT_EQ(s.ReadFile("ship.shp"), kRecord);
  EXPECT_EQ(kRecord.size(), 128U);
  EXPECT_EQ(s.Text(15, 35, 15), " L O G G I N G ");
  EXPECT_EQ(s.CellAt(15, 35), (Cell{' ', 26, 0}));
  EXPECT_EQ(s.app.con.Foreground(), 26);
}

TEST(LogLabelRun, RecordsAreAppendedWithTheirOwnFields) {
  struct Case {
    std::string count;
    Lines to;
    std::string record;
  };
  const Case cases[] = {
      {"07",
       {"", "Smith, Jones & Co.", "1 A St", "X", "Y", "Z", "c"},
       "\"12-23-2026\",\"10:00:00\",\"07\",\"Smith, Jones & Co.\",\"1 A St\",\"X\",\"Y\",\"Z\","
       "\"c\"\r\n"},
      {"1",
       {"", " ", " ", " ", " ", " ", " "},
       "\"12-23-2026\",\"10:00:00\",\"1\",\" \",\" \",\" \",\" \",\" \",\" \"\r\n"},
      {"0",
       {"", "The \"Big\" Shop", "2 B St", "X", "Y", "Z", "say \"hi\""},
       "\"12-23-2026\",\"10:00:00\",\"0\",\"The 'Big' Shop\",\"2 B St\",\"X\",\"Y\",\"Z\","
       "\"say 'hi'\"\r\n"},
  };
  for (const Case& c : cases) {
    Session s;
    s.WriteFile("ship.shp", kRecord);
    LogRun(s, c.count, c.to);
    EXPECT_EQ(s.ReadFile("ship.shp"), kRecord + c.record);
  }
}

TEST(LogLabelRun, SampleRunRecordsTheSampleTexts) {
  Session s;
  Lines to{};
  FillSampleLabel(to);
  LogRun(s, "3", to);
  EXPECT_EQ(s.ReadFile("ship.shp"),
            "\"12-23-2026\",\"10:00:00\",\"3\",\"1234567890123456789012345678901234567890\","
            "\"xxxxxxxxxxxxxx TEST LABEL xxxxxxxxxxxxxx\",\"XXXXXXXXXXXXXXXXXXX\","
            "\"XXXXXXXXXXXXXXXXXXX\",\"1234567890123456789\","
            "\"XXXXXX       Comment Line         XXXXXX\"\r\n");
}

// A Ctrl-Z in the last 128 bytes is overwritten; bytes past the new line stay; an earlier one
// is left alone.
TEST(LogLabelRun, CtrlZNearTheEndIsOverwrittenInPlace) {
  const std::string next =
      "\"12-23-2026\",\"10:00:00\",\"1\",\"A\",\"B\",\"C\",\"D\",\"E\",\"F\"\r\n";
  const std::string junk(100, 'j');
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {kRecord + "\x1A", kRecord + next},
      {kRecord + "\x1A" + junk, kRecord + next + junk.substr(next.size() - 1)},
      {kRecord + "\x1A\x1A", kRecord + next},
      {"\x1A", next},
      {kRecord + "\x1A" + std::string(127, 'j'), kRecord + next + std::string(127 - 52, 'j')},
      {kRecord + "\x1A" + std::string(128, 'j'), kRecord + "\x1A" + std::string(128, 'j') + next},
      {kRecord, kRecord + next},
  };
  for (const Case& c : cases) {
    Session s;
    s.WriteFile("ship.shp", c.before);
    LogRun(s, "1", {"", "A", "B", "C", "D", "E", "F"});
    EXPECT_EQ(s.ReadFile("ship.shp"), c.after) << c.before.size() << " bytes before";
  }
}

// A last line without its line end: what a killed append left of a record is cut off; a whole
// record, or a line the program did not write, is kept and the new record starts a line of its own.
TEST(LogLabelRun, UnfinishedLastLineIsCutOrEnded) {
  const std::string next =
      "\"12-23-2026\",\"10:00:00\",\"1\",\"A\",\"B\",\"C\",\"D\",\"E\",\"F\"\r\n";
  const std::string whole = kRecord.substr(0, kRecord.size() - 2);  // without CR LF
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"cut in the fourth field", kRecord + kRecord.substr(0, 50), kRecord + next},
      {"cut after a closing quote", kRecord + kRecord.substr(0, 36), kRecord + next},
      {"cut inside the last field", kRecord + whole.substr(0, whole.size() - 3), kRecord + next},
      {"the only line, cut", kRecord.substr(0, 20), next},
      {"whole but for CR LF", kRecord + whole, kRecord + whole + "\r\n" + next},
      {"whole but for LF", kRecord + whole + "\r", kRecord + whole + "\r\n" + next},
      {"a line not of the program", kRecord + "notes, 3", kRecord + "notes, 3\r\n" + next},
      {"a lone LF ends the line", kRecord + whole + "\n", kRecord + whole + "\n" + next},
      {"cut record before a Ctrl-Z", kRecord + kRecord.substr(0, 50) + "\x1A", kRecord + next},
      {"a line longer than any record", kRecord + std::string(5000, 'x'),
       kRecord + std::string(5000, 'x') + "\r\n" + next},
      {"a quoted hand-edit longer than any record", kRecord + "\"" + std::string(3000, 'x'),
       kRecord + "\"" + std::string(3000, 'x') + "\r\n" + next},
  };
  for (const Case& c : cases) {
    Session s;
    s.WriteFile("ship.shp", c.before);
    LogRun(s, "1", {"", "A", "B", "C", "D", "E", "F"});
    EXPECT_EQ(s.ReadFile("ship.shp"), c.after) << c.name;
  }
}

TEST(LogLabelRun, WritesToTheExistingLogWhateverTheCaseOfItsName) {
  Session s;
  s.WriteFile("SHIP.SHP", kRecord);
  LogRun(s, "2", kShipTo);
  EXPECT_FALSE(s.Exists("ship.shp"));
  EXPECT_EQ(s.ReadFile("SHIP.SHP").size(), 2 * kRecord.size());
}

// A write that fails half-way (here the file-size limit stops it) puts back what it overwrote.
TEST(LogLabelRun, FailedAppendLeavesTheLogAsItWas) {
  Session s;
  const std::string before = kRecord + "\x1A" + "tail";
  s.WriteFile("ship.shp", before);
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit limit = old;
  limit.rlim_cur = before.size() + 10;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  s.At(0.5).Type("k");
  LogRun(s, "2", kShipTo);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(s.ReadFile("ship.shp"), before);
  EXPECT_EQ(s.Row(1).substr(0, 22), "Error  57  has occured");
}

// A log linked to /dev/null (a station that keeps no log) takes the record without a report.
TEST(LogLabelRun, ALogLinkedToDevNullIsNoFailure) {
  Session s;
  ASSERT_EQ(symlink("/dev/null", s.Path("ship.shp").c_str()), 0);
  LogRun(s, "2", kShipTo);
  EXPECT_EQ(s.Row(1).find("Error"), std::string::npos) << s.Row(1);
  EXPECT_EQ(s.Text(15, 35, 15), " L O G G I N G ");
}

// A log linked into a share that is not mounted: the run cannot be logged, and the operator must
// see it even under the tag start-up leaves, which skips a file not found without a word.
TEST(LogLabelRun, ALogInAMissingFolderIsReportedUntilAKey) {
  Session s;
  ASSERT_EQ(symlink("unmounted/ship.shp", s.Path("ship.shp").c_str()), 0);
  s.At(0.5).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  75  has occured"); });
  s.At(0.5).Type("k");
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.ErrorContext = kFromDataTag;
    app.ResumePoint = 1;
    app.ShipToLines = kShipTo;
    LogLabelRun(app, "2");
  }));
  EXPECT_FALSE(s.Exists("unmounted"));
}

}  // namespace
}  // namespace parvelt::test

#include "files/log_appender.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/rig.h"

namespace parvelt::test {
namespace {

// Nothing else holds the files' locks here, so no wait ever reads it.
FakeClock gClock;

// A made-up record rule: the appender must act on the rule it is given, knowing none of its own.
bool TornWhenItBeginsWithT(std::string_view lastLine) { return lastLine.front() == 'T'; }

// The file after one record "R" is appended to it.
std::string AfterAppend(const Session& s, const std::string& before) {
  s.WriteFile("log.txt", before);
  std::unique_ptr<LogAppender> appender;
  EXPECT_EQ(LogAppender::Open(s.dir, "log.txt", TornWhenItBeginsWithT, gClock, appender), 0);
  if (!appender) return "not opened";
  EXPECT_EQ(appender->Write("R\r\n"), 0);
  EXPECT_EQ(appender->Close(), 0);
  return s.ReadFile("log.txt");
}

TEST(LogAppender, TheCallersRuleDecidesWhatIsCutOff) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"empty file", "", "R\r\n"},
      {"ended line", "a\r\n", "a\r\nR\r\n"},
      {"torn only line", "Torn", "R\r\n"},
      {"torn last line", "a\r\nTorn, half", "a\r\nR\r\n"},
      {"kept line gets CR LF", "a\r\nkeep", "a\r\nkeep\r\nR\r\n"},
      {"kept line ending in CR gets LF", "keep\r", "keep\r\nR\r\n"},
      {"a line ended by LF is never judged", "Torn\n", "Torn\nR\r\n"},
      {"Ctrl-Z at the end is written over", "a\r\n\x1A", "a\r\nR\r\n"},
      {"torn line before a Ctrl-Z", "a\r\nTorn\x1A", "a\r\nR\r\n"},
  };
  for (const Case& c : cases) {
    Session s;
    EXPECT_EQ(AfterAppend(s, c.before), c.after) << c.name;
  }
}

std::string gSeen;

TEST(LogAppender, TheRuleSeesTheWholeLastLineWithoutItsLineEnd) {
  Session s;
  gSeen.clear();
  s.WriteFile("log.txt", "first\r\n\"b\",\"c");
  std::unique_ptr<LogAppender> appender;
  const TornRecordRule remember = [](std::string_view line) {
    gSeen = line;
    return false;
  };
  ASSERT_EQ(LogAppender::Open(s.dir, "LOG.TXT", remember, gClock, appender), 0);
  EXPECT_EQ(gSeen, "\"b\",\"c");
}

TEST(LogAppender, TheLineEndIsAddedOnceAndRecordsFollowEachOther) {
  Session s;
  s.WriteFile("log.txt", "keep");
  std::unique_ptr<LogAppender> appender;
  ASSERT_EQ(LogAppender::Open(s.dir, "log.txt", TornWhenItBeginsWithT, gClock, appender), 0);
  ASSERT_EQ(appender->Write("R1\r\n"), 0);
  EXPECT_EQ(s.ReadFile("log.txt"), "keep\r\nR1\r\n");  // on the disk before the close
  ASSERT_EQ(appender->Write("R2\r\n"), 0);
  ASSERT_EQ(appender->Close(), 0);
  EXPECT_EQ(s.ReadFile("log.txt"), "keep\r\nR1\r\nR2\r\n");
  EXPECT_EQ(appender->Close(), 0);  // a second close does nothing
  EXPECT_EQ(appender->Write("R3\r\n"), 52);
}

// The log is made when it is not there, so a missing name is a missing folder: an access error the
// trap always shows, never the file-not-found that it skips under some tags (a record would be lost
// without a word), nor 76, whose text speaks of the printer.
TEST(LogAppender, MissingFolderIsAnAccessError) {
  Session s;
  std::unique_ptr<LogAppender> appender;
  EXPECT_EQ(LogAppender::Open(s.Path("gone"), "ship.shp", TornWhenItBeginsWithT, gClock, appender),
            75);
  s.WriteFile("notdir", "x");
  EXPECT_EQ(
      LogAppender::Open(s.Path("notdir"), "ship.shp", TornWhenItBeginsWithT, gClock, appender), 75);
}

}  // namespace
}  // namespace parvelt::test

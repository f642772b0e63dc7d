// A log that cannot be read to its end (a bad block: EIO from the 64 KiB block boundary on) is
// reported by every reader, never taken as a shorter log; a field too long to keep whole is not
// cut without a word.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "files/text_reader.h"
#include "log/csvexport.h"
#include "log/log_fixtures.h"
#include "log/printout.h"
#include "log/viewer.h"
#include "support/rig.h"
#include "support/syscall_faults.h"

namespace parvelt::test {
namespace {

constexpr int kRecords = 2000;

// A log of 2000 records whose reads fail from the second block on.
class BadBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    s.WriteFile("ship.shp", NumberedLog(kRecords));
    ASSERT_TRUE(FailReadsFrom(s.Path("ship.shp"), 64 * 1024));
  }
  void TearDown() override { StopFailingReads(); }
  Session s;
};

size_t Lines(const std::string& text) {
  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  return lines;
}

TEST_F(BadBlock, CsvExportSaysSoAndEndsWithStatusOne) {
  std::ostringstream out, err;
  EXPECT_EQ(WriteLogCsv(s.Path("ship.shp"), out, err), 1);
  EXPECT_NE(err.str().find("input/output error"), std::string::npos) << err.str();
  const size_t rows = Lines(out.str()) - 1;
  EXPECT_GT(rows, 0U);
  EXPECT_LT(rows, static_cast<size_t>(kRecords));
  EXPECT_EQ(out.str().back(), '\n');  // only whole rows
}

TEST_F(BadBlock, ViewerReportsTheErrorWhileCounting) {
  s.At(0.5).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  57  has occured"); });
  s.At(0.5).Type("k");
  s.At(1).Check([&] { EXPECT_EQ(s.Text(22, 22, 24), "Total Number of Records "); });
  s.At(1).Type("q");
  EXPECT_TRUE(s.RunRoutine(ViewLog));
}

TEST_F(BadBlock, PrintoutReportsTheErrorAndStops) {
  bool reported = false;
  s.terminal.onLook = [&] {
    if (s.Row(1).substr(0, 22) == "Error  57  has occured") reported = true;
  };
  s.At(0.5).Type("k");
  EXPECT_TRUE(s.RunRoutine(PrintLog, 5));
  EXPECT_TRUE(reported);
  const std::string printed = s.Printed();
  EXPECT_EQ(printed.find("Number " + std::to_string(kRecords) + " "), std::string::npos);
}

TEST(LogCsv, AFieldLongerThanTheReaderKeepsIsNotCutWithoutAWord) {
  Session s;
  const std::vector<std::string> whole = NumberedFields(1);
  std::vector<std::string> longer = NumberedFields(2);
  longer[8] = std::string(kMaxItem + 10, 'x');
  s.WriteFile("ship.shp", LogLine(whole) + LogLine(longer) + LogLine(NumberedFields(3)));
  std::ostringstream out, err;
  EXPECT_EQ(WriteLogCsv(s.Path("ship.shp"), out, err), 1);
  EXPECT_NE(err.str().find("record 2 has a field longer than 65536 bytes"), std::string::npos)
      << err.str();
  EXPECT_EQ(Lines(out.str()), 2U);  // the header and record 1
}

}  // namespace
}  // namespace parvelt::test

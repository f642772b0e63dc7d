// The log as the desk's memory through the real program in tmux: an address recalled at the
// Ship-To screen with F2 and printed and logged as the same address typed, then found in the
// viewer and its labels printed again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_fixtures.h"
#include "support/tmux.h"

namespace parvelt::test {
namespace {

std::vector<std::string> Fields(const std::string& date, const std::vector<std::string>& six) {
  std::vector<std::string> fields = {date, "09:00:00", "1"};
  fields.insert(fields.end(), six.begin(), six.end());
  return fields;
}

// Y at the picture, two labels, and back at the menu once they are printed and logged.
void ConfirmTwoLabels(TmuxProgram& tmux) {
  EXPECT_TRUE(tmux.WaitForText("Is This Label Right (Y/N)?")) << tmux.Screen();
  tmux.Keys({"y"});
  EXPECT_TRUE(tmux.WaitForText("How Many Labels? ")) << tmux.Screen();
  tmux.Type("2");
  tmux.Keys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
}

// The log's records without their dates and times, one a line.
std::vector<std::string> WithoutTimes(const std::string& log) {
  std::vector<std::string> out;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find("\r\n", at);
    out.push_back(log.substr(at + 24, end - at - 24));
    at = end + 2;
  }
  return out;
}

class RecallEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  TmuxProgram tmux;
};

const std::vector<std::string> kNorthern = {"Northern Supply Ltd.", "45 Harbour Road", "Halifax",
                                            "Nova Scotia",          "B3H 1A1",         "Fragile"};
const std::vector<std::string> kNorthRoad = {"Northern Supply Ltd.", "9 North Road", "Halifax",
                                             "Nova Scotia",          "B3H 1A1",      "Fragile"};
const std::vector<std::string> kOldOnly = {"Old Mill Co", "1 Mill Lane", "Truro",
                                           "NS",          "B2N 1A1",     "Side door"};

// Recalled: the archive's address is offered; two that differ in the street are two rows; the
// second is taken, its comment corrected, two labels printed. The printer's bytes of the run.
std::string RecallAndCorrect(TmuxProgram& tmux) {
  tmux.Keys({"l"});
  EXPECT_TRUE(tmux.WaitForText("Enter Company Name  : ")) << tmux.Screen();
  tmux.Keys({"F2"});
  EXPECT_TRUE(tmux.WaitForText(" Earlier Addresses ")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Old Mill Co"), std::string::npos) << tmux.Screen();
  EXPECT_NE(tmux.Row(9).find("Northern Supply Ltd."), std::string::npos) << tmux.Screen();
  EXPECT_NE(tmux.Row(10).find("Northern Supply Ltd."), std::string::npos) << tmux.Screen();
  tmux.Type("nor");
  EXPECT_TRUE(tmux.WaitForText("1 of 2")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Old Mill Co"), std::string::npos) << tmux.Screen();
  tmux.Keys({"Down", "Enter"});
  EXPECT_TRUE(tmux.WaitForText("Is This Label Right (Y/N)?")) << tmux.Screen();
  EXPECT_EQ(tmux.Row(12), "                    45 Harbour Road");
  tmux.Keys({"n"});
  EXPECT_TRUE(tmux.WaitForText("Enter Item number to change...")) << tmux.Screen();
  tmux.Keys({"6"});
  EXPECT_TRUE(tmux.WaitForText("Special Instructions / Comments :")) << tmux.Screen();
  tmux.Type("Fragile, this side up");
  tmux.Keys({"Enter"});
  ConfirmTwoLabels(tmux);
  return tmux.dir().Read("printer.prn");
}

// The same address typed, two labels.
void TypeTheSame(TmuxProgram& tmux) {
  tmux.Keys({"l"});
  EXPECT_TRUE(tmux.WaitForText("Enter Company Name  : ")) << tmux.Screen();
  std::vector<std::string> corrected = kNorthern;
  corrected[5] = "Fragile, this side up";
  for (const std::string& line : corrected) {
    tmux.Type(line);
    tmux.Keys({"Enter"});
  }
  ConfirmTwoLabels(tmux);
}

// Waits until the printer file has grown to size bytes.
bool PrintedUpTo(const TmuxProgram& tmux, size_t size) {
  return tmux.WaitFor([&] { return tmux.dir().Read("printer.prn").size() == size; });
}

// Found in the viewer from the first record, forward and then backward round the end, and its
// labels printed again: all, then the second. run is the bytes of the first run's two labels.
void FindAndReprint(TmuxProgram& tmux, const std::string& run) {
  tmux.Keys({"C-a"});
  EXPECT_TRUE(tmux.WaitForText("ill Log")) << tmux.Screen();
  tmux.Keys({"v"});
  EXPECT_TRUE(tmux.WaitForText("Total Number of Records  4")) << tmux.Screen();
  tmux.Type("/this side");
  tmux.Keys({"Enter"});
  EXPECT_TRUE(tmux.WaitForText("Label now Displayed    3")) << tmux.Screen();
  tmux.Type("?");
  tmux.Keys({"Enter"});
  EXPECT_TRUE(tmux.WaitForText("Went on from the last record.")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Label now Displayed    4"), std::string::npos) << tmux.Screen();
  tmux.Keys({"r"});
  EXPECT_TRUE(tmux.WaitForText("Print again: Enter for all 2 or a label number:")) << tmux.Screen();
  tmux.Keys({"Enter"});
  EXPECT_TRUE(PrintedUpTo(tmux, 3 * run.size())) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitForText("Label now Displayed    4")) << tmux.Screen();
  tmux.Keys({"r"});
  EXPECT_TRUE(tmux.WaitForText("Print again:")) << tmux.Screen();
  tmux.Type("2");
  tmux.Keys({"Enter"});
  const size_t half = run.size() / 2;
  EXPECT_TRUE(PrintedUpTo(tmux, 3 * run.size() + half)) << tmux.Screen();
  const std::string all = tmux.dir().Read("printer.prn");
  EXPECT_EQ(all.substr(2 * run.size(), run.size()), run);
  EXPECT_EQ(all.substr(3 * run.size()), run.substr(half));
  EXPECT_TRUE(tmux.WaitForText("Label now Displayed    4")) << tmux.Screen();
  tmux.Keys({"q"});
  EXPECT_TRUE(tmux.WaitForText("ill Log")) << tmux.Screen();
  tmux.Keys({"q"});
  EXPECT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
}

TEST_F(RecallEndToEnd, RecalledRunPrintsAndLogsAsTypedThenIsFoundAndReprinted) {
  ASSERT_TRUE(tmux.Start());
  tmux.dir().Write("ship.shp", LogLine(Fields("12-01-2026", kNorthern)) +
                                   LogLine(Fields("12-02-2026", kNorthRoad)));
  tmux.dir().Write("11-30-26.shp", LogLine(Fields("11-30-2026", kOldOnly)));
  ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  const std::string recalled = RecallAndCorrect(tmux);
  ASSERT_FALSE(HasFailure());
  TypeTheSame(tmux);
  ASSERT_FALSE(HasFailure());
  const std::string both = tmux.dir().Read("printer.prn");
  ASSERT_EQ(both.size(), 2 * recalled.size());
  EXPECT_EQ(both.substr(recalled.size()), recalled);
  EXPECT_NE(recalled.find(" TO:  Northern Supply Ltd.\r\n      45 Harbour Road\r\n"),
            std::string::npos);
  const std::string log = tmux.dir().Read("ship.shp");
  const std::vector<std::string> records = WithoutTimes(log);
  ASSERT_EQ(records.size(), 4U) << log;
  EXPECT_EQ(records[2], records[3]);
  EXPECT_EQ(records[2],
            "\"2\",\"Northern Supply Ltd.\",\"45 Harbour Road\",\"Halifax\",\"Nova Scotia\","
            "\"B3H 1A1\",\"Fragile, this side up\"");
  FindAndReprint(tmux, recalled);
  EXPECT_EQ(tmux.dir().Read("ship.shp"), log);
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Screen();
}

}  // namespace
}  // namespace parvelt::test

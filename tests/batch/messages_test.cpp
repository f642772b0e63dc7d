// Messages about a file from outside: what it holds is shown, never obeyed, and cut short; a
// header of one name repeated costs what a header of as many names does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_run.h"
#include "batch/shown.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

TEST(Shown, ControlBytesAndNonUtf8AreWrittenOutAndLongValuesCut) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"1\x1b]52;c;aGk=\a", "1\\x1b]52;c;aGk=\\x07"},
      {"END\x1b[31m", "END\\x1b[31m"},
      {"a\xffz", "a\\xffz"},
      {"\xC2\x9B"
       "2J",
       R"(\xc2\x9b2J)"},  // a C1 CSI in UTF-8
      {"\x7f\r\n", R"(\x7f\x0d\x0a)"},
      {std::string(60, 'a'), std::string(60, 'a')},
      {std::string(10 << 20, 'a'), std::string(60, 'a') + "... (10485760 bytes)"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(Shown(text), shown);
}

// A labels field, an unknown column, END with an escape after it and the file's own name:
// standard error holds no control byte but the line ends, and the values as text.
TEST(Shown, BatchMessagesHoldNoControlBytes) {
  Session s;
  s.WithReturnAddress();
  const std::string name = "orders\x1b[2J.csv";
  s.WriteFile(name,
              "company,address,city,province_state_country,postal_zip,comment,labels\r\n"
              "a,b,c,d,e,f,\"1\x1b]52;c;aGk=\a\"\r\n"
              "\"END\x1b[31m\",b,c,d,e,f,1\r\n");
  s.WriteFile("second.csv", "company,\x1b]0;owned\a,address\r\n");
  for (const std::string& file : {name, std::string("second.csv")}) {
    BatchSettings settings;
    settings.file = s.Path(file);
    settings.dataDir = s.dir;
    settings.printerTarget = s.Path("printer.prn");
    std::istringstream in;
    std::ostringstream out, err;
    BatchStreams streams(in, out, err, false);
    EXPECT_EQ(RunLabelBatch(settings, s.clock, streams, NoSignal), kBatchRefused);
    const std::string said = err.str();
    EXPECT_EQ(
        std::count_if(said.begin(), said.end(),
                      [](char ch) { return (ch >= 0 && ch < 0x20 && ch != '\n') || ch == 0x7f; }),
        0)
        << said;
    if (file == name) {
      EXPECT_NE(said.find("orders\\x1b[2J.csv:2: labels: \"1\\x1b]52;c;aGk=\\x07\" is not one or "
                          "two digits"),
                std::string::npos)
          << said;
      EXPECT_NE(said.find("\"END\\x1b[31m\": END gives up"), std::string::npos) << said;
    } else {
      EXPECT_NE(said.find("unknown column \"\\x1b]0;owned\\x07\""), std::string::npos) << said;
    }
  }
}

double SecondsToCheck(const std::string& text) {
  double best = 1e9;
  for (int i = 0; i < 7; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const LabelFile file = CheckLabelFile("f.csv", text);
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_FALSE(file.problems.empty());
  }
  return best;
}

// 6,000 copies of one name (48 KB, the size that took 25 s and 18 million messages) against
// 6,000 names all different: one message for the name, and about the same time.
TEST(HeaderNames, ARepeatedNameIsOneMessageInLinearTime) {
  std::string repeated, distinct;
  for (int i = 0; i < 6000; ++i) {
    repeated += (i ? "," : "") + std::string("company");
    distinct += (i ? ",c" : "c") + std::to_string(100000 + i);
  }
  const LabelFile file = CheckLabelFile("f.csv", repeated + "\r\n");
  ASSERT_FALSE(file.problems.empty());
  EXPECT_EQ(file.problems[0], "f.csv:1: column \"company\" given 6000 times");
  EXPECT_EQ(file.problems.size(), 6U);  // and the five columns missing
  const double ratio = SecondsToCheck(repeated + "\r\n") / SecondsToCheck(distinct + "\r\n");
  EXPECT_LT(ratio, 4.0) << "a repeated name against distinct names";
}

}  // namespace
}  // namespace parvelt::test

// A batch and two stations typing label runs in one folder at the same time: the batch's records
// and the stations' all reach the log, each once and whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "files/text_reader.h"
#include "log/record.h"
#include "support/process.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

constexpr int kBatchRows = 200;
constexpr int kStations = 2;
constexpr int kRunsEach = 40;

std::string StationCompany(int p, int i) {
  return "Station " + std::to_string(p) + " run " + std::to_string(i);
}
std::string BatchCompany(int i) { return "Batch row " + std::to_string(i); }

// One station: waits until the batch has logged its first row, then types its label runs through
// the screens into the shared folder. The exit status is 0 when the program quit normally.
int TypeRuns(const std::string& dir, int p) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct stat st {};
  while (stat((dir + "/ship.shp").c_str(), &st) != 0 || st.st_size == 0) {
    if (std::chrono::steady_clock::now() > give_up) return 20;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Session s;
  s.app.dataDir = dir;
  s.At(0);
  for (int i = 0; i < kRunsEach; ++i) {
    s.Type("L").Type(StationCompany(p, i) + "\r");
    s.Type("1 Quay\rDigby\rNS\rB0V 1A0\rx\r").Type("Y").Type("1\r");
  }
  s.Type("q");
  return s.Run() == 0 ? 0 : 21;
}

TEST(BatchStations, TwoStationsTypingWhileABatchRunsLoseNoRecord) {
  TempDir dir;
  dir.Write("from.shp", "\"Return Co\",\"1 Dock Road\",\"Truro\",\"NS\",\"B2N 1A1\",\"\"\r\n");
  std::string file = "company,address,city,province_state_country,postal_zip,comment\r\n";
  for (int i = 0; i < kBatchRows; ++i) file += BatchCompany(i) + ",2 Main St,Halifax,NS,B3H,\r\n";
  dir.Write("labels.csv", file);

  // The stations are forked before any thread of the test exists; they wait for the batch.
  std::vector<pid_t> stations;
  for (int p = 0; p < kStations; ++p) {
    const pid_t pid = fork();
    if (pid == 0) _exit(TypeRuns(dir.path(), p));
    stations.push_back(pid);
  }
  ProcessSetup setup;
  setup.cwd = dir.path();
  setup.args = {PARVELT_BINARY, "--labels", "labels.csv"};
  setup.env = {{"PARVELT_PRINTER", dir.Path("batch.prn")}};
  setup.timeoutMs = 100'000;
  const ProcessResult batch = RunProcess(setup);
  for (pid_t pid : stations) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a station failed: " << status;
  }
  EXPECT_EQ(batch.status, 0) << batch.err;

  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(dir.path(), "ship.shp", reader), kOk);
  std::map<std::string, int> seen;
  int total = 0;
  LogRecord record;
  std::string rebuilt;
  while (!reader->AtEnd()) {
    int got = 0;
    ASSERT_EQ(ReadRecord(*reader, SlotsOf(record), got), kOk) << "after record " << total;
    ++seen[record.shipTo[0]];
    rebuilt += RecordText(record);
    ++total;
  }
  EXPECT_TRUE(rebuilt == dir.Read("ship.shp")) << "the log holds more than whole records";
  EXPECT_EQ(total, kBatchRows + kStations * kRunsEach);
  std::string notOnce;
  for (int i = 0; i < kBatchRows; ++i) {
    if (seen[BatchCompany(i)] != 1) notOnce += " " + BatchCompany(i);
  }
  for (int p = 0; p < kStations; ++p) {
    for (int i = 0; i < kRunsEach; ++i) {
      if (seen[StationCompany(p, i)] != 1) notOnce += " " + StationCompany(p, i);
    }
  }
  EXPECT_EQ(notOnce, "") << "records not found exactly once";
}

}  // namespace
}  // namespace parvelt::test

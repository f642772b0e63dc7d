// The log survives a writer that dies at any moment. A child process makes label runs one after
// another (printing to a file, then the log append) in a shared folder and reports each finished
// run on a pipe; the test kills it with SIGKILL after a random delay, checks the log, and starts
// the next writer where the log ends. Every line must be a whole record, and the only record that
// may be missing is the one of the run that was going on when the writer died; of that one the log
// may hold a start without a line end, until the next append cuts it off.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "labels/printing.h"
#include "log/logfile.h"
#include "support/process.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

constexpr int kRounds = 200;

// Run n's company: its number, and a length that changes from run to run.
std::string Company(int n) { return "Run " + std::to_string(n) + std::string(n % 29, '.'); }

// The writer child works on its copy of the parent's session (which the parent removes at the
// end), as a child killed at once would leave a folder of its own behind.
[[noreturn]] void Writer(Session& s, int first, int report) {
  for (int n = first;; ++n) {
    s.RunRoutine([&](App& app) {
      app.ShipToLines = {"",
                         Company(n),
                         "45 Harbour Road",
                         "Halifax",
                         "Nova Scotia",
                         "B3H 1A1",
                         std::string(n % 43, 'c')};
      PrintLabels(app, "1");
      LogLabelRun(app, "1");
    });
    if (write(report, &n, sizeof n) != sizeof n) _exit(1);
  }
}

// The run numbers of the log's records, after checking that every line is a whole record. What
// follows the last line end goes to torn: a write is copied into the file a page at a time, so a
// writer killed in the middle of its append can leave the start of its record there (the next
// append cuts it off, which the next round's check sees).
std::vector<int> LoggedRuns(const std::string& log, std::string& fault, std::string& torn) {
  std::vector<int> runs;
  size_t at = 0;
  while (at < log.size()) {
    const size_t end = log.find("\r\n", at);
    if (end == std::string::npos) {
      torn = log.substr(at);
      return runs;
    }
    const std::string line = log.substr(at, end - at);
    size_t fields = 1;
    for (size_t p = line.find("\",\""); p != std::string::npos; p = line.find("\",\"", p + 3))
      ++fields;
    const size_t company = line.find("\"Run ");
    if (fields != 9 || line.size() < 2 || line.front() != '"' || line.back() != '"' ||
        company == std::string::npos) {
      fault = "not a whole record: " + line;
      return runs;
    }
    const int n = std::stoi(line.substr(company + 5));
    if (line.compare(company + 1, Company(n).size() + 1, Company(n) + "\"") != 0) {
      fault = "a damaged company field: " + line;
      return runs;
    }
    runs.push_back(n);
    at = end + 2;
  }
  return runs;
}

// Starts a writer at run first, lets it report runs runs, kills it delayUs later, and returns the
// last run it reported.
int KillWriterAfter(Session& s, int first, int runs, int delayUs) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    close(fds[0]);
    Writer(s, first, fds[1]);
  }
  close(fds[1]);
  int last = first - 1, n = 0;
  for (int i = 0; i < runs && read(fds[0], &n, sizeof n) == sizeof n; ++i) last = n;
  usleep(static_cast<useconds_t>(delayUs));
  kill(pid, SIGKILL);
  ReapGroup(pid);
  while (read(fds[0], &n, sizeof n) == sizeof n) last = n;
  close(fds[0]);
  return last;
}

// How long one label run takes here, in microseconds (sanitizer builds are much slower).
int LabelRunUs(Session& s) {
  const auto start = std::chrono::steady_clock::now();
  KillWriterAfter(s, 1, 20, 0);
  const auto took = std::chrono::steady_clock::now() - start;
  std::filesystem::remove(s.Path("ship.shp"));
  return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count() / 20);
}

TEST(Crash, KilledWritersLoseAtMostTheRecordBeingWritten) {
  Session s;
  std::mt19937 random(20261223);
  // The writer is killed after zero to two runs it reported, at any moment of the next three.
  std::uniform_int_distribution<int> reportedRuns(0, 2);
  std::uniform_int_distribution<int> delay(0, 3 * LabelRunUs(s));
  int logged = 0, landedAfterReport = 0, tornTails = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int wait = reportedRuns(random);
    const int reported = KillWriterAfter(s, logged + 1, wait, delay(random));
    std::string fault, torn;
    const std::vector<int> runs = LoggedRuns(s.ReadFile("ship.shp"), fault, torn);
    ASSERT_EQ(fault, "") << "round " << round;
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], static_cast<int>(i) + 1);
    const int count = static_cast<int>(runs.size());
    if (!torn.empty()) {
      // Only the record of the run the writer died in, and only its start.
      ASSERT_EQ(count, reported) << "round " << round << ": " << torn;
      ASSERT_LT(torn.size(), 200U) << "round " << round;
      const std::string record = "\"Run " + std::to_string(reported + 1);
      const size_t company = torn.find("\"Run ");
      ASSERT_EQ(torn.front(), '"') << "round " << round << ": " << torn;
      if (company != std::string::npos && torn.size() >= company + record.size()) {
        ASSERT_EQ(torn.compare(company, record.size(), record), 0) << "round " << round;
      }
      ++tornTails;
    }
    // The run being made when the writer died may or may not have reached the log.
    ASSERT_TRUE(count == reported || count == reported + 1)
        << "round " << round << ": " << count << " records, " << reported << " reported";
    landedAfterReport += count == reported + 1;
    logged = count;
  }
  // The test is worth its time only when the writers made a few hundred runs between them.
  EXPECT_GT(logged, 300);
  RecordProperty("label_runs", logged);
  RecordProperty("killed_between_append_and_report", landedAfterReport);
  RecordProperty("killed_in_the_middle_of_an_append", tornTails);
}

}  // namespace
}  // namespace parvelt::test

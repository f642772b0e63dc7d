// Times one LogLabelRun on an empty log and on a 200 MB log. The append reads only the last 128
// bytes and writes one record, so the two should cost about the same (goal: ratio below 1.5).
// Usage: log_append [folder] [megabytes] [runs]; the folder defaults to a fresh one in /tmp and
// is removed afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "log/logfile.h"
#include "shell/app.h"
#include "terminal/terminal.h"

namespace {

using parvelt::App;

// A terminal with no keys: the append never waits for one unless it fails.
class SilentTerminal : public parvelt::Terminal {
 public:
  void Show(const parvelt::Screen&) override {}
  void Bell() override {}
  std::vector<parvelt::Key> Wait(int64_t deadlineMs) override {
    if (deadlineMs < 0) {
      std::fprintf(stderr, "log_append: the append failed and waits for a key\n");
      std::exit(2);
    }
    return {};
  }
};

const std::string kRecord =
    "\"12-14-1990\",\"09:05:27\",\"2\",\"Northern Supply Ltd.\",\"45 Harbour Road\","
    "\"Halifax\",\"Nova Scotia\",\"B3H 1A1\",\"Fragile, this side up\"\r\n";

// Fills the log with whole records up to about the given size and flushes it to the disk.
off_t MakeLog(const std::string& path, long long bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string block;
  while (block.size() < (1 << 20)) block += kRecord;
  long long written = 0;
  while (written < bytes) {
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) std::exit(3);
    written += static_cast<long long>(block.size());
  }
  fsync(fd);
  close(fd);
  return static_cast<off_t>(written);
}

// One log and the program that appends to it.
struct Bench {
  Bench(parvelt::Clock& clock, parvelt::Terminal& terminal, const std::string& dir)
      : app(clock, terminal, dir, dir + "/printer.prn"), log(dir + "/" + parvelt::kLogName) {
    app.errorTrapArmed = true;
    app.ShipToLines = {
        "",        "Northern Supply Ltd.", "45 Harbour Road", "Halifax", "Nova Scotia",
        "B3H 1A1", "Fragile, this side up"};
  }
  // Microseconds of one LogLabelRun, the log put back to its size first.
  double TimeOne(off_t size) {
    if (truncate(log.c_str(), size) != 0) std::exit(4);
    const auto start = std::chrono::steady_clock::now();
    parvelt::LogLabelRun(app, "2");
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
  }
  App app;
  std::string log;
  std::vector<double> us;
};

double Median(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return us[us.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "";
  const long long megabytes = argc > 2 ? std::atoll(argv[2]) : 200;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 50;
  const bool ownDir = dir.empty();
  if (ownDir) {
    std::string pattern = "/tmp/parvelt-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 3;
    dir = pattern;
  }
  parvelt::FakeClock clock;
  SilentTerminal terminal;
  const std::string emptyDir = dir + "/empty", bigDir = dir + "/big";
  std::filesystem::create_directories(emptyDir);
  std::filesystem::create_directories(bigDir);
  Bench emptyLog(clock, terminal, emptyDir), bigLog(clock, terminal, bigDir);
  MakeLog(emptyLog.log, 0);
  const off_t size = MakeLog(bigLog.log, megabytes << 20);
  // The runs alternate between the logs, so that whatever else the machine is doing falls on
  // both alike; the first of each is not counted.
  for (int i = 0; i <= runs; ++i) {
    const double e = emptyLog.TimeOne(0), b = bigLog.TimeOne(size);
    if (i > 0) emptyLog.us.push_back(e), bigLog.us.push_back(b);
  }
  std::filesystem::remove_all(ownDir ? dir : emptyDir);
  std::filesystem::remove_all(bigDir);
  const double empty = Median(emptyLog.us), big = Median(bigLog.us);

  const double ratio = big / empty;
  std::printf(
      "LogLabelRun, median of %d runs: empty log %.1f us, %lld MB log %.1f us, ratio %.2f"
      " (goal < 1.5)\n",
      runs, empty, megabytes, big, ratio);
  return ratio < 1.5 ? 0 : 1;
}

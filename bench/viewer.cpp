// Times the log viewer and the log printout on a log in a folder given on the command line.
//
//   viewer view DIR   counting pass and first record, then forward to the last record, then one
//                     B step there (a read from the start up to the record before), then Q;
//                     then the file reader alone over the whole log, for comparison
//   viewer count DIR  the counting pass and first record only, then Q
//   viewer print DIR  PrintLog to the file DIR/printout.prn, and the main thread's processor time
//
// Prints one line per phase, "phase seconds", and the peak resident set as "peak_kb N". The
// program runs on a fake clock and a terminal that hands over a scripted key whenever the program
// waits for one, so the figures are the program's own work.
#include "log/viewer.h"

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "files/text_reader.h"
#include "log/logfile.h"
#include "log/printout.h"
#include "log/record.h"
#include "menu/menu.h"
#include "shell/app.h"
#include "terminal/terminal.h"

namespace {

using parvelt::Key;
using SteadyClock = std::chrono::steady_clock;

// Hands over one key each time the program blocks for one, noting when it did for the waits
// asked for (a note per wait would itself grow with the log).
class KeyFeeder : public parvelt::Terminal {
 public:
  void Show(const parvelt::Screen&) override {}
  void Bell() override {}
  std::vector<Key> Wait(int64_t deadlineMs) override {
    if (deadlineMs >= 0) return {};
    ++count;
    if (count == 1 || noted.contains(count)) noted[count] = SteadyClock::now();
    return {next(count)};
  }
  std::function<Key(size_t)> next;  // the key for the n-th wait (1-based)
  size_t count = 0;
  std::map<size_t, SteadyClock::time_point> noted;  // wait number -> when it began
};

double Seconds(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The number of records, as the viewer shows it on row 22.
long TotalShown(parvelt::App& app) {
  std::string digits;
  for (int col = 47; col <= 80; ++col) {
    const char ch = static_cast<char>(app.con.screen().At(22, col).ch);
    if (ch < '0' || ch > '9') break;
    digits += ch;
  }
  return digits.empty() ? 0 : std::stol(digits);
}

// The file reader alone, without the program's steps around each read: where the counting pass's
// time goes.
double ReaderAlone(const std::string& dir) {
  const SteadyClock::time_point start = SteadyClock::now();
  std::unique_ptr<parvelt::TextReader> reader;
  if (parvelt::TextReader::Open(dir, parvelt::kLogName, reader) != parvelt::kOk) return -1;
  std::string item;
  while (!reader->AtEnd()) {
    for (int field = 0; field < parvelt::kRecordItems; ++field) {
      if (reader->ReadItem(item) != parvelt::kOk) return -1;
    }
  }
  return Seconds(start, SteadyClock::now());
}

int View(parvelt::App& app, KeyFeeder& keys) {
  long total = 0;
  // Wait 1 is at record 1; waits 2..total move forward; wait total+1 is B; then Q.
  keys.next = [&](size_t n) -> Key {
    if (n == 1) {
      total = TotalShown(app);
      keys.noted[static_cast<size_t>(total)] = {};
      keys.noted[static_cast<size_t>(total) + 1] = {};
    }
    if (n < static_cast<size_t>(total)) return parvelt::CharKey('x');
    if (n == static_cast<size_t>(total)) return parvelt::CharKey('B');
    return parvelt::CharKey('Q');
  };
  const SteadyClock::time_point start = SteadyClock::now();
  parvelt::ViewLog(app);
  const SteadyClock::time_point end = SteadyClock::now();
  if (total < 2 || keys.count < static_cast<size_t>(total) + 1) {
    std::fprintf(stderr, "the log needs at least two records\n");
    return 1;
  }
  const size_t atLast = static_cast<size_t>(total);  // the wait at the last record
  std::printf("records %ld\n", total);
  std::printf("count_and_first %.3f\n", Seconds(start, keys.noted[1]));
  std::printf("forward_to_last %.3f\n", Seconds(keys.noted[1], keys.noted[atLast]));
  std::printf("back_at_last %.6f\n", Seconds(keys.noted[atLast], keys.noted[atLast + 1]));
  std::printf("total %.3f\n", Seconds(start, end));
  std::printf("reader_alone %.3f\n", ReaderAlone(app.dataDir));
  return 0;
}

int Count(parvelt::App& app, KeyFeeder& keys) {
  long total = 0;
  keys.next = [&](size_t) {
    total = TotalShown(app);
    return parvelt::CharKey('Q');
  };
  const SteadyClock::time_point start = SteadyClock::now();
  parvelt::ViewLog(app);
  std::printf("records %ld\n", total);
  std::printf("count_and_first %.4f\n", Seconds(start, keys.noted[1]));
  return 0;
}

// The processor time of the calling thread: of the printout, the main thread's own work, without
// the reading ahead and the writing behind that run beside it.
double ThreadCpu() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int Print(parvelt::App& app, KeyFeeder& keys) {
  keys.next = [](size_t) { return parvelt::CharKey('k'); };
  const SteadyClock::time_point start = SteadyClock::now();
  const double startCpu = ThreadCpu();
  parvelt::PrintLog(app);
  std::printf("print %.4f\n", Seconds(start, SteadyClock::now()));
  std::printf("print_main_cpu %.4f\n", ThreadCpu() - startCpu);
  if (keys.count > 0) std::printf("reports %zu\n", keys.count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "view" && mode != "count" && mode != "print") {
    std::fprintf(stderr, "usage: %s view|count|print DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[2];
  parvelt::FakeClock clock;
  KeyFeeder keys;
  parvelt::App app(clock, keys, dir, dir + "/printout.prn");
  app.errorTrapArmed = true;
  int rc = 0;
  try {
    rc = mode == "view" ? View(app, keys) : mode == "count" ? Count(app, keys) : Print(app, keys);
  } catch (const parvelt::MenuJump&) {
    std::fprintf(stderr, "left for the main menu (no log?)\n");
    rc = 1;
  }
  std::printf("peak_kb %ld\n", PeakKb());
  return rc;
}

// The batch binary meeting faults and stop signals part-way: a printer FIFO whose reader goes, a
// full file system under a printer file, a log that cannot be written, SIGTERM once and twice.
// The printer is a FIFO the test reads with a small buffer, so the batch is held in the middle of
// row 3 (its labels are more than the buffer holds) while the test acts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

namespace parvelt::test {
namespace {

constexpr int kLinesBeforeRow3 = 2 * 18;  // rows 1 and 2 have one label each

// Rows 1 and 2 of one label, row 3 of 20 (about 6.5 KB, more than the FIFO's 4 KB), 4 and 5.
const std::string kFile =
    "company,address,city,province_state_country,postal_zip,comment,labels\r\n"
    "Row One,1 Main St,Halifax,NS,B3H 1A1,,1\r\n"
    "Row Two,2 Main St,Halifax,NS,B3H 1A1,,1\r\n"
    "Row Three,3 Main St,Halifax,NS,B3H 1A1,,20\r\n"
    "Row Four,4 Main St,Halifax,NS,B3H 1A1,,1\r\n"
    "Row Five,5 Main St,Halifax,NS,B3H 1A1,,1\r\n";

struct BatchFolder {
  BatchFolder() {
    dir.Write("from.shp", "\"Return Co\",\"1 Dock Road\",\"Truro\",\"NS\",\"B2N 1A1\",\"\"\r\n");
    dir.Write("labels.csv", kFile);
  }
  // The companies of the log's records, in order.
  std::vector<std::string> Logged() const {
    std::vector<std::string> companies;
    const std::string log = dir.Read("ship.shp");
    const std::regex record(R"lit(^"[^"]*","[^"]*","[^"]*","([^"]*)")lit");
    size_t start = 0;
    while (start < log.size()) {
      const size_t end = log.find("\r\n", start);
      std::smatch m;
      const std::string line = log.substr(start, end - start);
      if (std::regex_search(line, m, record)) companies.push_back(m[1]);
      start = end == std::string::npos ? log.size() : end + 2;
    }
    return companies;
  }
  ProcessResult Run(const std::string& printer, const std::string& shellPrefix = "",
                    const std::string& options = "") const {
    ProcessSetup setup;
    setup.cwd = dir.path();
    setup.args = {"/bin/sh", "-c", shellPrefix + "exec \"$0\" --labels labels.csv" + options,
                  PARVELT_BINARY};
    setup.env = {{"PARVELT_PRINTER", printer}};
    setup.timeoutMs = 60'000;
    return RunProcess(setup);
  }
  TempDir dir;
};

// Reads the printer FIFO: rows 1 and 2 whole, then, once row 3 has begun to arrive, runs the
// action and reads on (unless the action closed it) until told to stop.
class FifoPrinter {
 public:
  FifoPrinter(const std::string& path, const std::function<bool()>& atRow3) : path_(path) {
    mkfifo(path.c_str(), 0600);
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    fcntl(fd_, F_SETPIPE_SZ, 4096);
    thread_ = std::thread([this, atRow3] { Read(atRow3); });
  }
  ~FifoPrinter() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool ReachedRow3() const { return reached_; }
  const std::string& Bytes() const { return bytes_; }

 private:
  // Waits for bytes; false when told to stop first. POLLHUP alone (no writer between two rows)
  // is waited out.
  bool WaitReadable() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) return true;
      if (p.revents & POLLHUP) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void Read(const std::function<bool()>& atRow3) {
    int lines = 0;
    char ch = 0;
    while (lines < kLinesBeforeRow3 && WaitReadable()) {
      if (read(fd_, &ch, 1) == 1) {
        bytes_ += ch;
        lines += ch == '\n';
      }
    }
    if (!WaitReadable()) return;
    reached_ = true;
    if (!atRow3()) {
      close(fd_);
      fd_ = -1;
      return;
    }
    char block[4096];
    while (WaitReadable()) {
      const ssize_t n = read(fd_, block, sizeof block);
      if (n > 0) bytes_.append(block, static_cast<size_t>(n));
    }
  }
  std::string path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reached_{false};
  std::string bytes_;
  std::thread thread_;
};

const std::string kResumeAfterFault =
    "parvelt: labels\\.csv: to go on once the printer is mended, run the same batch again with "
    "--skip-logged: the rows logged are left out";
const std::string kResumeAfterSignal =
    "parvelt: labels\\.csv: to go on, run the same batch again with --skip-logged: the rows "
    "logged are left out";

std::vector<std::string> Companies(std::initializer_list<const char*> names) {
  return {names.begin(), names.end()};
}

// The lines, each a pattern, then the advice that ends a report of a fault or a stop.
void ExpectLines(const std::string& err, const std::vector<std::string>& patterns,
                 const std::string& advice = "") {
  std::string all;
  for (const std::string& p : patterns) all += p + "\n";
  if (!advice.empty()) all += advice + "\n";
  EXPECT_TRUE(std::regex_match(err, std::regex(all))) << err;
}

TEST(BatchFaults, APrinterFifoClosedAtRow3StopsThereAndLogsRows1And2) {
  BatchFolder f;
  ProcessResult run;
  {
    FifoPrinter printer(f.dir.Path("printer.fifo"), [] { return false; });
    run = f.Run(f.dir.Path("printer.fifo"));
    EXPECT_TRUE(printer.ReachedRow3());
  }
  EXPECT_EQ(run.status, 3);
  ExpectLines(
      run.err,
      {R"(parvelt: labels\.csv: rows 1 to 2 \(lines 2 to 3\) printed and logged)",
       "parvelt: labels\\.csv: row 3 \\(line 4, \"Row Three\"\\): printer [^:]+/printer\\.fifo: "
       "Error  25  has occured; its labels did not all print \\([0-9]+ of 20\\), so it "
       "is not logged",
       R"(parvelt: labels\.csv: rows 4 to 5 \(lines 5 to 6\) not started)",
       "parvelt: labels\\.csv: [0-9]+ labels printed in all"},
      kResumeAfterFault);
  EXPECT_EQ(f.Logged(), Companies({"Row One", "Row Two"}));
}

// Stopped at row 3 by the printer, then run again with --skip-logged as the message says: every
// row printed and logged once, rows 1 and 2 not printed again.
TEST(BatchFaults, ABatchStoppedByAFaultIsResumedWithSkipLogged) {
  BatchFolder f;
  {
    FifoPrinter printer(f.dir.Path("printer.fifo"), [] { return false; });
    const ProcessResult run = f.Run(f.dir.Path("printer.fifo"));
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("run the same batch again with --skip-logged"), std::string::npos);
  }
  const ProcessResult again = f.Run(f.dir.Path("printer.prn"), "", " --skip-logged");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err,
            "parvelt: labels.csv: 3 rows, 22 labels printed and logged (2 rows logged today "
            "already left out)\n");
  EXPECT_EQ(f.Logged(), Companies({"Row One", "Row Two", "Row Three", "Row Four", "Row Five"}));
  const std::string printed = f.dir.Read("printer.prn");
  EXPECT_EQ(printed.find("Row One"), std::string::npos);
  EXPECT_NE(printed.find("Row Five"), std::string::npos);
}

// A printer file on a file system of 4 KB: rows 1 and 2 fit, row 3's 20 labels do not.
TEST(BatchFaults, AFullFileSystemUnderThePrinterFileStopsAtRow3) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  BatchFolder f;
  const std::string disk = f.dir.Path("disk");
  mkdir(disk.c_str(), 0700);
  std::string why;
  if (!MountSmallDisk(disk, "4k", why)) GTEST_SKIP() << "cannot mount a tmpfs here: " << why;
  const ProcessResult run = f.Run(disk + "/labels.prn");
  const std::string printed = f.dir.Read("disk/labels.prn");  // before the unmount
  umount2(disk.c_str(), MNT_DETACH);
  EXPECT_EQ(run.status, 3);
  ExpectLines(
      run.err,
      {R"(parvelt: labels\.csv: rows 1 to 2 \(lines 2 to 3\) printed and logged)",
       "parvelt: labels\\.csv: row 3 \\(line 4, \"Row Three\"\\): printer [^:]+/labels\\.prn: "
       "Error  61  has occured; its labels did not all print \\([0-9]+ of 20\\), so it "
       "is not logged",
       R"(parvelt: labels\.csv: rows 4 to 5 \(lines 5 to 6\) not started)",
       "parvelt: labels\\.csv: [0-9]+ labels printed in all"},
      kResumeAfterFault);
  EXPECT_EQ(f.Logged(), Companies({"Row One", "Row Two"}));
  EXPECT_NE(printed.find("Row Two"), std::string::npos);
}

// A queue (lp) that refuses the job takes none of it: the labels written to lp are not printed,
// and the report says so, as it says which rows were not started.
TEST(BatchFaults, AQueueThatRefusesTheJobHasPrintedNoneOfItsLabels) {
  BatchFolder f;
  ASSERT_EQ(mkdir(f.dir.Path("bin").c_str(), 0755), 0);
  f.dir.Write("bin/lp",
              "#!/bin/sh\ncat >/dev/null\n"
              "echo 'lp: Error - The printer or class does not exist.' >&2\nexit 1\n");
  ASSERT_EQ(chmod(f.dir.Path("bin/lp").c_str(), 0755), 0);
  const ProcessResult run = f.Run("lp:NoQueue", "PATH=\"" + f.dir.Path("bin") + ":$PATH\" ");
  EXPECT_EQ(run.status, 3);
  ExpectLines(run.err,
              {"parvelt: labels\\.csv: no row printed and logged",
               "parvelt: labels\\.csv: row 1 \\(line 2, \"Row One\"\\): printer lp:NoQueue: "
               "[^;]+; its labels did not all print \\(0 of 1\\), so it is not logged",
               R"(parvelt: labels\.csv: rows 2 to 5 \(lines 3 to 6\) not started)",
               "parvelt: labels\\.csv: 0 labels printed in all"},
              kResumeAfterFault);
  EXPECT_TRUE(f.Logged().empty());
}

// Row 3 prints, then its log cannot be opened (the log has become a folder): it is said to be
// printed and not logged, and rows 4 and 5 are not started.
TEST(BatchFaults, ARowPrintedButNotLoggedIsSaidToBeSo) {
  BatchFolder f;
  ProcessResult run;
  std::string printed;
  {
    FifoPrinter printer(f.dir.Path("printer.fifo"), [&f] {
      const std::string log = f.dir.Path("ship.shp");
      return rename(log.c_str(), f.dir.Path("kept.txt").c_str()) == 0 &&
             mkdir(log.c_str(), 0700) == 0;
    });
    run = f.Run(f.dir.Path("printer.fifo"));
    EXPECT_TRUE(printer.ReachedRow3());
  }
  EXPECT_EQ(run.status, 4);
  ExpectLines(run.err,
              {R"(parvelt: labels\.csv: rows 1 to 2 \(lines 2 to 3\) printed and logged)",
               "parvelt: labels\\.csv: row 3 \\(line 4, \"Row Three\"\\): printed, but the log "
               "failed: Error  75  has occured; it is not in the log",
               R"(parvelt: labels\.csv: rows 4 to 5 \(lines 5 to 6\) not started)",
               "parvelt: labels\\.csv: 22 labels printed in all"});
  rmdir(f.dir.Path("ship.shp").c_str());
  rename(f.dir.Path("kept.txt").c_str(), f.dir.Path("ship.shp").c_str());
  EXPECT_EQ(f.Logged(), Companies({"Row One", "Row Two"}));
}

// A stop signal while row 3 prints: the row is finished and logged, then the batch stops with
// 128 + the signal. A second signal ends it at once: row 3 is not logged. (The second is another
// signal, SIGINT first: two SIGTERMs sent together may arrive as one.)
TEST(BatchFaults, AStopSignalFinishesTheRowBeingPrintedASecondEndsAtOnce) {
  struct Case {
    std::vector<int> signals;
    int status;
    std::string said;  // the stop line; empty when the process ends at once
    std::vector<std::string> logged;
  };
  const std::vector<Case> cases = {
      {{SIGTERM},
       143,
       "stopped by signal 15 \\(Terminated\\)",
       Companies({"Row One", "Row Two", "Row Three"})},
      {{SIGINT},
       130,
       "stopped by signal 2 \\(Interrupt\\)",
       Companies({"Row One", "Row Two", "Row Three"})},
      {{SIGHUP},
       129,
       "stopped by signal 1 \\(Hangup\\)",
       Companies({"Row One", "Row Two", "Row Three"})},
      {{SIGINT, SIGTERM}, 143, "", Companies({"Row One", "Row Two"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    BatchFolder f;
    ProcessResult run;
    {
      FifoPrinter printer(f.dir.Path("printer.fifo"), [&] {
        const pid_t pid = std::stoi(f.dir.Read("batch.pid"));
        for (int sig : c.signals) kill(pid, sig);
        return true;
      });
      run = f.Run(f.dir.Path("printer.fifo"), "echo $$ >batch.pid; ");
      EXPECT_TRUE(printer.ReachedRow3());
    }
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(f.Logged(), c.logged);
    if (c.said.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      ExpectLines(run.err,
                  {"parvelt: labels\\.csv: " + c.said,
                   "parvelt: labels\\.csv: rows 1 to 3 \\(lines 2 to 4\\) printed and "
                   "logged",
                   R"(parvelt: labels\.csv: rows 4 to 5 \(lines 5 to 6\) not started)",
                   "parvelt: labels\\.csv: 22 labels printed in all"},
                  kResumeAfterSignal);
    }
  }
}

}  // namespace
}  // namespace parvelt::test

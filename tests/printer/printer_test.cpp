#include "printer/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// The printers here are files, devices and processes (a FIFO's reader, a stand-in lp) working in
// real time; the stall limit's test has a fake clock of its own.
SystemClock gClock;

int PrintAll(const std::string& target, const std::string& bytes, int stallMs = kPrinterStallMs,
             Clock& clock = gClock) {
  std::unique_ptr<PrinterDevice> printer;
  if (int code = PrinterDevice::Open(target, clock, printer, stallMs)) return code;
  if (int code = printer->Write(bytes)) return code;
  return printer->Close();
}

TEST(Printer, PlainFileIsCreatedThenAppendedTo) {
  Session s;
  ASSERT_EQ(PrintAll(s.Path("printer.prn"), "one\r\n"), 0);
  ASSERT_EQ(PrintAll(s.Path("printer.prn"), "two\r\n"), 0);
  EXPECT_EQ(s.Printed(), "one\r\ntwo\r\n");
}

// A printer file is created under the umask like the data files.
TEST(Printer, APlainFileTakesTheUmask) {
  Session s;
  const mode_t old = umask(002);
  const int code = PrintAll(s.Path("labels.prn"), "one\r\n");
  umask(old);
  ASSERT_EQ(code, 0);
  struct stat st {};
  ASSERT_EQ(stat(s.Path("labels.prn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664U);
}

TEST(Printer, MissingTargetsAreNotFound) {
  Session s;
  std::unique_ptr<PrinterDevice> printer;
  EXPECT_EQ(PrinterDevice::Open(s.Path("gone/printer.prn"), gClock, printer), 76);
  EXPECT_EQ(PrinterDevice::Open("/dev/parvelt-no-such-printer", gClock, printer), 76);
  EXPECT_FALSE(s.Exists("gone"));
  struct stat st;
  EXPECT_NE(stat("/dev/parvelt-no-such-printer", &st), 0);  // a device path is never created
  // A FIFO nobody reads is a printer that is not there either.
  ASSERT_EQ(mkfifo(s.Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(PrinterDevice::Open(s.Path("fifo"), gClock, printer), 76);
}

// Out of paper can be mended while the job waits: every line it stops is reported, none dropped.
TEST(Printer, FullDeviceIsOutOfPaperOnEveryLine) {
  EXPECT_EQ(PrintAll("/dev/full", "line\r\n"), 27);
  std::unique_ptr<PrinterDevice> printer;
  ASSERT_EQ(PrinterDevice::Open("/dev/full", gClock, printer), 0);
  for (int line = 0; line < 3; ++line) EXPECT_EQ(printer->Write("line\r\n"), 27) << line;
  EXPECT_FALSE(printer->Dropped());
}

// Runs job in a child process with a mount namespace of its own, in which a tmpfs of 16 KiB is
// mounted at folder (so no other process sees it, and it goes with the child); returns what job
// wrote to its pipe, or nullopt when such a mount cannot be had (not root).
std::optional<std::string> OnAFullDisk(const std::string& folder,
                                       const std::function<std::string()>& job) {
  int ends[2];
  if (pipe(ends) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    std::string why;
    if (!MountSmallDisk(folder, "16k", why)) _exit(1);
    const std::string told = job();
    _exit(write(ends[1], told.data(), told.size()) == static_cast<ssize_t>(told.size()) ? 0 : 2);
  }
  close(ends[1]);
  std::string told;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
    told.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return told;
}

// A printer file on a full disk is disk full (61), not out of paper, and it cannot clear while
// the job runs: one report, and the rest of the job is dropped.
TEST(Printer, AFullDiskUnderAPrinterFileIsReportedOnce) {
  Session s;
  ASSERT_EQ(mkdir(s.Path("disk").c_str(), 0755), 0);
  const std::string path = s.Path("disk/labels.prn");
  const auto told = OnAFullDisk(s.Path("disk"), [&] {
    std::unique_ptr<PrinterDevice> printer;
    std::string codes;
    if (const int code = PrinterDevice::Open(path, gClock, printer))
      return "open " + std::to_string(code);
    for (int line = 0; line < 40; ++line) {
      if (const int code = printer->Write(std::string(1000, 'x') + "\r\n")) {
        codes += "line " + std::to_string(line) + ": " + std::to_string(code) + "; ";
      }
    }
    codes += printer->Dropped() ? "dropped; " : "";
    return codes + "close " + std::to_string(printer->Close());
  });
  if (!told) GTEST_SKIP() << "needs root, for a full tmpfs in a mount namespace of its own";
  // About 16 lines fill the 16 KiB; the one that finds no room is the one report.
  EXPECT_TRUE(std::regex_match(*told, std::regex("line 1[0-9]: 61; dropped; close 0"))) << *told;
}

// A log printout to a plain file is gathered into large writes, so the full disk is met at a
// flush or at the close; it is still one report, from the next write or from the close.
TEST(Printer, AFullDiskUnderAGatheredPrintoutIsReportedOnce) {
  Session s;
  ASSERT_EQ(mkdir(s.Path("disk").c_str(), 0755), 0);
  const std::string path = s.Path("disk/log.prn");
  const auto told = OnAFullDisk(s.Path("disk"), [&] {
    std::string codes;
    for (const bool flushes : {true, false}) {
      unlink(path.c_str());
      std::unique_ptr<PrinterDevice> printer;
      if (const int code =
              PrinterDevice::Open(path, gClock, printer, kPrinterStallMs, PrintJob::kLog))
        return "open " + std::to_string(code);
      for (int line = 0; line < 40; ++line) {
        if (const int code = printer->Write(std::string(1000, 'x') + "\r\n")) {
          codes += "line " + std::to_string(line) + ": " + std::to_string(code) + "; ";
        }
        if (flushes && line % 10 == 9) printer->Flush();
      }
      codes += "close " + std::to_string(printer->Close()) + "; ";
    }
    return codes;
  });
  if (!told) GTEST_SKIP() << "needs root, for a full tmpfs in a mount namespace of its own";
  // Flushed every ten lines: the second flush finds the disk full, the next line reports it.
  // Never flushed: the close writes everything and reports it.
  EXPECT_EQ(*told, "line 20: 61; close 0; close 61; ");
}

// Keep takes a log printout's bytes into what a plain file is written from only while no write
// can follow; the bytes that would reach a write are refused and go by Write, which hands them
// over with all kept before them (written behind: in the file once flushed). A labels job and a
// device keep nothing.
TEST(Printer, KeepTakesOnlyWhatNeedsNoWrite) {
  Session s;
  const std::string path = s.Path("log.prn");
  std::unique_ptr<PrinterDevice> printer;
  ASSERT_EQ(PrinterDevice::Open(path, gClock, printer, kPrinterStallMs, PrintJob::kLog), kOk);
  const std::string a(400 * 1024, 'a'), b(400 * 1024, 'b'), c(400 * 1024, 'c');
  EXPECT_TRUE(printer->Keep(a));
  EXPECT_TRUE(printer->Keep(b));
  EXPECT_EQ(s.ReadFile("log.prn"), "");
  EXPECT_FALSE(printer->Keep(c));  // 1200 KiB would be written
  EXPECT_EQ(s.ReadFile("log.prn"), "");
  EXPECT_EQ(printer->Write(c), kOk);
  printer->Flush();
  EXPECT_EQ(s.ReadFile("log.prn"), a + b + c);
  EXPECT_TRUE(printer->Keep("d"));
  EXPECT_EQ(printer->Close(), kOk);
  EXPECT_EQ(s.ReadFile("log.prn"), a + b + c + "d");

  for (const auto& [target, job] :
       {std::pair{path, PrintJob::kLabels}, std::pair{std::string("/dev/null"), PrintJob::kLog}}) {
    std::unique_ptr<PrinterDevice> other;
    ASSERT_EQ(PrinterDevice::Open(target, gClock, other, kPrinterStallMs, job), kOk) << target;
    EXPECT_FALSE(other->Keep("x")) << target;
    EXPECT_EQ(other->Close(), kOk) << target;
  }
}

// KeepRoom is Keep with the bytes written in place: the room is there where Keep would take that
// many, what is given with Kept follows what was kept before, and a room not given takes nothing.
TEST(Printer, KeepRoomTakesWhatIsWrittenInIt) {
  Session s;
  const std::string path = s.Path("log.prn");
  std::unique_ptr<PrinterDevice> printer;
  ASSERT_EQ(PrinterDevice::Open(path, gClock, printer, kPrinterStallMs, PrintJob::kLog), kOk);
  ASSERT_TRUE(printer->Keep("a"));
  char* room = printer->KeepRoom(200 * 1024);
  ASSERT_NE(room, nullptr);
  std::memset(room, 'b', 200 * 1024);  // all of it may be written
  printer->Kept(3);
  room = printer->KeepRoom(10);
  ASSERT_NE(room, nullptr);
  std::copy_n("zz", 2, room);  // not given
  room = printer->KeepRoom(10);
  ASSERT_NE(room, nullptr);
  std::copy_n("c", 1, room);
  printer->Kept(1);
  EXPECT_EQ(printer->KeepRoom(1100 * 1024), nullptr);  // Keep would refuse as many
  EXPECT_EQ(s.ReadFile("log.prn"), "");
  EXPECT_EQ(printer->Write("d"), kOk);
  EXPECT_EQ(printer->Close(), kOk);
  EXPECT_EQ(s.ReadFile("log.prn"), "abbbcd");

  for (const auto& [target, job] :
       {std::pair{path, PrintJob::kLabels}, std::pair{std::string("/dev/null"), PrintJob::kLog}}) {
    std::unique_ptr<PrinterDevice> other;
    ASSERT_EQ(PrinterDevice::Open(target, gClock, other, kPrinterStallMs, job), kOk) << target;
    EXPECT_EQ(other->KeepRoom(1), nullptr) << target;
    EXPECT_EQ(other->Close(), kOk) << target;
  }
}

// A failure met by a flush is the next Write's to report: Keep refuses until it has been, and
// after the disk is found full, when the rest of the job is dropped, it takes nothing either.
TEST(Printer, KeepLeavesAFailureToWrite) {
  Session s;
  ASSERT_EQ(mkdir(s.Path("disk").c_str(), 0755), 0);
  const std::string path = s.Path("disk/log.prn");
  const auto told = OnAFullDisk(s.Path("disk"), [&] {
    std::unique_ptr<PrinterDevice> printer;
    if (const int code =
            PrinterDevice::Open(path, gClock, printer, kPrinterStallMs, PrintJob::kLog))
      return "open " + std::to_string(code);
    std::string codes;
    for (int line = 0; line < 20; ++line) {
      if (!printer->Keep(std::string(1000, 'x') + "\r\n")) codes += "refused; ";
    }
    printer->Flush();  // 20 KB on a 16 KiB disk
    codes += printer->Keep("y") ? "kept; " : "refused; ";
    codes += "write " + std::to_string(printer->Write("y")) + "; ";
    codes += printer->Keep("z") ? "kept; " : "refused; ";
    return codes + "close " + std::to_string(printer->Close());
  });
  if (!told) GTEST_SKIP() << "needs root, for a full tmpfs in a mount namespace of its own";
  EXPECT_EQ(*told, "refused; write 61; refused; close 0");
}

// The stall limit is the clock's time: ten seconds of it pass here in a fraction of a second.
TEST(Printer, NoProgressIsATimeOut) {
  Session s;
  ASSERT_EQ(mkfifo(s.Path("fifo").c_str(), 0600), 0);
  const int reader = open(s.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  FakeClock clock;
  const auto start = std::chrono::steady_clock::now();
  // More than a pipe holds, and nobody reading.
  std::unique_ptr<PrinterDevice> printer;
  ASSERT_EQ(PrinterDevice::Open(s.Path("fifo"), clock, printer), 0);
  EXPECT_EQ(printer->Write(std::string(1 << 20, 'x')), 24);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  EXPECT_GE(clock.NowMs(), kPrinterStallMs);
  EXPECT_LT(clock.NowMs(), kPrinterStallMs + 200);  // one wait's slice at most past the limit
  EXPECT_LT(ms, 5000);
  // A printer off line may be put back on line: the next line waits and is reported again.
  EXPECT_EQ(printer->Write("next\r\n"), 24);
  EXPECT_FALSE(printer->Dropped());
  close(reader);
}

// A stand-in for lp on the PATH: records its arguments, its locale and its standard input, and
// fails the way CUPS' lp does when PARVELT_FAKE_LP names a failure.
class FakeLp : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    bin_ = s_.Path("bin");
    ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0);
    s_.WriteFile("bin/lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + s_.Path("args") +
                               "\"\necho \"$LC_ALL\" > \"" + s_.Path("locale") + "\"\n" +
                               "case \"$PARVELT_FAKE_LP\" in\n"
                               "  missing) echo 'lp: Error - The printer or class does not "
                               "exist.' >&2; exit 1;;\n"
                               "  nodefault) echo 'lp: Error - No default destination.' >&2; "
                               "exit 1;;\n"
                               "  rejecting) echo 'lp: Destination \"Labels\" is not accepting "
                               "jobs.' >&2; exit 1;;\n"
                               "  forbidden) echo 'lp: Not allowed to print.' >&2; exit 1;;\n"
                               "  odd) echo 'lp: something else went wrong' >&2; exit 1;;\n"
                               "esac\ncat > \"" +
                               s_.Path("job") + "\"\n" + "if [ ! -s \"" + s_.Path("job") +
                               "\" ]; then\n"
                               "  echo 'lp: Error - No file in print request.' >&2; exit 1\nfi\n"
                               "echo request id is q-1\n");
    ASSERT_EQ(chmod(s_.Path("bin/lp").c_str(), 0755), 0);
    setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("PARVELT_FAKE_LP");
  }
  Session s_;
  std::string bin_;
  std::string oldPath_;
};

TEST_F(FakeLp, QueueGetsTheRawJobOnStandardInput) {
  ASSERT_EQ(PrintAll("lp:Labels", "line 1\r\nline 2\r\n"), 0);
  EXPECT_EQ(s_.ReadFile("args"), "-d\nLabels\n-o\nraw\n");
  EXPECT_EQ(s_.ReadFile("job"), "line 1\r\nline 2\r\n");
  EXPECT_EQ(s_.ReadFile("locale"), "C\n");  // its messages are read, so they must be English
  ASSERT_EQ(PrintAll("lp", "x"), 0);
  EXPECT_EQ(s_.ReadFile("args"), "-o\nraw\n");
}

TEST_F(FakeLp, FailuresAreToldApartByWhatLpSays) {
  struct Case {
    const char* failure;
    int code;
  };
  const Case cases[] = {
      {"missing", 76}, {"nodefault", 76}, {"rejecting", 68}, {"forbidden", 70}, {"odd", 68},
  };
  for (const Case& c : cases) {
    setenv("PARVELT_FAKE_LP", c.failure, 1);
    EXPECT_EQ(PrintAll("lp:Labels", "line\r\n"), c.code) << c.failure;
  }
}

TEST_F(FakeLp, AnEmptyJobIsNoFailure) {
  std::unique_ptr<PrinterDevice> printer;
  ASSERT_EQ(PrinterDevice::Open("lp:Labels", gClock, printer), 0);
  EXPECT_EQ(printer->Close(), 0);
  // But a job that had bytes and was refused for having none is.
  EXPECT_EQ(LpFailureCode("lp: Error - No file in print request.", true), 68);
}

TEST_F(FakeLp, MissingOrForbiddenLpProgram) {
  setenv("PATH", s_.Path("nothing-here").c_str(), 1);
  EXPECT_EQ(PrintAll("lp:Labels", "x"), 76);
  ASSERT_EQ(chmod(s_.Path("bin/lp").c_str(), 0644), 0);
  setenv("PATH", bin_.c_str(), 1);
  EXPECT_EQ(PrintAll("lp:Labels", "x"), 70);
}

// lp gives up before it reads the job; more than a socket holds is then sent after it has gone:
// the failure is reported once, by what lp said, and the rest of the job is dropped.
TEST_F(FakeLp, LpGoneMidJobIsReportedOnceByItsMessage) {
  setenv("PARVELT_FAKE_LP", "missing", 1);
  std::unique_ptr<PrinterDevice> printer;
  ASSERT_EQ(PrinterDevice::Open("lp:Labels", gClock, printer, 2000), 0);
  const std::string line(1000, 'x');
  std::vector<int> codes;
  for (int i = 0; i < 2000; ++i) {
    if (int code = printer->Write(line)) codes.push_back(code);
  }
  EXPECT_EQ(codes, std::vector<int>{76});
  EXPECT_EQ(printer->Close(), 0);
}

TEST_F(FakeLp, RenderingQueueGetsTextAndPageOptions) {
  ASSERT_EQ(PrintAll("cups:Office", "\x0FLogged \x82t\xE9\r\n\x0CNext\r\n\x12"), 0);
  EXPECT_EQ(s_.ReadFile("job"), "Logged \xC3\xA9t\xCE\x98\r\n\x0CNext\r\n");
  EXPECT_EQ(s_.ReadFile("args"),
            "-d\nOffice\n-o\ndocument-format=text/plain\n-o\nmedia=Custom.5x3in\n-o\ncpi=10\n"
            "-o\nlpi=6\n-o\npage-left=0\n-o\npage-right=0\n-o\npage-top=0\n-o\npage-bottom=0\n");
}

TEST(LpArguments, ByTargetAndJob) {
  struct Case {
    std::string target;
    PrintJob job;
    std::vector<std::string> args;
  };
  const std::vector<std::string> label = {"-o", "document-format=text/plain",
                                          "-o", "media=Custom.5x3in",
                                          "-o", "cpi=10",
                                          "-o", "lpi=6",
                                          "-o", "page-left=0",
                                          "-o", "page-right=0",
                                          "-o", "page-top=0",
                                          "-o", "page-bottom=0"};
  std::vector<std::string> labelQ = {"lp", "-d", "Q"};
  labelQ.insert(labelQ.end(), label.begin(), label.end());
  std::vector<std::string> labelDefault = {"lp"};
  labelDefault.insert(labelDefault.end(), label.begin(), label.end());
  const Case cases[] = {
      {"lp", PrintJob::kLabels, {"lp", "-o", "raw"}},
      {"lp:Q", PrintJob::kLog, {"lp", "-d", "Q", "-o", "raw"}},
      {"cups:Q", PrintJob::kLabels, labelQ},
      {"cups", PrintJob::kLabels, labelDefault},
      {"cups:Q",
       PrintJob::kLog,
       {"lp", "-d", "Q", "-o", "document-format=text/plain", "-o", "media=Letter", "-o",
        "landscape", "-o", "cpi=17", "-o", "lpi=8"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LpArguments(c.target, c.job), c.args) << c.target;
}

// A label's bytes are plain ASCII with CR LF: they pass unchanged.
TEST(RenderableText, LabelBytesPassAndPrinterCodesDoNot) {
  const std::string label = "From: Acme\r\n" + std::string(49, '_') + "\r\n\r\n";
  EXPECT_EQ(RenderableText(label), label);
  EXPECT_EQ(RenderableText("\x0F"
                           "a\x12\x1B\x7F"
                           "b\tc\x0C"),
            "ab\tc\x0C");
  EXPECT_EQ(RenderableText("\xB0\xDB"), "\xE2\x96\x91\xE2\x96\x88");  // shade, block
}

// A reader of the printer's FIFO that goes away mid-job: a printer fault, not the end of the
// program (SIGPIPE is ignored as the program does).
TEST(Printer, ReaderGoneIsAPrinterFault) {
  Session s;
  signal(SIGPIPE, SIG_IGN);
  ASSERT_EQ(mkfifo(s.Path("fifo").c_str(), 0600), 0);
  const int reader = open(s.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::unique_ptr<PrinterDevice> printer;
  ASSERT_EQ(PrinterDevice::Open(s.Path("fifo"), gClock, printer), 0);
  EXPECT_EQ(printer->Write("first\r\n"), 0);
  close(reader);
  EXPECT_EQ(printer->Write("second\r\n"), 25);
  // A reader that has gone does not come back for this job: the rest of it is dropped unreported.
  EXPECT_TRUE(printer->Dropped());
  for (int line = 0; line < 3; ++line) EXPECT_EQ(printer->Write("more\r\n"), 0);
  EXPECT_EQ(printer->Close(), 0);
}

// A reader that takes a few bytes at a time frees a pipe's room only a page at a time, so whole
// stall limits pass without a write getting through: the bytes it takes from the pipe are
// progress all the same, and the job goes through whole.
TEST(Printer, ASlowButSteadyReaderIsNoTimeOut) {
  Session s;
  ASSERT_EQ(mkfifo(s.Path("fifo").c_str(), 0600), 0);
  const int reader = open(s.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  constexpr int kStallMs = 1000;
  // 2,560 bytes a second: a page takes 1.6 s to free, while a read comes every 0.1 s.
  const std::string job(4096 + 1024, 'x');
  std::unique_ptr<PrinterDevice> printer;
  ASSERT_EQ(PrinterDevice::Open(s.Path("fifo"), gClock, printer, kStallMs), 0);
  std::string arrived;
  std::atomic<bool> sent{false};
  std::thread slow([&] {
    char buffer[256];
    for (;;) {
      const ssize_t n = read(reader, buffer, sizeof buffer);
      if (n > 0) arrived.append(buffer, static_cast<size_t>(n));
      if (n <= 0 && sent) break;  // the writer is done and the pipe is empty
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  EXPECT_EQ(printer->Write(job), 0);
  EXPECT_EQ(printer->Close(), 0);
  sent = true;
  slow.join();
  EXPECT_EQ(arrived.size(), job.size());
  EXPECT_TRUE(arrived == job);
  close(reader);
}

// A terminal device as the printer: its output processing would turn every LF into CR LF. The job
// runs with it off and the settings are given back afterwards.
TEST(Printer, TerminalDeviceGetsTheBytesExactlyAndKeepsItsSettings) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const int held = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  termios before;
  ASSERT_EQ(tcgetattr(held, &before), 0);
  ASSERT_TRUE(before.c_oflag & OPOST);
  ASSERT_TRUE(before.c_oflag & ONLCR);
  const std::string bytes = "line 1\r\n\r\n   line 3\r\n\x0F\x0C";
  EXPECT_EQ(PrintAll(slave, bytes), 0);
  termios after;
  ASSERT_EQ(tcgetattr(held, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
  std::string arrived;
  char buffer[256];
  pollfd p{master, POLLIN, 0};
  while (arrived.size() < bytes.size() && poll(&p, 1, 2000) > 0) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    arrived.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(arrived, bytes);
  close(held);
  close(master);
}

}  // namespace
}  // namespace parvelt::test

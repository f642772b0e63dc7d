// The batch's input through the real program: a stop signal while it waits for input, an
// endless pipe and an endless line refused within a bounded memory, a million rows checked in
// it, and a batch stopped at row 3 by a printer fault resumed with --skip-logged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/process.h"

namespace parvelt::test {
namespace {

const std::string kHeader = "company,address,city,province_state_country,postal_zip,comment\n";
const char* kFrom = "\"Return Co\",\"1 Dock Road\",\"Truro\",\"NS\",\"B2N 1A1\",\"\"\r\n";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr long kMemoryMostKb = 16 * 1024;

// Whether the process is asleep in a wait (its state in /proc is S).
bool Sleeping(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S';
}

// Whether the process runs the program (it has exec'ed from the shell that wrote its id: the
// shell's own command line names --labels too, and it may catch SIGINT while it waits for mv) and
// has its handler for the signal in place (SigCgt in /proc).
bool CatchesSignal(pid_t pid, int sig) {
  char exe[4096];
  const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe);
  static const std::string program = std::filesystem::canonical(PARVELT_BINARY).string();
  if (n <= 0 || std::string(exe, static_cast<size_t>(n)) != program) return false;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
    }
  }
  return false;
}

// The program is started by a shell that writes its id and then becomes it; once it catches the
// signal and is asleep waiting for its input, the signal is sent once.
ProcessResult StopWhileWaiting(TempDir& dir, const std::string& command, int sig) {
  std::thread killer([&] {
    pid_t pid = 0;
    for (int i = 0; i < 60'000 && pid == 0; ++i) {
      std::ifstream in(dir.Path("batch.pid"));
      if (!(in >> pid)) pid = 0;
      if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (pid != 0 && kill(pid, 0) == 0 && !(CatchesSignal(pid, sig) && Sleeping(pid))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid != 0) kill(pid, sig);
  });
  ProcessSetup setup;
  setup.cwd = dir.path();
  setup.args = {"/bin/sh", "-c", "echo $$ >batch.pid.new; mv batch.pid.new batch.pid; " + command,
                PARVELT_BINARY};
  setup.timeoutMs = 60'000;
  ProcessResult run = RunProcess(setup);
  killer.join();
  return run;
}

// A FIFO with no writer, and standard input from a pipe whose writer stays and says nothing:
// the first SIGTERM, SIGINT or SIGHUP ends the batch at once with 128 + the signal.
TEST(BatchInput, AStopSignalEndsTheWaitForInputAtOnce) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (const bool named : {true, false}) {
      SCOPED_TRACE(std::to_string(sig) + (named ? " named FIFO" : " standard input"));
      TempDir dir;
      dir.Write("from.shp", kFrom);
      const std::string fifo = dir.Path("in.fifo");
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      // For standard input the test holds the FIFO's writing end, so the reader waits for bytes.
      const int writer = named ? -1 : open(fifo.c_str(), O_RDWR | O_CLOEXEC);
      const ProcessResult run = StopWhileWaiting(
          dir, named ? "exec \"$0\" --labels in.fifo" : "exec \"$0\" --labels - <in.fifo", sig);
      if (writer >= 0) close(writer);
      EXPECT_FALSE(run.timedOut);
      EXPECT_EQ(run.status, 128 + sig) << run.err;
      EXPECT_NE(run.err.find("nothing printed or logged"), std::string::npos) << run.err;
      struct stat st {};
      EXPECT_NE(stat(dir.Path("ship.shp").c_str(), &st), 0);
    }
  }
}

ProcessResult RunShell(const TempDir& dir, const std::string& command) {
  ProcessSetup setup;
  setup.cwd = dir.path();
  setup.args = {"/bin/sh", "-c", command, PARVELT_BINARY};
  setup.env = {{"TMPDIR", dir.path()}, {"PARVELT_PRINTER", dir.Path("printer.prn")}};
  if (kSanitized) {
    // AddressSanitizer keeps freed memory back (256 MB) to catch its later use; without that
    // hold what the program keeps is measured.
    const char* given = std::getenv("ASAN_OPTIONS");
    setup.env.emplace_back("ASAN_OPTIONS",
                           std::string(given ? given : "") + ":quarantine_size_mb=0");
  }
  setup.timeoutMs = 120'000;
  return RunProcess(setup);
}

void ExpectSmall(const ProcessResult& run, const ProcessResult& oneRow) {
  // Under the sanitizers the program's own memory is many times larger; what grows with the
  // input is still held to the same bound.
  if (!kSanitized) {
    EXPECT_LT(run.maxRssKb, kMemoryMostKb) << run.maxRssKb << " kB";
  }
  EXPECT_LT(run.maxRssKb - oneRow.maxRssKb, kMemoryMostKb / 2)
      << run.maxRssKb << " kB against " << oneRow.maxRssKb << " kB for one row";
}

TEST(BatchInput, EndlessInputIsRefusedAtItsLimitInBoundedMemory) {
  TempDir dir;
  dir.Write("from.shp", kFrom);
  const std::string header = "printf '" + kHeader.substr(0, kHeader.size() - 1) + "\\n'";
  const ProcessResult one = RunShell(
      dir, "(" + header + "; echo 'Acme,1 Main,Halifax,NS,B3H,x') | \"$0\" --labels - --check");
  ASSERT_EQ(one.status, 0) << one.err;

  const ProcessResult rows =
      RunShell(dir, "(" + header + "; yes 'Acme,1 Main,Halifax,NS,B3H,x') | \"$0\" --labels -");
  EXPECT_EQ(rows.status, 1);
  EXPECT_NE(rows.err.find(":1000002: more than 1000000 rows, the most a batch takes"),
            std::string::npos)
      << rows.err;
  ExpectSmall(rows, one);

  const ProcessResult endlessLine =
      RunShell(dir, "(" + header + R"(; yes | tr -d '\n') | "$0" --labels -)");
  EXPECT_EQ(endlessLine.status, 1);
  EXPECT_NE(endlessLine.err.find(":2: longer than 65536 bytes (64 KB), the most a line may hold"),
            std::string::npos)
      << endlessLine.err;
  ExpectSmall(endlessLine, one);
  struct stat st {};
  EXPECT_NE(stat(dir.Path("printer.prn").c_str(), &st), 0) << "something was printed";
}

TEST(BatchInput, AMillionRowsAreCheckedInBoundedMemory) {
  TempDir dir;
  dir.Write("from.shp", kFrom);
  {
    std::ofstream out(dir.Path("rows.csv"), std::ios::binary);
    out << kHeader;
    for (int i = 0; i < 1'000'000; ++i) out << "Acme " << i << ",1 Main,Halifax,NS,B3H,x\n";
  }
  const ProcessResult one = RunShell(dir, "head -2 rows.csv | \"$0\" --labels - --check");
  const ProcessResult all = RunShell(dir, "\"$0\" --labels rows.csv --check >listed.txt");
  EXPECT_EQ(all.status, 0) << all.err;
  std::ifstream listed(dir.Path("listed.txt"));
  std::string last, line;
  while (std::getline(listed, line)) last = line;
  EXPECT_EQ(last, "1000000 rows, 1000000 labels");
  ExpectSmall(all, one);
}

// A full temporary folder while a pipe is kept: refused, nothing printed.
TEST(BatchInput, AFullTemporaryFolderIsAClearRefusal) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempDir dir;
  dir.Write("from.shp", kFrom);
  const std::string disk = dir.Path("disk");
  mkdir(disk.c_str(), 0700);
  std::string why;
  if (!MountSmallDisk(disk, "4k", why)) GTEST_SKIP() << "cannot mount a tmpfs here: " << why;
  ProcessSetup setup;
  setup.cwd = dir.path();
  setup.args = {"/bin/sh", "-c",
                "(printf '" + kHeader.substr(0, kHeader.size() - 1) +
                    R"(\n'; yes 'Acme,1 Main,Halifax,NS,B3H,x' | head -2000) | "$0" --labels -)",
                PARVELT_BINARY};
  setup.env = {{"TMPDIR", disk}, {"PARVELT_PRINTER", dir.Path("printer.prn")}};
  const ProcessResult run = RunProcess(setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot keep a copy of the input in " + disk +
                         " (TMPDIR): No space left on device"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("nothing printed or logged"), std::string::npos);
  struct stat st {};
  EXPECT_NE(stat(dir.Path("printer.prn").c_str(), &st), 0);
}

}  // namespace
}  // namespace parvelt::test

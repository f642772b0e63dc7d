// Printing through a real CUPS scheduler: a private cupsd (tests/e2e/private_cupsd.sh) on a free
// port with a backend that copies each job to a file. cups:QUEUE renders the labels as one
// 5 x 3 inch PDF page each; lp:QUEUE passes the printer's bytes unchanged.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "labels/printing.h"
#include "log/log_fixtures.h"
#include "log/printout.h"
#include "support/process.h"
#include "support/rig.h"

extern char** environ;

namespace parvelt::test {
namespace {

namespace fs = std::filesystem;

const Lines kFrom{"", "Acme Shipping Ltd.", "12 Dock Road", "Halifax", "Nova Scotia", "B3H 1A1"};

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    close(fd);
    return -1;
  }
  close(fd);
  return ntohs(addr.sin_port);
}

// pdftotext places words by their position on the page, so runs of blanks come back a little
// longer or shorter: texts are compared with each run taken as one blank.
std::string Squeezed(const std::string& text) {
  return std::regex_replace(text, std::regex(" +"), " ");
}

std::string Missing() {
  for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/bin/lp",
                           "/usr/bin/pdfinfo", "/usr/bin/pdftotext"}) {
    if (access(tool, X_OK) != 0) return tool;
  }
  return {};
}

class RealCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = Missing(); !missing.empty())
      GTEST_SKIP() << missing << " is not installed (apt-get install cups cups-filters "
                   << "poppler-utils)";
    if (geteuid() != 0) GTEST_SKIP() << "the private cupsd needs root, as CI has";
    const int port = FreePort();
    ASSERT_GT(port, 0);
    const std::string portText = std::to_string(port);
    const ProcessResult prepared =
        RunIn(dir_.path(), {"/bin/bash", script_, "prepare", dir_.path(), portText});
    ASSERT_EQ(prepared.status, 0) << prepared.out << prepared.err;
    const std::string conf = dir_.Path("cupsd.conf");
    const std::string files = dir_.Path("cups-files.conf");
    const std::string log = dir_.Path("log/cupsd.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // setpriv (util-linux, always there) asks for SIGTERM should the test die before its TearDown,
    // then becomes cupsd under the same pid.
    std::vector<std::string> args = {"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
    if (access("/usr/bin/setpriv", X_OK) == 0)
      args.insert(args.begin(), {"/usr/bin/setpriv", "--pdeathsig", "TERM"});
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A process group of its own, so that TearDown also ends the filters and backends it runs.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int rc = posix_spawn(&cupsd_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(rc, 0);
    ProcessSetup queues;
    queues.args = {"/bin/bash", script_,
                   "queues",    dir_.path(),
                   portText,    std::string(PARVELT_SOURCE_DIR) + "/packaging/parvelt-5x3.ppd"};
    queues.timeoutMs = 60'000;
    const ProcessResult added = RunProcess(queues);
    ASSERT_EQ(added.status, 0) << added.out << added.err;
    setenv("CUPS_SERVER", ("127.0.0.1:" + portText).c_str(), 1);
  }
  // Stops the scheduler by its pid, gives it 5 s to end, then kills its group and reaps it; the
  // folder goes with dir_.
  void TearDown() override {
    unsetenv("CUPS_SERVER");
    if (cupsd_ <= 0) return;
    kill(cupsd_, SIGTERM);
    for (int i = 0; i < 100 && ProcessAlive(cupsd_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(-cupsd_, SIGKILL);
    ReapGroup(cupsd_);
  }
  // The one job the backend has written, once it is there.
  std::string Job() const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& entry : fs::directory_iterator(dir_.Path("out"))) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") == std::string::npos) return entry.path().string();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }
  void PrintSample(Session& s, const std::string& target, const std::string& count) {
    ASSERT_TRUE(s.RunRoutine([&](App& app) {
      app.FromLines = kFrom;
      FillSampleLabel(app.ShipToLines);
      if (!target.empty()) app.printerTarget = target;
      PrintLabels(app, count);
    }));
  }
  const std::string script_ = std::string(PARVELT_SOURCE_DIR) + "/tests/e2e/private_cupsd.sh";
  TempDir dir_;
  pid_t cupsd_ = -1;
};

TEST_F(RealCups, LabelsRenderedOneFiveByThreeInchPageEach) {
  Session s;
  PrintSample(s, "cups:Labels", "3");
  EXPECT_EQ(s.Screen().find("rror"), std::string::npos) << s.Screen();
  const std::string job = Job();
  ASSERT_FALSE(job.empty()) << dir_.Read("log/error_log");
  const ProcessResult info = RunIn(dir_.path(), {"/usr/bin/pdfinfo", "-f", "1", "-l", "9", job});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +3\n"))) << info.out;
  for (int page = 1; page <= 3; ++page) {
    const std::regex size("Page +" + std::to_string(page) + " size: +360 x 216 pts");
    EXPECT_TRUE(std::regex_search(info.out, size)) << info.out;
  }
  const ProcessResult text = RunIn(dir_.path(), {"/usr/bin/pdftotext", "-layout", job, "-"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::string out = Squeezed(text.out);
  for (const char* line :
       {"From: Acme Shipping Ltd.", "Halifax, Nova Scotia",
        "TO: 1234567890123456789012345678901234567890", "xxxxxxxxxxxxxx TEST LABEL xxxxxxxxxxxxxx",
        "XXXXXXXXXXXXXXXXXXX, XXXXXXXXXXXXXXXXXXX", "XXXXXX Comment Line XXXXXX", "\n 1 of 3\n",
        "\n 3 of 3\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << text.out;
  }
  EXPECT_NE(out.find(std::string(49, '_')), std::string::npos) << text.out;
  // Each page holds its own label: the number of the second is on the second page.
  const size_t second = out.find('\f');
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(out.find(" 2 of 3", second), std::string::npos);
  EXPECT_EQ(out.substr(0, second).find(" 2 of 3"), std::string::npos);
}

// The printout of 16 records: two landscape letter pages (the form feed before record 16 is a page
// break), the dot-matrix codes gone from the text.
TEST_F(RealCups, LogPrintoutOnLandscapeLetterPages) {
  Session s;
  s.WriteFile("ship.shp", NumberedLog(16));
  ASSERT_TRUE(s.RunRoutine([](App& app) {
    app.printerTarget = "cups:Labels";
    PrintLog(app);
  }));
  const std::string job = Job();
  ASSERT_FALSE(job.empty()) << dir_.Read("log/error_log");
  const ProcessResult info = RunIn(dir_.path(), {"/usr/bin/pdfinfo", "-f", "1", "-l", "9", job});
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +2\n"))) << info.out;
  // Letter turned: 792 wide and 612 high, whether by its size or by a rotation of the page.
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Page +1 size: +792 x 612 pts")) ||
              (std::regex_search(info.out, std::regex("Page +1 size: +612 x 792 pts")) &&
               std::regex_search(info.out, std::regex("Page +1 rot: +(90|270)"))))
      << info.out;
  const ProcessResult text = RunIn(dir_.path(), {"/usr/bin/pdftotext", "-layout", job, "-"});
  const std::string out = Squeezed(text.out);
  const size_t second = out.find('\f');
  ASSERT_NE(second, std::string::npos) << text.out;
  EXPECT_NE(out.find("Logged Label Number 15 Number of Labels Printed was 15"), std::string::npos)
      << text.out;
  EXPECT_LT(out.find("Logged Label Number 15 "), second);
  EXPECT_GT(out.find("Logged Label Number 16 Number of Labels Printed was 16"), second);
  EXPECT_NE(out.find("Page - 2", second), std::string::npos);
  for (char code : {'\x0F', '\x12'}) EXPECT_EQ(text.out.find(code), std::string::npos);
}

TEST_F(RealCups, RawQueueGetsTheBytesUnchanged) {
  Session s;
  PrintSample(s, "", "2");  // the rig's printer file: the bytes as they should be
  const std::string want = s.Printed();
  ASSERT_EQ(std::count(want.begin(), want.end(), '\n'), 36);
  PrintSample(s, "lp:Raw", "2");
  const std::string job = Job();
  ASSERT_FALSE(job.empty()) << dir_.Read("log/error_log");
  std::string got;
  {
    std::ifstream in(job, std::ios::binary);
    got.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace parvelt::test

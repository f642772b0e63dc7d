#include "platform/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/rig.h"

namespace parvelt::test {
namespace {

// Returns the first code that is not zero. After a failed write Close is not called, and the
// printer is destroyed on return.
int PrintAll(const std::string& target, const std::string& bytes, int stallMs = kPrinterStallMs) {
  std::unique_ptr<PrinterDevice> printer;
  if (int code = PrinterDevice::Open(target, printer, stallMs)) return code;
  if (int code = printer->Write(bytes)) return code;
  return printer->Close();
}

TEST(Printer, PlainFileIsCreatedThenAppendedTo) {
  Session s;
  ASSERT_EQ(PrintAll(s.Path("printer.prn"), "one\r\n"), 0);
  ASSERT_EQ(PrintAll(s.Path("printer.prn"), "two\r\n"), 0);
  EXPECT_EQ(s.Printed(), "one\r\ntwo\r\n");
}

TEST(Printer, MissingTargetsAreNotFound) {
  Session s;
  std::unique_ptr<PrinterDevice> printer;
  EXPECT_EQ(PrinterDevice::Open(s.Path("gone/printer.prn"), printer), 76);
  EXPECT_EQ(PrinterDevice::Open("/dev/parvelt-no-such-printer", printer), 76);
  EXPECT_FALSE(s.Exists("gone"));
  struct stat st;
  EXPECT_NE(stat("/dev/parvelt-no-such-printer", &st), 0);  // a device path is never created
  // A FIFO nobody reads is a printer that is not there either.
  ASSERT_EQ(mkfifo(s.Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(PrinterDevice::Open(s.Path("fifo"), printer), 76);
}

TEST(Printer, FullDeviceIsOutOfPaper) { EXPECT_EQ(PrintAll("/dev/full", "line\r\n"), 27); }

TEST(Printer, NoProgressIsATimeOut) {
  Session s;
  ASSERT_EQ(mkfifo(s.Path("fifo").c_str(), 0600), 0);
  // O_NONBLOCK lets this open return before there is a writer. The open reader is what makes the
  // FIFO count as a printer that is there.
  const int reader = open(s.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto start = std::chrono::steady_clock::now();
  // More than a pipe holds, and nobody reading.
  EXPECT_EQ(PrintAll(s.Path("fifo"), std::string(1 << 20, 'x'), 200), 24);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  // Measured in real time: no earlier than the 200 ms limit, with ample room above it for a slow
  // machine.
  EXPECT_GE(ms, 200);
  EXPECT_LT(ms, 5000);
  close(reader);
}

// A stand-in for lp on the PATH: records its arguments and its standard input.
class FakeLp : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    bin_ = s_.Path("bin");
    ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
  // The script reads its whole input before it exits, so a nonzero status reports a job that was
  // taken and then failed.
  void Install(int exitStatus) {
    s_.WriteFile("bin/lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + s_.Path("args") +
                               "\"\ncat > \"" + s_.Path("job") + "\"\necho request id is q-1\n" +
                               "exit " + std::to_string(exitStatus) + "\n");
    ASSERT_EQ(chmod(s_.Path("bin/lp").c_str(), 0755), 0);
    // The folder goes in front so that this lp is found first; the old PATH stays behind it for
    // the cat the script runs.
    setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
  }
  Session s_;
  std::string bin_;
  std::string oldPath_;
};

TEST_F(FakeLp, QueueGetsTheRawJobOnStandardInput) {
  Install(0);
  ASSERT_EQ(PrintAll("lp:Labels", "line 1\r\nline 2\r\n"), 0);
  // The name after the colon becomes -d; plain lp, below, passes no queue at all.
  EXPECT_EQ(s_.ReadFile("args"), "-o\nraw\n-d\nLabels\n");
  EXPECT_EQ(s_.ReadFile("job"), "line 1\r\nline 2\r\n");
  ASSERT_EQ(PrintAll("lp", "x"), 0);
  EXPECT_EQ(s_.ReadFile("args"), "-o\nraw\n");
}

TEST_F(FakeLp, FailingOrMissingLpIsDeviceUnavailable) {
  Install(1);
  EXPECT_EQ(PrintAll("lp", "x"), 68);
  setenv("PATH", s_.Path("nothing-here").c_str(), 1);
  EXPECT_EQ(PrintAll("lp:Labels", "x"), 68);
}

}  // namespace
}  // namespace parvelt::test

// The real program with a printer that reads slowly: a FIFO whose reader (a thread of the test)
// takes a few bytes at a time through a one-page pipe, as a dot-matrix printer does. While the job
// runs the screen shows its progress and F9 at once, also while the printer takes nothing; a reader
// that goes away is a printer fault, and the program goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "log/log_fixtures.h"
#include "support/tmux.h"

namespace parvelt::test {
namespace {

using std::chrono::milliseconds;

// Reads the FIFO `chunk` bytes every `gap`, and closes it for good after `closeAfter` bytes; or
// stops reading after `pauseAfter` bytes until Resume.
class SlowReader {
 public:
  SlowReader(const std::string& path, size_t chunk, milliseconds gap, size_t closeAfter = SIZE_MAX,
             size_t pauseAfter = SIZE_MAX)
      : chunk_(chunk), gap_(gap), closeAfter_(closeAfter), pauseAfter_(pauseAfter) {
    mkfifo(path.c_str(), 0600);
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // tmux must not hold it
    if (fd_ >= 0) fcntl(fd_, F_SETPIPE_SZ, 4096);
    thread_ = std::thread([this] { Run(); });
  }
  ~SlowReader() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void Resume() { resumed_ = true; }
  std::string Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

 private:
  void Run() {
    std::string buffer(chunk_, '\0');
    while (!stop_ && fd_ >= 0) {
      const size_t have = Bytes().size();
      if (!resumed_ && have >= pauseAfter_) {
        std::this_thread::sleep_for(gap_);
        continue;
      }
      const size_t want = resumed_ ? chunk_ : std::min(chunk_, pauseAfter_ - have);
      const ssize_t n = read(fd_, buffer.data(), want);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.append(buffer, 0, static_cast<size_t>(n));
        if (bytes_.size() >= closeAfter_) {
          close(fd_);
          fd_ = -1;
        }
      }
      std::this_thread::sleep_for(gap_);
    }
  }
  int fd_ = -1;
  size_t chunk_;
  milliseconds gap_;
  size_t closeAfter_;
  size_t pauseAfter_;
  std::atomic<bool> resumed_{false};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string bytes_;
  std::thread thread_;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SlowPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  void Start(SlowReader& reader) {
    ASSERT_TRUE(reader.ok());
    TmuxOptions options;
    options.printer = fifo();
    ASSERT_TRUE(tmux.Start(options));
    ASSERT_TRUE(tmux.ReachMenu()) << tmux.Screen();
  }
  std::string fifo() const { return tmux.dir().Path("printer.fifo"); }
  // The number after "Printing Label no. " on row 8, or 0.
  int LabelShown() const {
    const std::string row = tmux.Row(8);
    const std::string text = std::string(16, ' ') + "Printing Label no. ";
    if (row.rfind(text, 0) != 0 || row.size() <= text.size()) return 0;
    return std::atoi(row.c_str() + text.size());
  }
  TmuxProgram tmux;
};

TEST_F(SlowPrinter, LabelRunShowsEachLabelAndF9AtOnce) {
  SlowReader reader(tmux.dir().Path("printer.fifo"), 32, milliseconds(10));
  Start(reader);
  tmux.Keys({"s"});
  ASSERT_TRUE(tmux.WaitForText("How Many Labels?")) << tmux.Screen();
  tmux.Type("30");
  tmux.Keys({"Enter"});
  std::set<int> seen;
  ASSERT_TRUE(tmux.WaitFor([&] {
    if (int n = LabelShown()) seen.insert(n);
    return seen.size() >= 2;
  })) << tmux.Screen();
  // A pipe takes bytes a page at a time, so the number moves on by a few labels at once.
  EXPECT_LT(*seen.rbegin(), 25) << seen.size() << " numbers seen, from " << *seen.begin();
  tmux.Keys({"F9"});
  // Row 25 changes while the run is still going: well before its end.
  ASSERT_TRUE(tmux.WaitFor(
      [&] { return tmux.Row(25).find("Package Numbering is OFF") != std::string::npos; },
      milliseconds(500)))
      << tmux.Screen();
  const int atF9 = LabelShown();
  EXPECT_GT(atF9, 0);
  EXPECT_LT(atF9, 29);
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor([&] { return Count(reader.Bytes(), std::string(49, '_')) == 30; }));
  const std::string printed = reader.Bytes();
  EXPECT_NE(printed.find(std::string(38, ' ') + " 1  of 30 \r\n"), std::string::npos);
  // The labels after the press have no number.
  EXPECT_EQ(printed.find(" 30  of 30 "), std::string::npos);
  EXPECT_LT(Count(printed, " of 30 "), 29U);
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST_F(SlowPrinter, LogPrintoutShowsTheRecordBeingPrinted) {
  tmux.dir().Write("ship.shp", NumberedLog(300));
  SlowReader reader(tmux.dir().Path("printer.fifo"), 256, milliseconds(10));
  Start(reader);
  tmux.Keys({"C-a"});
  ASSERT_TRUE(tmux.WaitForText("Shipping Log Maintance")) << tmux.Screen();
  tmux.Keys({"p"});
  std::set<int> seen;
  ASSERT_TRUE(tmux.WaitFor([&] {
    const std::string row = tmux.Row(1);
    if (row.rfind("Label No. ", 0) == 0) {
      const int n = std::atoi(row.c_str() + 10);
      EXPECT_NE(row.find("Shipped to:Company " + std::to_string(n)), std::string::npos) << row;
      seen.insert(n);
    }
    return seen.size() >= 3;
  })) << tmux.Screen();
  EXPECT_LT(*seen.rbegin(), 290);
  ASSERT_TRUE(tmux.WaitFor(
      [&] { return tmux.Screen().find("Shipping Log Maintance") != std::string::npos; },
      std::chrono::seconds(30)))
      << tmux.Screen();
  tmux.Keys({"q"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A printer that takes 4 KB and then waits: all the while, the screen is that of the record being
// printed (cleared, "Label No. n Shipped to:" and its company on row 1), not the log menu.
TEST_F(SlowPrinter, LogPrintoutShowsItsRecordWhileThePrinterStalls) {
  tmux.dir().Write("ship.shp", NumberedLog(300));
  SlowReader reader(tmux.dir().Path("printer.fifo"), 256, milliseconds(5), SIZE_MAX, 4096);
  Start(reader);
  tmux.Keys({"C-a"});
  ASSERT_TRUE(tmux.WaitForText("Shipping Log Maintance")) << tmux.Screen();
  tmux.Keys({"p"});
  ASSERT_TRUE(tmux.WaitFor([&] { return reader.Bytes().size() >= 4096; })) << tmux.Screen();
  const auto recordShown = [&](int& number) {
    const std::string screen = tmux.Screen();
    const std::string row = screen.substr(0, screen.find('\n'));
    if (row.rfind("Label No. ", 0) != 0) return false;
    number = std::atoi(row.c_str() + 10);
    return row.find("Shipped to:Company " + std::to_string(number)) != std::string::npos &&
           screen.find("Maintance") == std::string::npos &&
           screen.find("Selected") == std::string::npos;
  };
  // Once the pipe is full the program waits in its write; the screen then stays on one record.
  int first = 0;
  ASSERT_TRUE(tmux.WaitFor([&] {
    int later = 0;
    if (!recordShown(first)) return false;
    std::this_thread::sleep_for(milliseconds(300));
    return recordShown(later) && later == first;
  })) << tmux.Screen();
  EXPECT_EQ(reader.Bytes().size(), 4096U);
  EXPECT_LT(first, 300);
  reader.Resume();
  ASSERT_TRUE(tmux.WaitFor(
      [&] { return tmux.Screen().find("Shipping Log Maintance") != std::string::npos; },
      std::chrono::seconds(30)))
      << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor([&] { return Count(reader.Bytes(), "Logged Label Number") == 300; }))
      << Count(reader.Bytes(), "Logged Label Number") << " records printed";
  tmux.Keys({"q"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST_F(SlowPrinter, ReaderGoingAwayIsAPrinterFaultAndTheRunIsLogged) {
  SlowReader reader(tmux.dir().Path("printer.fifo"), 256, milliseconds(5), 2000);
  Start(reader);
  tmux.Keys({"s"});
  ASSERT_TRUE(tmux.WaitForText("How Many Labels?")) << tmux.Screen();
  tmux.Type("30");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitForRow(1, "Error  25  has occured")) << tmux.Screen();
  // A reader that has gone does not come back during the job: one report, and its key brings the
  // menu back with the rest of the job dropped.
  tmux.Keys({"x"});
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.MenuShown(); })) << tmux.Screen();
  const std::string log = tmux.dir().Read("ship.shp");
  EXPECT_EQ(Count(log, "\r\n"), 1U);
  EXPECT_NE(log.find("\",\"30\",\"1234567890123456789012345678901234567890\""), std::string::npos);
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Ten sample labels through a printer, from the menu back to the menu.
void PrintTenLabels(const TmuxProgram& tmux) {
  tmux.Keys({"s"});
  ASSERT_TRUE(tmux.WaitForText("How Many Labels?")) << tmux.Screen();
  tmux.Type("10");  // 4.5 KB: more than a one-page pipe holds
  tmux.Keys({"Enter"});
}

// A spooler that reads 200 bytes a second through a one-page pipe frees room for the program a
// page (20 s) at a time; the bytes it takes meanwhile are progress, so no label loses a line: it
// gets what a printer file gets.
TEST_F(SlowPrinter, AReaderOf200BytesASecondGetsEveryLabelWhole) {
  TmuxProgram reference;
  ASSERT_TRUE(reference.Start());
  ASSERT_TRUE(reference.ReachMenu()) << reference.Screen();
  PrintTenLabels(reference);
  ASSERT_TRUE(reference.WaitFor([&] { return reference.MenuShown(); })) << reference.Screen();
  const std::string expected = reference.dir().Read("printer.prn");
  ASSERT_EQ(Count(expected, "  of 10 \r\n"), 10U) << expected;

  SlowReader reader(tmux.dir().Path("printer.fifo"), 20, milliseconds(100));
  Start(reader);
  PrintTenLabels(tmux);
  ASSERT_TRUE(
      tmux.WaitFor([&] { return tmux.MenuShown() && reader.Bytes().size() >= expected.size(); },
                   std::chrono::seconds(90)))
      << reader.Bytes().size() << " bytes read; " << tmux.Screen();
  EXPECT_EQ(reader.Bytes(), expected);
  EXPECT_EQ(Count(tmux.dir().Read("ship.shp"), "\r\n"), 1U);
  tmux.Keys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  reference.Keys({"q"});
  EXPECT_EQ(reference.WaitForExit(), 0);
}

}  // namespace
}  // namespace parvelt::test

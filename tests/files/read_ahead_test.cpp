// The item reader with its read-ahead thread and without it: the same items, codes and offsets on
// files that span many blocks and wrap the ring, a read fault at the same item, seeks, an append
// while reading, and no thread left behind or hung on.
#include "files/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/block_scan.h"
#include "files/text_reader.h"
#include "support/rig.h"
#include "support/syscall_faults.h"

namespace parvelt::test {
namespace {

constexpr size_t kBlock = 64 * 1024;

// Waits (without a fixed time: until the state is there, or a minute has gone) for a condition.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The threads of this process. ThreadSanitizer's runtime starts a thread of its own when the
// program starts its first one, so the first count starts one first, joins it and waits until it
// has left the list: from then on a sanitizer's thread is there in every count alike.
int Threads() {
  static const bool settled = [] {
    std::atomic<pid_t> tid{0};
    std::thread([&tid] { tid = gettid(); }).join();
    const std::string task = "/proc/self/task/" + std::to_string(tid.load());
    return WaitFor([&task] { return access(task.c_str(), F_OK) != 0; });
  }();
  EXPECT_TRUE(settled);
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

// The offset of this process's descriptor open on path (the worker's read position), -1 if none.
long long DescriptorOffset(const std::string& path) {
  std::vector<std::string> fds;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') fds.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  for (const std::string& fd : fds) {
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + fd;
    const ssize_t n = readlink(link.c_str(), target.data(), target.size() - 1);
    if (n <= 0 || path != std::string_view(target.data(), static_cast<size_t>(n))) continue;
    std::ifstream info("/proc/self/fdinfo/" + fd);
    std::string key;
    long long pos = -1;
    if (info >> key >> pos && key == "pos:") return pos;
  }
  return -1;
}

// Records of four items, most of the common shape, some awkward: separators inside quotes, bare
// items, a lone CR or LF, blanks, a quote in a bare item, an item just over the limit, and now and
// then a record long enough to run across a block boundary.
std::string AwkwardLog(std::mt19937& random, size_t bytes) {
  std::string log;
  while (log.size() < bytes) {
    const unsigned kind = random() % 40;
    const bool longOne = random() % 3000 == 0;
    std::string line;
    for (int item = 0; item < 4; ++item) {
      if (item > 0) line += kind == 1 ? " ," : ",";
      std::string text(random() % 30, static_cast<char>('a' + item));
      if (kind == 2 && item == 1) text += ",\r\n";
      if (kind == 3 && item == 2) {
        line += "bare\"" + text;
        continue;
      }
      if (longOne && kind % 2 == 0 && item == 3)
        text = std::string(kMaxItem + 1 + random() % 3, 'L');
      if (longOne && kind % 2 == 1 && item == 0)
        text = std::string(kBlock - 100 + random() % 200, 'B');
      line += '"' + text + '"';
    }
    line += kind == 6 ? "\r" : kind == 7 ? "\n" : "\r\n";
    log += line;
  }
  return log;
}

struct Steps {
  std::vector<std::string> seen;  // what each call gave, and where the reader then stood
  int threadsWhileReading = 0;    // the most threads seen during the read
};

// Reads the whole file by a mix of the reader's calls, chosen by a seeded generator, so that both
// runs make the same calls and each call's result can be compared.
Steps ReadByMixedCalls(const std::string& dir, unsigned seed) {
  Steps steps;
  std::unique_ptr<TextReader> reader;
  EXPECT_EQ(TextReader::Open(dir, "ship.shp", reader), 0);
  if (!reader) return steps;
  std::mt19937 random(seed);
  for (int call = 0; !reader->AtEnd(); ++call) {
    std::string step;
    switch (random() % 5) {
      case 0: {
        std::array<std::string_view, 4> views{};
        if (reader->TakeLine(4, views.data())) {
          step = "line";
          for (std::string_view v : views) step += "|" + std::string(v);
        }
        break;
      }
      case 1:
        step =
            "lines " + std::to_string(reader->SkipLines(4, 1 + static_cast<long>(random() % 200)));
        break;
      case 2:
        step = "skip " + std::to_string(reader->SkipItems(1 + static_cast<int>(random() % 6)));
        break;
      case 3:
        step = "bytes " + std::string(reader->TakeLineBytes(4));
        break;
      default: {
        std::string item;
        const int code = reader->ReadItem(item);
        step = "item " + std::to_string(code) + " " + item;
      }
    }
    steps.seen.push_back(step + " @" + std::to_string(reader->Tell()) +
                         (reader->ItemCut() ? " cut" : ""));
    if (call % 64 == 0) steps.threadsWhileReading = std::max(steps.threadsWhileReading, Threads());
  }
  steps.seen.push_back("end " + std::to_string(reader->TakeError()) + " @" +
                       std::to_string(reader->Tell()));
  return steps;
}

struct LogCase {
  const char* name;
  std::string (*make)();
};

const LogCase kLogCases[] = {
    {"awkward records over 64 blocks",
     [] {
       std::mt19937 random(5);
       return AwkwardLog(random, 64 * kBlock);
     }},
    {"a whole number of blocks",
     [] {
       std::string log;
       for (int n = 0; log.size() < 40 * kBlock; ++n) log += "\"" + std::to_string(n) + "\"\r\n";
       log.resize(40 * kBlock - 2);
       return log + "\r\n";
     }},
    {"a Ctrl-Z deep in the file",
     [] {
       std::mt19937 random(9);
       std::string log = AwkwardLog(random, 30 * kBlock);
       return log + "\"a\",\"b\"\x1A" + AwkwardLog(random, 10 * kBlock);
     }},
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

// Each case runs with the processor's classifier and with the portable one.
class WithAndWithout : public ::testing::TestWithParam<std::tuple<LogCase, bool>> {
 protected:
  void SetUp() override { UsePortableClassifier(std::get<1>(GetParam())); }
  void TearDown() override {
    UsePortableClassifier(false);
    UseReadAhead(true);
  }
};

TEST_P(WithAndWithout, ReadsTheSameItemsCallByCall) {
  const LogCase& c = std::get<0>(GetParam());
  Session s;
  s.WriteFile("ship.shp", c.make());
  const int before = Threads();
  UseReadAhead(false);
  const Steps alone = ReadByMixedCalls(s.dir, 17);
  UseReadAhead(true);
  const Steps ahead = ReadByMixedCalls(s.dir, 17);
  EXPECT_EQ(alone.threadsWhileReading, before) << c.name;
  EXPECT_EQ(ahead.threadsWhileReading, before + 1) << c.name;  // the worker ran
  ASSERT_EQ(ahead.seen.size(), alone.seen.size()) << c.name;
  for (size_t i = 0; i < alone.seen.size(); ++i) {
    ASSERT_EQ(ahead.seen[i], alone.seen[i]) << c.name << " call " << i;
  }
  // A joined thread may still be listed for a moment while the kernel lets it go.
  EXPECT_TRUE(WaitFor([&] { return Threads() == before; })) << c.name << ": " << Threads();
}

INSTANTIATE_TEST_SUITE_P(Files, WithAndWithout,
                         ::testing::Combine(::testing::ValuesIn(kLogCases), ::testing::Bool()));

class ReadAheadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    StopFailingReads();
    UseReadAhead(true);
  }
  Session s;
};

// A numbered log of 4-item records, about blocks * 64 KiB.
std::string NumberedLog(size_t blocks) {
  std::string log;
  for (int n = 0; log.size() < blocks * kBlock; ++n) {
    log += "\"" + std::to_string(n) + "\",\"" + std::string(n % 50, 'q') + "\",\"x\",\"y\"\r\n";
  }
  return log;
}

// Where each record of such a log starts, read to its end by item skips.
std::vector<int64_t> RecordStarts(TextReader& reader) {
  std::vector<int64_t> starts;
  while (!reader.AtEnd()) {
    starts.push_back(reader.Tell());
    if (const int code = reader.SkipItems(4)) {
      ADD_FAILURE() << "skipping record " << starts.size() << ": " << code;
      break;
    }
  }
  return starts;
}

// A bad block deep in the file, past where the ring first wraps: the error comes at the same call,
// with the same items before it, as when the reader reads alone.
TEST_F(ReadAheadTest, AReadFaultDeepInTheFileIsMetAtTheSameItem) {
  s.WriteFile("ship.shp", NumberedLog(80));
  for (const off_t offset : {off_t{6 * kBlock}, off_t{37 * kBlock}, off_t{37 * kBlock + 1000}}) {
    ASSERT_TRUE(FailReadsFrom(s.Path("ship.shp"), offset));
    UseReadAhead(false);
    const Steps alone = ReadByMixedCalls(s.dir, 3);
    UseReadAhead(true);
    const Steps ahead = ReadByMixedCalls(s.dir, 3);
    StopFailingReads();
    EXPECT_EQ(ahead.seen, alone.seen) << offset;
    ASSERT_FALSE(alone.seen.empty());
    // The failed read was reported, where the first block from the offset on begins.
    const auto block = static_cast<off_t>(kBlock);
    const off_t failed = (offset + block - 1) / block * block;
    bool reported = false;
    for (const std::string& step : ahead.seen) {
      reported = reported || step == "skip 57 @" + std::to_string(failed) ||
                 step == "item 57  @" + std::to_string(failed) ||
                 step == "end 57 @" + std::to_string(failed);
    }
    EXPECT_TRUE(reported) << offset << ": " << ahead.seen.back();
  }
}

// Tell and Seek with the worker running: back and forth over the file, each seek reads the record
// told, and reading on from it crosses blocks (so a worker starts again) in step.
TEST_F(ReadAheadTest, SeekBackAndForthReadsTheRightRecords) {
  const std::string log = NumberedLog(60);
  s.WriteFile("ship.shp", log);
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "ship.shp", reader), 0);
  const std::vector<int64_t> starts = RecordStarts(*reader);
  EXPECT_EQ(reader->Tell(), static_cast<int64_t>(log.size()));
  const int records = static_cast<int>(starts.size());
  std::string item;
  for (const int n : {records - 1, 0, records / 2, 1777, records - 3000, 5, records / 3}) {
    ASSERT_EQ(reader->Seek(starts[static_cast<size_t>(n)]), 0);
    // 2500 records: several blocks, read by the worker once the first is used up.
    for (int m = n; m < std::min(records, n + 2500); ++m) {
      ASSERT_EQ(reader->ReadItem(item), 0) << n;
      ASSERT_EQ(item, std::to_string(m)) << n;
      ASSERT_EQ(reader->ReadItem(item), 0) << n;
      ASSERT_EQ(item, std::string(static_cast<size_t>(m % 50), 'q')) << n;
      ASSERT_EQ(reader->SkipItems(2), 0) << n;
    }
  }
  ASSERT_EQ(reader->Seek(starts[10]), 0);
  ASSERT_EQ(reader->ReadItem(item), 0);
  EXPECT_EQ(item, "10");
}

// Records another station appends while the worker is at or near the end are read, as they are
// without it.
TEST_F(ReadAheadTest, SeesWhatIsAppendedWhileItReads) {
  for (const bool ahead : {false, true}) {
    UseReadAhead(ahead);
    const std::string log = NumberedLog(24);
    s.WriteFile("ship.shp", log);
    std::unique_ptr<TextReader> reader;
    ASSERT_EQ(TextReader::Open(s.dir, "ship.shp", reader), 0);
    int n = 0;
    std::string item;
    while (reader->Tell() < static_cast<int64_t>(log.size()) - 5000) {
      ASSERT_EQ(reader->ReadItem(item), 0);
      ASSERT_EQ(item, std::to_string(n++));
      ASSERT_EQ(reader->SkipItems(3), 0);
    }
    const std::string path = s.Path("ship.shp");
    // The worker has read all there was (and may have met the end) before the append.
    if (ahead) {
      ASSERT_TRUE(
          WaitFor([&] { return DescriptorOffset(path) == static_cast<long long>(log.size()); }));
    }
    std::string more;
    for (int m = 0; m < 3000; ++m) more += "\"more" + std::to_string(m) + "\",\"\",\"\",\"\"\r\n";
    {
      std::ofstream out(path, std::ios::app | std::ios::binary);
      out << more;
    }
    while (!reader->AtEnd()) {
      ASSERT_EQ(reader->ReadItem(item), 0);
      ASSERT_EQ(reader->SkipItems(3), 0);
      ++n;
    }
    EXPECT_EQ(item, "more2999") << ahead;
    EXPECT_EQ(reader->Tell(), static_cast<int64_t>(log.size() + more.size())) << ahead;
  }
}

// A reader dropped in the middle of a large file while its worker sleeps on a full ring: the
// destructor wakes and joins the worker at once, and the thread is gone.
TEST_F(ReadAheadTest, DestroyingAReaderWithAFullRingReturnsAtOnce) {
  s.WriteFile("ship.shp", NumberedLog(200));
  const int before = Threads();
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "ship.shp", reader), 0);
  std::string item;
  const auto own = static_cast<int64_t>(kReadAheadAfter * kBlock);
  while (reader->Tell() <= own) ASSERT_EQ(reader->ReadItem(item), 0);
  EXPECT_EQ(Threads(), before + 1);
  // Its own first blocks, then the worker's: the one in hand and the rest of the ring.
  const long long full = own + static_cast<long long>(ReadAhead::kSlots * kBlock);
  ASSERT_TRUE(WaitFor([&] { return DescriptorOffset(s.Path("ship.shp")) == full; }));
  const auto start = std::chrono::steady_clock::now();
  reader.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_TRUE(WaitFor([&] { return Threads() == before; })) << Threads();
}

// A file of one block (a from.shp), and a seek followed by the few blocks of a step back in the
// viewer (up to 1024 records), start no thread.
TEST_F(ReadAheadTest, NoThreadForAFewBlocks) {
  const int before = Threads();
  s.WriteFile("from.shp", "\"Acme Ltd\"\r\n\"12 Road\"\r\n\"Town\"\r\n");
  std::unique_ptr<TextReader> from;
  ASSERT_EQ(TextReader::Open(s.dir, "from.shp", from), 0);
  std::string item;
  while (from->ReadItem(item) == 0) EXPECT_EQ(Threads(), before);
  EXPECT_EQ(item, "Town");

  s.WriteFile("ship.shp", NumberedLog(40));
  std::unique_ptr<TextReader> log;
  ASSERT_EQ(TextReader::Open(s.dir, "ship.shp", log), 0);
  const std::vector<int64_t> starts = RecordStarts(*log);
  EXPECT_TRUE(WaitFor([&] { return Threads() == before; }))  // the worker stopped at the end
      << Threads();
  ASSERT_EQ(log->Seek(starts[20000]), 0);
  ASSERT_EQ(log->ReadItem(item), 0);
  EXPECT_EQ(item, "20000");
  ASSERT_EQ(log->SkipItems(3 + 4 * 5000), 0);  // 5000 records: more than three blocks
  ASSERT_GT(log->Tell(), starts[20000] + static_cast<int64_t>(3 * kBlock));
  ASSERT_EQ(log->ReadItem(item), 0);
  EXPECT_EQ(item, "25001");
  EXPECT_EQ(Threads(), before);
}

// The ring alone on a descriptor: blocks in order with their counts, then the end; the
// descriptor stands after the last block read.
TEST_F(ReadAheadTest, TheRingHandsOverTheBlocksInOrder) {
  std::string bytes(kBlock * 3 * ReadAhead::kSlots + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  s.WriteFile("data.bin", bytes);
  const int fd = open(s.Path("data.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ReadAhead ahead(kBlock, 64);
  ASSERT_TRUE(ahead.Start(fd));
  std::string got;
  for (;;) {
    const ReadAhead::Block block = ahead.Next();
    ASSERT_GE(block.bytes, 0);
    if (block.bytes == 0) break;
    got.append(block.data, static_cast<size_t>(block.bytes));
  }
  ahead.Stop();
  EXPECT_FALSE(ahead.Running());
  EXPECT_EQ(got == bytes, true) << got.size() << " of " << bytes.size();
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(bytes.size()));
  close(fd);
}

}  // namespace
}  // namespace parvelt::test

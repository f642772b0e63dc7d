// Several stations on one folder, as separate processes running the real log code: appends,
// archives and the lock's time limit.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "files/log_appender.h"
#include "files/names.h"
#include "files/text_reader.h"
#include "log/logfile.h"
#include "log/record.h"
#include "support/process.h"
#include "support/rig.h"
#include "support/syscall_faults.h"

namespace parvelt::test {
namespace {

// The stations are processes waiting for one another in real time.
SystemClock gClock;

constexpr int kStations = 4;
constexpr int kAppendsEach = 250;

// Record i of station p: its lengths change from record to record, up to the entry limits, so
// that records straddle pages and blocks at every offset.
LogRecord StationRecord(int p, int i) {
  const auto text = [&](size_t limit, int salt) {
    const size_t length = 1 + static_cast<size_t>((p * 7 + i * 13 + salt * 5) % limit);
    return std::string(length, static_cast<char>('a' + (p + i + salt) % 26));
  };
  LogRecord record{"12-23-2026", "10:00:00", std::to_string(1 + (i % 99)), {}};
  record.shipTo[0] = "S" + std::to_string(p) + " R" + std::to_string(i);
  record.shipTo[1] = text(40, 1);
  record.shipTo[2] = text(19, 2);
  record.shipTo[3] = text(19, 3);
  record.shipTo[4] = text(19, 4);
  record.shipTo[5] = text(42, 5);
  return record;
}

size_t LinesOf(const std::string& path);
int ArchivesIn(const std::string& dir);

// The archives the test wants made while the stations append, and the log's length past which a
// station waits for them: on a loaded machine the archiver may get few turns, and the stations
// would be done before it had archived often enough for the test to mean anything.
constexpr int kArchivesWanted = 5;
constexpr size_t kLongLog = 48;

// Once half its appends are made, a station appends only while the log is short or the archives
// are made, so the archiver (which archives a log of 24 to 48 lines) always gets its turns; false
// when that takes a minute.
bool PaceForTheArchiver(const std::string& dir, int i) {
  if (i < kAppendsEach / 2) return true;
  const auto start = std::chrono::steady_clock::now();
  while (ArchivesIn(dir) < kArchivesWanted && LinesOf(DataPath(dir, kLogName)) >= kLongLog) {
    if (std::chrono::steady_clock::now() - start > std::chrono::minutes(1)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One station's appends, each a whole LogLabelRun's worth: open (lock), write, close.
int AppendAll(const std::string& dir, int p) {
  for (int i = 0; i < kAppendsEach; ++i) {
    if (!PaceForTheArchiver(dir, i)) return 13;
    std::unique_ptr<LogAppender> log;
    if (LogAppender::Open(dir, kLogName, IsTornRecord, gClock, log) != kOk) return 10;
    if (log->Write(RecordText(StationRecord(p, i))) != kOk) return 11;
    if (log->Close() != kOk) return 12;
  }
  return 0;
}

size_t LinesOf(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  char block[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<size_t>(n));
  close(fd);
  size_t lines = 0;
  for (char ch : bytes) lines += ch == '\n';
  return lines;
}

int ArchivesIn(const std::string& dir) {
  int archives = 0;
  DIR* folder = opendir(dir.c_str());
  while (dirent* entry = folder ? readdir(folder) : nullptr)
    archives += std::string(entry->d_name).rfind("arch-", 0) == 0;
  if (folder) closedir(folder);
  return archives;
}

// Archives the log whenever it holds a few dozen records, until the appenders are done (a byte
// on the pipe); the exit status is the number of archives made.
int ArchiveWhileAppending(const std::string& dir, int done) {
  int archives = 0;
  size_t every = 24;
  for (;;) {
    char byte = 0;
    const bool finished = ::read(done, &byte, 1) == 1;
    if (LinesOf(DataPath(dir, kLogName)) >= every || finished) {
      const std::string name = "arch-" + std::to_string(archives) + ".shp";
      const int code = RenameDataFile(dir, kLogName, name, gClock);
      if (code == kOk) {
        ++archives;
        every = 24 + static_cast<size_t>((archives * 11) % 25);
      } else if (code != kFileNotFound) {
        return 255;
      }
    }
    if (finished) return archives;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

pid_t Spawn(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    _exit(body());
  }
  return pid;
}

int ExitStatus(pid_t pid) {
  const int status = ReapGroup(pid);
  if (status < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> LogFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* folder = opendir(dir.c_str());
  while (dirent* entry = folder ? readdir(folder) : nullptr) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".shp") names.push_back(name);
  }
  if (folder) closedir(folder);
  return names;
}

// Every record of every file read back; a file must be whole records back to back, nothing else.
std::map<std::string, int> ReadBack(const Session& s, int& total) {
  std::map<std::string, int> seen;
  total = 0;
  for (const std::string& name : LogFiles(s.dir)) {
    std::unique_ptr<TextReader> reader;
    EXPECT_EQ(TextReader::Open(s.dir, name, reader), kOk) << name;
    if (!reader) continue;
    std::string rebuilt;
    LogRecord record;
    while (!reader->AtEnd()) {
      int got = 0;
      const int code = ReadRecord(*reader, SlotsOf(record), got);
      EXPECT_EQ(code, kOk) << name << " after " << total;
      if (code != kOk) break;
      rebuilt += RecordText(record);
      ++seen[RecordText(record)];
      ++total;
    }
    EXPECT_TRUE(rebuilt == s.ReadFile(name)) << name << " holds more than whole records";
  }
  return seen;
}

// Four stations append 250 records each while a fifth archives the log every few dozen records:
// every record ends up in exactly one file, whole and once. Run with PARVELT_TEST_NO_LOCKS=1 to
// see it fail: records are lost or glued when the appends are not locked.
TEST(Stations, ConcurrentAppendsAndArchivesKeepEveryRecordOnce) {
  Session s;
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK), 0);
  const pid_t archiver = Spawn([&] { return ArchiveWhileAppending(s.dir, pipeEnds[0]); });
  std::vector<pid_t> stations;
  stations.reserve(kStations);
  for (int p = 0; p < kStations; ++p)
    stations.push_back(Spawn([&, p] { return AppendAll(s.dir, p); }));
  for (pid_t pid : stations) EXPECT_EQ(ExitStatus(pid), 0);
  ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
  const int archives = ExitStatus(archiver);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  EXPECT_GE(archives, kArchivesWanted);
  EXPECT_NE(archives, 255);

  int total = 0;
  const std::map<std::string, int> seen = ReadBack(s, total);
  EXPECT_EQ(total, kStations * kAppendsEach);
  std::string notOnce;
  for (int p = 0; p < kStations; ++p) {
    for (int i = 0; i < kAppendsEach; ++i) {
      const auto found = seen.find(RecordText(StationRecord(p, i)));
      if (found == seen.end() || found->second != 1) {
        notOnce += " S" + std::to_string(p) + " R" + std::to_string(i);
      }
    }
  }
  EXPECT_EQ(notOnce, "") << "records not found exactly once";
}

// Another station that holds the log's lock, in a process of its own, for holdMs; returns once
// the lock is held.
pid_t HoldLock(const std::string& path, int holdMs) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    close(ready[0]);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
    if (::write(ready[1], "x", 1) != 1) _exit(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  const bool held = ::read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  return held ? pid : -1;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A station that finds the log locked waits its turn, and its record follows the holder's.
TEST(Stations, AppendAndArchiveWaitForTheHolderOfTheLock) {
  if (!LocksInForce()) GTEST_SKIP() << "locks taken out";
  Session s;
  const std::string first = RecordText(StationRecord(0, 0));
  s.WriteFile("ship.shp", first);
  const pid_t holder = HoldLock(s.Path("ship.shp"), 400);
  ASSERT_GT(holder, 0);
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<LogAppender> log;
  ASSERT_EQ(LogAppender::Open(s.dir, kLogName, IsTornRecord, gClock, log), kOk);
  EXPECT_GE(SecondsSince(start), 0.3);
  ASSERT_EQ(log->Write(RecordText(StationRecord(0, 1))), kOk);
  log.reset();
  EXPECT_EQ(ExitStatus(holder), 0);
  EXPECT_EQ(s.ReadFile("ship.shp"), first + RecordText(StationRecord(0, 1)));

  const pid_t second = HoldLock(s.Path("ship.shp"), 400);
  ASSERT_GT(second, 0);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(RenameDataFile(s.dir, kLogName, "12-23-26.shp", gClock), kOk);
  EXPECT_GE(SecondsSince(start), 0.3);
  EXPECT_EQ(ExitStatus(second), 0);
  EXPECT_FALSE(s.Exists("ship.shp"));
}

// A station that appended while another archived writes into the new log, not the archive.
TEST(Stations, AnAppendWaitingThroughAnArchiveGoesToTheNewLog) {
  if (!LocksInForce()) GTEST_SKIP() << "locks taken out";
  Session s;
  const std::string old = RecordText(StationRecord(1, 0));
  s.WriteFile("ship.shp", old);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // Forked before the lock is taken, so that the lock's descriptor is this process's alone.
  const pid_t appender = Spawn([&] {
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) return 3;
    std::unique_ptr<LogAppender> log;
    if (LogAppender::Open(s.dir, kLogName, IsTornRecord, gClock, log) != kOk) return 1;
    return log->Write(RecordText(StationRecord(1, 1))) == kOk ? 0 : 2;
  });
  const int fd = open(s.Path("ship.shp").c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);  // this test holds the lock, as an archiver would
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  close(go[0]);
  close(go[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the appender waits meanwhile
  ASSERT_EQ(rename(s.Path("ship.shp").c_str(), s.Path("12-23-26.shp").c_str()), 0);
  close(fd);
  EXPECT_EQ(ExitStatus(appender), 0);
  EXPECT_EQ(s.ReadFile("12-23-26.shp"), old);
  EXPECT_EQ(s.ReadFile("ship.shp"), RecordText(StationRecord(1, 1)));
}

// A lock not had within 10 seconds of the program's clock is the general report with code 70, and
// the log is untouched. The rig's clock is virtual: the wait takes a fraction of a second.
TEST(Stations, ALockHeldTooLongIsReportedAndNothingIsWritten) {
  if (!LocksInForce()) GTEST_SKIP() << "locks taken out";
  Session s;
  const std::string old = RecordText(StationRecord(2, 0));
  s.WriteFile("ship.shp", old);
  const pid_t holder = HoldLock(s.Path("ship.shp"), 60'000);
  ASSERT_GT(holder, 0);
  const auto start = std::chrono::steady_clock::now();
  double shownAt = -1;  // when the report first waited for a key
  s.terminal.onLook = [&] {
    if (shownAt < 0 && s.Row(1).substr(0, 22) == "Error  70  has occured") shownAt = s.Now();
  };
  s.At(11).Check([&] {
    EXPECT_EQ(s.Row(1).substr(0, 22), "Error  70  has occured");
    EXPECT_LT(SecondsSince(start), 5.0);
  });
  s.At(11).Type("k");
  s.RunRoutine([](App& app) {
    app.ShipToLines = {"", "A", "B", "C", "D", "E", "F"};
    LogLabelRun(app, "1");
  });
  kill(holder, SIGKILL);
  ExitStatus(holder);
  EXPECT_EQ(s.ReadFile("ship.shp"), old);
  EXPECT_GE(shownAt, 10.0);
  EXPECT_LT(shownAt, 10.5);
}

}  // namespace
}  // namespace parvelt::test

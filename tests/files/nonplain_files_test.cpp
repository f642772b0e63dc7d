// Data files that are not plain files: a folder, a FIFO, a link to /dev/null or /dev/zero, taken
// by the log appender and the item reader. None may block, spin, or report a failure that is
// none; a folder gives the same code to both.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "files/log_appender.h"
#include "files/text_reader.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// Nothing else holds the files' locks here, so no wait ever reads it.
FakeClock gClock;

bool NeverTorn(std::string_view) { return false; }

int Append(const std::string& dir) {
  std::unique_ptr<LogAppender> log;
  if (int code = LogAppender::Open(dir, "ship.shp", NeverTorn, gClock, log)) return code;
  if (int code = log->Write("\"r\"\r\n")) return code;
  return log->Close();
}

// The code of opening and reading the file to its end.
int ReadAll(const std::string& dir) {
  std::unique_ptr<TextReader> reader;
  if (int code = TextReader::Open(dir, "ship.shp", reader)) return code;
  std::string item;
  while (!reader->AtEnd()) {
    if (int code = reader->ReadItem(item)) return code;
  }
  return reader->TakeError();
}

TEST(NonPlainFiles, EachKindIsTakenAtOnceWithAFittingCode) {
  struct Case {
    const char* name;
    std::function<void(const Session&)> make;
    int append;
    int read;
  };
  const Case cases[] = {
      {"a folder", [](const Session& s) { mkdir(s.Path("ship.shp").c_str(), 0755); },
       kPathAccessError, kPathAccessError},
      {"a FIFO", [](const Session& s) { mkfifo(s.Path("ship.shp").c_str(), 0644); },
       kDeviceUnavailable, kDeviceUnavailable},
      {"a link to /dev/null",
       [](const Session& s) { symlink("/dev/null", s.Path("ship.shp").c_str()); }, kOk, kOk},
      {"a link to /dev/zero",
       [](const Session& s) { symlink("/dev/zero", s.Path("ship.shp").c_str()); }, kOk,
       kDeviceUnavailable},
      // A share that is not mounted: the record must not be skipped as a file not found.
      {"a link into a missing folder",
       [](const Session& s) { symlink("unmounted/ship.shp", s.Path("ship.shp").c_str()); },
       kPathAccessError, kFileNotFound},
  };
  for (const Case& c : cases) {
    Session s;
    c.make(s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Append(s.dir), c.append) << c.name;
    EXPECT_EQ(ReadAll(s.dir), c.read) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
  }
}

}  // namespace
}  // namespace parvelt::test

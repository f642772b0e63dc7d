#include "files/names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/log_appender.h"
#include "files/text_reader.h"
#include "files/text_writer.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// Nothing else holds the files' locks here, so no wait ever reads it.
FakeClock gClock;

TEST(FindName, MatchesWithoutCaseAndTheLowerCaseNameWins) {
  Session s;
  EXPECT_EQ(FindName(s.dir, "from.shp"), "");
  s.WriteFile("FROM.SHP", "\"upper\"");
  EXPECT_EQ(FindName(s.dir, "from.shp"), "FROM.SHP");
  // The lower-case name wins over another spelling, whichever is asked for.
  s.WriteFile("from.shp", "\"lower\"");
  EXPECT_EQ(FindName(s.dir, "from.shp"), "from.shp");
  EXPECT_EQ(FindName(s.dir, "From.Shp"), "from.shp");
}

TEST(DataFiles, DeleteAndRenameMatchNamesWithoutCase) {
  Session s;
  EXPECT_EQ(DeleteDataFile(s.dir, "ship.shp", gClock), 53);
  EXPECT_EQ(RenameDataFile(s.dir, "ship.shp", "12-23-26.shp", gClock), 53);
  s.WriteFile("Ship.Shp", "log");
  s.WriteFile("12-23-26.SHP", "archive");
  EXPECT_EQ(RenameDataFile(s.dir, "ship.shp", "12-23-26.shp", gClock), 58);
  EXPECT_EQ(s.ReadFile("Ship.Shp"), "log");
  EXPECT_EQ(s.ReadFile("12-23-26.SHP"), "archive");
  EXPECT_FALSE(s.Exists("12-23-26.shp"));
  ASSERT_EQ(RenameDataFile(s.dir, "ship.shp", "12-24-26.shp", gClock), 0);
  EXPECT_EQ(s.ReadFile("12-24-26.shp"), "log");
  EXPECT_FALSE(s.Exists("Ship.Shp"));
  EXPECT_EQ(DeleteDataFile(s.dir, "12-24-26.SHP", gClock), 0);
  EXPECT_FALSE(s.Exists("12-24-26.shp"));
}

// A folder for the name rule: files whose text is their name, and the one the rule picks.
struct NamedFolder {
  const char* name;
  std::vector<std::string> files;
  std::string chosen;  // empty: none matches
};

// Every file of the folder but the one picked still holds its name.
void ExpectOthersUntouched(const Session& s, const NamedFolder& f) {
  for (const std::string& file : f.files) {
    if (file != f.chosen) {
      EXPECT_EQ(s.ReadFile(file), file) << file << " was touched";
    }
  }
}

struct FileOperation {
  const char* name;
  std::function<int(const std::string& dir)> run;
  std::function<void(const Session& s, const NamedFolder& f)> check;
};

// Each operation asks for the file by another spelling of from.shp; a read leaves its item in
// readBack.
std::vector<FileOperation> FileOperations(std::string& readBack) {
  const auto noTorn = [](std::string_view) { return false; };
  return {
      {"read",
       [&readBack](const std::string& dir) {
         std::unique_ptr<TextReader> reader;
         if (ErrorCode code = TextReader::Open(dir, "FROM.shp", reader)) return code;
         return reader->ReadItem(readBack);
       },
       [&readBack](const Session&, const NamedFolder& f) { EXPECT_EQ(readBack, f.chosen); }},
      {"write",
       [](const std::string& dir) {
         std::unique_ptr<TextWriter> writer;
         if (ErrorCode code = TextWriter::Open(dir, "from.shp", gClock, writer)) return code;
         if (ErrorCode code = writer->Write("new")) return code;
         return writer->Close();
       },
       [](const Session& s, const NamedFolder& f) {
         EXPECT_EQ(s.ReadFile(f.chosen.empty() ? "from.shp" : f.chosen), "new");
         ExpectOthersUntouched(s, f);
       }},
      {"append",
       [noTorn](const std::string& dir) {
         std::unique_ptr<LogAppender> log;
         if (ErrorCode code = LogAppender::Open(dir, "From.SHP", noTorn, gClock, log)) return code;
         return log->Write("+\r\n");
       },
       [](const Session& s, const NamedFolder& f) {
         // A new file is made under the name asked for when nothing matches.
         EXPECT_EQ(s.ReadFile(f.chosen.empty() ? "From.SHP" : f.chosen),
                   (f.chosen.empty() ? "" : f.chosen + "\r\n") + "+\r\n");
         ExpectOthersUntouched(s, f);
       }},
      {"delete", [](const std::string& dir) { return DeleteDataFile(dir, "fRoM.sHp", gClock); },
       [](const Session& s, const NamedFolder& f) {
         EXPECT_FALSE(s.Exists(f.chosen));
         ExpectOthersUntouched(s, f);
       }},
      {"rename",
       [](const std::string& dir) { return RenameDataFile(dir, "FROM.shp", "kept.shp", gClock); },
       [](const Session& s, const NamedFolder& f) {
         EXPECT_EQ(s.ReadFile("kept.shp"), f.chosen);
         EXPECT_FALSE(s.Exists(f.chosen));
         ExpectOthersUntouched(s, f);
       }},
  };
}

// One rule for every operation: whichever spelling is asked for, the lower-case name when it
// exists, else the first match in byte order. Each folder holds files whose text is their name.
TEST(NameRule, EveryOperationReachesTheSameFile) {
  const NamedFolder folders[] = {
      {"exact", {"from.shp"}, "from.shp"},
      {"upper", {"FROM.SHP"}, "FROM.SHP"},
      {"mixed", {"From.Shp"}, "From.Shp"},
      {"two variants", {"From.Shp", "FROM.SHP"}, "FROM.SHP"},
      {"two variants and the lower case", {"FROM.SHP", "from.shp"}, "from.shp"},
      {"none", {"other.shp"}, ""},
  };
  std::string readBack;
  const std::vector<FileOperation> operations = FileOperations(readBack);
  for (const NamedFolder& folder : folders) {
    for (const FileOperation& operation : operations) {
      SCOPED_TRACE(std::string(folder.name) + ", " + operation.name);
      Session s;
      for (const std::string& file : folder.files) s.WriteFile(file, file);
      readBack.clear();
      const int code = operation.run(s.dir);
      const bool creates =
          operation.name == std::string("write") || operation.name == std::string("append");
      if (folder.chosen.empty() && !creates) {
        EXPECT_EQ(code, 53);
        ExpectOthersUntouched(s, folder);
        continue;
      }
      ASSERT_EQ(code, 0);
      operation.check(s, folder);
    }
  }
}

// The umask in force for one scope, put back at its end.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(umask(mask)) {}
  ~UmaskScope() { umask(old_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t old_;
};

mode_t PermissionsOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A new log, a new return address and an archive of the log take the umask, as any Unix tool's
// files do: a group that shares the folder (umask 002) may append to a log another account began.
TEST(NewFiles, TakeTheUmask) {
  for (const mode_t mask : {mode_t{002}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    const UmaskScope scope(mask);
    Session s;
    std::unique_ptr<LogAppender> log;
    ASSERT_EQ(LogAppender::Open(
                  s.dir, "ship.shp", [](std::string_view) { return false; }, gClock, log),
              0);
    ASSERT_EQ(log->Write("\"1\"\r\n"), 0);
    log.reset();
    std::unique_ptr<TextWriter> writer;
    ASSERT_EQ(TextWriter::Open(s.dir, "from.shp", gClock, writer), 0);
    ASSERT_EQ(writer->Write("\"A\"\r\n"), 0);
    ASSERT_EQ(writer->Close(), 0);
    EXPECT_EQ(PermissionsOf(s.Path("ship.shp")), 0666 & ~mask);
    EXPECT_EQ(PermissionsOf(s.Path("from.shp")), 0666 & ~mask);
    ASSERT_EQ(RenameDataFile(s.dir, "ship.shp", "12-23-26.shp", gClock), 0);
    EXPECT_EQ(PermissionsOf(s.Path("12-23-26.shp")), 0666 & ~mask);
  }
}

// A save keeps the mode of the file it replaces, whatever the umask.
TEST(NewFiles, ASaveKeepsTheOldMode) {
  const UmaskScope scope(077);
  Session s;
  s.WriteFile("from.shp", "\"old\"\r\n");
  ASSERT_EQ(chmod(s.Path("from.shp").c_str(), 0664), 0);
  std::unique_ptr<TextWriter> writer;
  ASSERT_EQ(TextWriter::Open(s.dir, "from.shp", gClock, writer), 0);
  ASSERT_EQ(writer->Write("\"new\"\r\n"), 0);
  ASSERT_EQ(writer->Close(), 0);
  EXPECT_EQ(PermissionsOf(s.Path("from.shp")), 0664U);
}

}  // namespace
}  // namespace parvelt::test

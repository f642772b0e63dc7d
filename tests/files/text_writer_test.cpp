#include "files/text_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/errors.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// Nothing else holds the files' locks here, so no wait ever reads it.
FakeClock gClock;

TEST(TextWriter, ReplaceKeepsTheExistingNameAndLeavesNoTemporary) {
  Session s;
  s.WriteFile("FROM.SHP", "old");
  ASSERT_EQ(chmod(s.Path("FROM.SHP").c_str(), 0640), 0);
  std::unique_ptr<TextWriter> writer;
  ASSERT_EQ(TextWriter::Open(s.dir, "from.shp", gClock, writer), 0);
  EXPECT_EQ(s.ReadFile("FROM.SHP"), "old");  // untouched until the close
  ASSERT_EQ(writer->Write("new\r\n"), 0);
  ASSERT_EQ(writer->Close(), 0);
  writer.reset();
  EXPECT_EQ(s.ReadFile("FROM.SHP"), "new\r\n");
  EXPECT_FALSE(s.Exists("from.shp"));
  EXPECT_FALSE(s.Exists("FROM.SHP.tmp"));
  // The old file's mode, whatever the umask.
  struct stat st;
  ASSERT_EQ(stat(s.Path("FROM.SHP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640U);
}

TEST(TextWriter, AbandonedReplaceLeavesTheOldFile) {
  Session s;
  s.WriteFile("from.shp", "old");
  {
    std::unique_ptr<TextWriter> writer;
    ASSERT_EQ(TextWriter::Open(s.dir, "from.shp", gClock, writer), 0);
    ASSERT_EQ(writer->Write("half"), 0);
  }
  EXPECT_EQ(s.ReadFile("from.shp"), "old");
  EXPECT_FALSE(s.Exists("from.shp.tmp"));
}

int Save(const std::string& dir, std::string_view bytes) {
  std::unique_ptr<TextWriter> writer;
  if (int code = TextWriter::Open(dir, "from.shp", gClock, writer)) return code;
  if (int code = writer->Write(bytes)) return code;
  return writer->Close();
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Two saves at once (two stations) each write a temporary file of their own: neither empties the
// other's, both renames succeed, and the file is whole, the later one's.
TEST(TextWriter, OverlappingSavesEachKeepTheirOwnTemporaryFile) {
  Session s;
  s.WriteFile("from.shp", "old");
  std::unique_ptr<TextWriter> first;
  std::unique_ptr<TextWriter> second;
  ASSERT_EQ(TextWriter::Open(s.dir, "from.shp", gClock, first), 0);
  ASSERT_EQ(first->Write("first\r\n"), 0);
  ASSERT_EQ(TextWriter::Open(s.dir, "from.shp", gClock, second), 0);
  ASSERT_EQ(second->Write("second\r\n"), 0);
  ASSERT_EQ(first->Close(), 0);
  EXPECT_EQ(s.ReadFile("from.shp"), "first\r\n");
  ASSERT_EQ(second->Close(), 0);
  EXPECT_EQ(s.ReadFile("from.shp"), "second\r\n");
}

// A from.shp that is a link: the file it leads to gets the new text and the link stays a link.
TEST(TextWriter, ALinkIsFollowedAndKept) {
  Session s;
  ASSERT_EQ(mkdir(s.Path("shared").c_str(), 0755), 0);
  s.WriteFile("shared/address.txt", "old");
  ASSERT_EQ(symlink("shared/address.txt", s.Path("from.shp").c_str()), 0);
  ASSERT_EQ(Save(s.dir, "new\r\n"), 0);
  EXPECT_TRUE(S_ISLNK(ModeOf(s.Path("from.shp"))));
  EXPECT_EQ(s.ReadFile("shared/address.txt"), "new\r\n");
  EXPECT_EQ(s.ReadFile("from.shp"), "new\r\n");
  // A link to a file not there yet makes that file.
  ASSERT_EQ(unlink(s.Path("shared/address.txt").c_str()), 0);
  ASSERT_EQ(Save(s.dir, "again\r\n"), 0);
  EXPECT_TRUE(S_ISLNK(ModeOf(s.Path("from.shp"))));
  EXPECT_EQ(s.ReadFile("shared/address.txt"), "again\r\n");
}

// A link into a folder that is not there (a share not mounted) is a failure to report, not a
// file not found that a load would skip.
TEST(TextWriter, ALinkIntoAMissingFolderIsAnAccessError) {
  Session s;
  ASSERT_EQ(symlink("unmounted/address.txt", s.Path("from.shp").c_str()), 0);
  EXPECT_EQ(Save(s.dir, "new\r\n"), kPathAccessError);
  EXPECT_FALSE(s.Exists("unmounted"));
}

// The new file keeps the old one's mode, owner and group.
TEST(TextWriter, TheOldFilesModeAndOwnerAreKept) {
  Session s;
  s.WriteFile("from.shp", "old");
  ASSERT_EQ(chmod(s.Path("from.shp").c_str(), 0600), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(s.Path("from.shp").c_str(), 1234, 5678), 0);
  }
  ASSERT_EQ(Save(s.dir, "new\r\n"), 0);
  EXPECT_EQ(ModeOf(s.Path("from.shp")) & 07777, 0600U);
  if (root) {
    struct stat st {};
    ASSERT_EQ(stat(s.Path("from.shp").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234U);
    EXPECT_EQ(st.st_gid, 5678U);
  }
  ASSERT_EQ(chmod(s.Path("from.shp").c_str(), 0640), 0);
  ASSERT_EQ(Save(s.dir, "newer\r\n"), 0);
  EXPECT_EQ(ModeOf(s.Path("from.shp")) & 07777, 0640U);
  EXPECT_EQ(s.ReadFile("from.shp"), "newer\r\n");
}

}  // namespace
}  // namespace parvelt::test

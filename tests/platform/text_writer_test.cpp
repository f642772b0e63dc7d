/*
 * Checks that a file is replaced only when the writer is closed: until then the old contents stay,
 * and a writer destroyed early leaves them and no temporary file.
 */
#include "platform/text_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "support/rig.h"

namespace parvelt::test {
namespace {

TEST(TextWriter, ReplaceKeepsTheExistingNameAndLeavesNoTemporary) {
  Session s;
  s.WriteFile("FROM.SHP", "old");
  std::unique_ptr<TextWriter> writer;
  ASSERT_EQ(TextWriter::Open(s.dir, "from.shp", writer), 0);
  EXPECT_EQ(s.ReadFile("FROM.SHP"), "old");  // untouched until the close
  ASSERT_EQ(writer->Write("new\r\n"), 0);
  ASSERT_EQ(writer->Close(), 0);
  writer.reset();
  EXPECT_EQ(s.ReadFile("FROM.SHP"), "new\r\n");
  EXPECT_FALSE(s.Exists("from.shp"));
  EXPECT_FALSE(s.Exists("FROM.SHP.tmp"));
  struct stat st;
  ASSERT_EQ(stat(s.Path("FROM.SHP").c_str(), &st), 0);
  // The umask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // With a umask of 077, for example, 0644 becomes 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask);
}

TEST(TextWriter, AbandonedReplaceLeavesTheOldFile) {
  Session s;
  s.WriteFile("from.shp", "old");
  {
    // The inner block destroys the writer without a Close.
    std::unique_ptr<TextWriter> writer;
    ASSERT_EQ(TextWriter::Open(s.dir, "from.shp", writer), 0);
    ASSERT_EQ(writer->Write("half"), 0);
  }
  EXPECT_EQ(s.ReadFile("from.shp"), "old");
  EXPECT_FALSE(s.Exists("from.shp.tmp"));
}

}  // namespace
}  // namespace parvelt::test

/*
 * Checks that data files are found, deleted and renamed whatever the case of their names, on real
 * files in a Session's folder. FindName returns the spelling on disk, or an empty string when
 * nothing matches.
 */
#include "platform/names.h"

#include <gtest/gtest.h>

#include <string>

#include "support/rig.h"

namespace parvelt::test {
namespace {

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
  EXPECT_EQ(DeleteDataFile(s.dir, "ship.shp"), 53);
  EXPECT_EQ(RenameDataFile(s.dir, "ship.shp", "12-23-26.shp"), 53);
  s.WriteFile("Ship.Shp", "log");
  s.WriteFile("12-23-26.SHP", "archive");
  // The target exists in another spelling, so the rename is refused and both files keep their
  // contents.
  EXPECT_EQ(RenameDataFile(s.dir, "ship.shp", "12-23-26.shp"), 58);
  EXPECT_EQ(s.ReadFile("Ship.Shp"), "log");
  EXPECT_EQ(s.ReadFile("12-23-26.SHP"), "archive");
  EXPECT_FALSE(s.Exists("12-23-26.shp"));
  // The new name takes the spelling asked for, while the source was matched as Ship.Shp.
  ASSERT_EQ(RenameDataFile(s.dir, "ship.shp", "12-24-26.shp"), 0);
  EXPECT_EQ(s.ReadFile("12-24-26.shp"), "log");
  EXPECT_FALSE(s.Exists("Ship.Shp"));
  EXPECT_EQ(DeleteDataFile(s.dir, "12-24-26.SHP"), 0);
  EXPECT_FALSE(s.Exists("12-24-26.shp"));
}

}  // namespace
}  // namespace parvelt::test

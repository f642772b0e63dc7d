#include "entry/fromaddress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "labels/printing.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

const std::string kDefaults[] = {"Your Company Name", "123 Main Street", "Your City",
                                 "Province, Country", "A1A 1A1"};

void Load(Session& s, double extra = 5) {
  ASSERT_TRUE(s.RunRoutine(
      [&](App& app) {
        app.FromLines[6] = "kept";
        LoadFromAddress(app, app.FromLines);
      },
      extra));
}

void ExpectDefaults(const Session& s, size_t fromSlot = 1) {
  for (size_t slot = fromSlot; slot <= 5; ++slot)
    EXPECT_EQ(s.app.FromLines[slot], kDefaults[slot - 1]);
}

TEST(LoadFromAddress, MissingFileKeepsTheDefaultsAfterABadFileNameMessage) {
  Session s;
  s.At(1).Check([&] { EXPECT_EQ(s.Text(25, 32, 23), "Bad File Name or Number"); });
  Load(s);
  ExpectDefaults(s);
  EXPECT_EQ(s.app.FromLines[6], "kept");
  EXPECT_EQ(s.app.ErrorContext, "FromData");
  EXPECT_EQ(s.app.ResumePoint, 0);
  EXPECT_EQ(s.Now(), 3.0);
  EXPECT_FALSE(s.Exists("from.shp"));
}

TEST(LoadFromAddress, EmptyFileIsReportedThenTheDefaultsStay) {
  Session s;
  s.WriteFile("from.shp", "");
  s.At(1).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  62  has occured"); }).Type("k");
  Load(s);
  ExpectDefaults(s);
  EXPECT_EQ(s.app.ResumePoint, 2);
  EXPECT_TRUE(s.app.keys.empty());
}

// Items read before the end keep the file's texts; one report for the whole read.
TEST(LoadFromAddress, ShortFileKeepsWhatItHasAndDefaultsTheRest) {
  Session s;
  s.WriteFile("from.shp", "\"Acme\",\"1 Road\"\r\n");
  s.At(1).Type("k");
  s.At(2).Type("x");
  Load(s);
  EXPECT_EQ(s.app.FromLines[1], "Acme");
  EXPECT_EQ(s.app.FromLines[2], "1 Road");
  ExpectDefaults(s, 3);
  EXPECT_EQ(s.app.FromLines[6], "kept");
  EXPECT_EQ(s.Now(), 1.0);  // the key at 2 s was not waited for
}

TEST(LoadFromAddress, ReadsTheOneLineFormAndTheOneItemALineForm) {
  const std::string forms[] = {
      "\"Acme, Inc.\",\"12 Dock Road\",\"Halifax\",\"NS\",\"B3H 1A1\",\"extra\"\r\n",
      "  \"Acme, Inc.\"\r\n12 Dock Road\r\nHalifax\nNS\r\"B3H 1A1\"  \r\nextra\r\n",
  };
  for (const std::string& form : forms) {
    Session s;
    s.WriteFile("from.shp", form);
    Load(s);
    const Lines expected{"", "Acme, Inc.", "12 Dock Road", "Halifax", "NS", "B3H 1A1", "extra"};
    EXPECT_EQ(s.app.FromLines, expected);
    EXPECT_EQ(s.Now(), 0.0);  // no message, no pause
  }
}

TEST(LoadFromAddress, FindsTheFileWhateverTheCaseOfItsName) {
  Session s;
  s.WriteFile("FROM.SHP", "\"Upper\",\"b\",\"c\",\"d\",\"e\",\"f\"\r\n");
  Load(s);
  EXPECT_EQ(s.app.FromLines[1], "Upper");
}

}  // namespace
}  // namespace parvelt::test

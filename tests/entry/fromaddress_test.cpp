#include "entry/fromaddress.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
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

// The entries of a folder, "." and ".." left out.
int CountFiles(const std::string& dir) {
  int count = 0;
  DIR* folder = opendir(dir.c_str());
  while (dirent* entry = folder ? readdir(folder) : nullptr) {
    if (entry->d_name[0] != '.') ++count;
  }
  if (folder) closedir(folder);
  return count;
}

void ExpectDefaults(const Session& s, size_t fromSlot = 1) {
  for (size_t slot = fromSlot; slot <= 5; ++slot)
    EXPECT_EQ(s.app.FromLines[slot], kDefaults[slot - 1]);
}

// A FIFO named from.shp (nobody writing to it) would hold the open for ever: it is refused at
// once with the general report, and the defaults stay.
TEST(LoadFromAddress, AFifoIsRefusedAtOnce) {
  Session s;
  ASSERT_EQ(mkfifo(s.Path("from.shp").c_str(), 0644), 0);
  s.At(0.5).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  68  has occured"); });
  s.At(0.5).Type("k");
  Load(s);
  ExpectDefaults(s);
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
  double loadedAt = 0;
  char next = 0;
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.FromLines[6] = "kept";
    LoadFromAddress(app, app.FromLines);
    loadedAt = s.Now();
    next = ReadChar(app);
  }));
  EXPECT_EQ(s.app.FromLines[1], "Acme");
  EXPECT_EQ(s.app.FromLines[2], "1 Road");
  ExpectDefaults(s, 3);
  EXPECT_EQ(s.app.FromLines[6], "kept");
  // One report, ended by the key at 1 s: the key at 2 s is left for the next read.
  EXPECT_EQ(loadedAt, 1.0);
  EXPECT_EQ(next, 'x');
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

// The five form lines typed one after another, each ended by Enter.
std::string Typed(const std::string& a, const std::string& b, const std::string& c,
                  const std::string& d, const std::string& e) {
  return a + "\r" + b + "\r" + c + "\r" + d + "\r" + e + "\r";
}

void Edit(Session& s, const std::string& keys, double extra = 5) {
  s.At(0).Type(keys);
  ASSERT_TRUE(s.RunRoutine([&](App& app) { EditFromAddress(app, app.FromLines); }, extra));
}

TEST(EditFromAddress, SavesTheSixFieldsOnOneLineKeepingTheSixthText) {
  Session s;
  s.WriteFile("from.shp", "\"Old\",\"b\",\"c\",\"d\",\"e\",\"extra\"\r\n");
  s.app.FromLines[6] = "extra";
  Edit(s, Typed("Smith, Jones & Co.", "9 Elm St", "Truro", "NS, Canada", "B2N 5E3") + "yy");
  EXPECT_EQ(
      s.ReadFile("from.shp"),
      "\"Smith, Jones & Co.\",\"9 Elm St\",\"Truro\",\"NS, Canada\",\"B2N 5E3\",\"extra\"\r\n");
  EXPECT_EQ(s.Text(24, 20, 38), "Do you want this Address Saved (Y/N)? ");
  EXPECT_EQ(s.Beeps(), 2);
  EXPECT_EQ(s.app.con.Foreground(), 2);
  // Read back whole, the comma included, and the sixth text survives a second edit and save.
  Load(s);
  EXPECT_EQ(s.app.FromLines[1], "Smith, Jones & Co.");
  EXPECT_EQ(s.app.FromLines[4], "NS, Canada");
  EXPECT_EQ(s.app.FromLines[6], "extra");
  Edit(s, Typed("Two", "b", "c", "d", "e") + "yy");
  EXPECT_EQ(s.ReadFile("from.shp"), "\"Two\",\"b\",\"c\",\"d\",\"e\",\"extra\"\r\n");
}

TEST(EditFromAddress, EmptySixthTextIsTwoQuotes) {
  Session s;
  Edit(s, Typed("a", "b", "c", "d", "e") + "yy");
  EXPECT_EQ(s.ReadFile("from.shp"), "\"a\",\"b\",\"c\",\"d\",\"e\",\"\"\r\n");
}

TEST(EditFromAddress, NoAtTheSaveQuestionLeavesTheFileButLabelsUseTheNewAddress) {
  Session s;
  const std::string old = "\"Old\",\"b\",\"c\",\"d\",\"e\",\"\"\r\n";
  s.WriteFile("from.shp", old);
  Edit(s, Typed("New Co", "1 St", "Town", "Prov", "Z1Z") + "yn");
  EXPECT_EQ(s.ReadFile("from.shp"), old);
  EXPECT_EQ(s.app.FromLines[1], "New Co");
  ASSERT_TRUE(s.RunRoutine([&](App& app) { PrintLabels(app, "1"); }));
  EXPECT_EQ(s.Printed().substr(0, 16), "\r\nFrom: New Co\r\n");
}

TEST(EditFromAddress, NoAtTheConfirmationBringsBackAnEmptyForm) {
  Session s;
  s.At(1).Check([&] {
    EXPECT_EQ(s.Text(7, 10, 22), "Enter Company Name  : ");
    EXPECT_EQ(s.Text(7, 32, 40), std::string(40, '\xB0'));
    EXPECT_EQ(s.Text(9, 6, 69), std::string(69, ' '));  // nothing of the first round is left
  });
  s.At(0).Type(Typed("First", "b", "c", "d", "e") + "n");
  s.At(1).Type(Typed("Second", "b", "c", "d", "e") + "yy");
  ASSERT_TRUE(s.RunRoutine([&](App& app) { EditFromAddress(app, app.FromLines); }));
  EXPECT_EQ(s.ReadFile("from.shp").substr(0, 9), "\"Second\",");
}

// The form is drawn in green on black on a screen cleared in those colours, whatever colours the
// screen before it left.
TEST(EditFromAddress, FormInGreenOnAScreenClearedInGreen) {
  Session s;
  s.At(0.5).Check([&] {
    EXPECT_EQ(s.CellAt(2, 40), (Cell{' ', 2, 0}));   // above the frame
    EXPECT_EQ(s.CellAt(24, 70), (Cell{' ', 2, 0}));  // below it
    EXPECT_EQ(s.CellAt(5, 5), (Cell{0xC9, 2, 0}));   // the frame's corners
    EXPECT_EQ(s.CellAt(20, 75), (Cell{0xBC, 2, 0}));
    EXPECT_EQ(s.CellAt(5, 34), (Cell{'F', 2, 0}));  // " From Address " from column 33
    EXPECT_EQ(s.CellAt(7, 10), (Cell{'E', 2, 0}));  // the first prompt
  });
  s.At(1).Type(Typed("a", "b", "c", "d", "e") + "yn");
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    SetColors(app, 14, 1);
    EditFromAddress(app, app.FromLines);
  }));
  EXPECT_FALSE(s.Exists("from.shp"));
}

TEST(EditFromAddress, TypedQuoteIsStoredAsApostropheButPrintedAsTyped) {
  Session s;
  Edit(s, Typed("The \"Big\" Shop", "b", "c", "d", "e") + "yy");
  EXPECT_EQ(s.ReadFile("from.shp"), "\"The 'Big' Shop\",\"b\",\"c\",\"d\",\"e\",\"\"\r\n");
  ASSERT_TRUE(s.RunRoutine([&](App& app) { PrintLabels(app, "1"); }));
  EXPECT_EQ(s.Printed().substr(0, 24), "\r\nFrom: The \"Big\" Shop\r\n");
}

// A save that cannot be made (here the file-size limit stops the write half-way) is reported and
// leaves the old file whole, with no temporary file left behind.
TEST(EditFromAddress, FailedSaveLeavesTheOldFileWhole) {
  Session s;
  const std::string old = "\"Old\",\"b\",\"c\",\"d\",\"e\",\"x\"\r\n";
  s.WriteFile("from.shp", old);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limit = saved;
  limit.rlim_cur = 10;
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  s.At(0.5).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  57  has occured"); });
  s.At(0.5).Type("k");
  Edit(s, Typed("New", "b", "c", "d", "e") + "yy");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(s.ReadFile("from.shp"), old);
  EXPECT_EQ(CountFiles(s.dir), 1);
}

// FROM.SHP is read under "FROM.shp" and written back under its own name by the R command.
TEST(ReturnAddressCommand, UpperCaseFileIsReadAndWrittenBackUnderItsOwnName) {
  Session s;
  s.WriteFile("FROM.SHP", "\"Upper Co\",\"b\",\"c\",\"d\",\"e\",\"six\"\r\n");
  s.At(6).Check([&] { EXPECT_EQ(s.app.FromLines[1], "Upper Co"); });
  s.At(6).Type("rn" + Typed("Lower Co", "b", "c", "d", "e") + "yy");
  s.At(8).Check([&] { EXPECT_EQ(s.Text(4, 22, 12), "Sample label"); });
  s.At(8).Type("q");
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.ReadFile("FROM.SHP"), "\"Lower Co\",\"b\",\"c\",\"d\",\"e\",\"six\"\r\n");
  EXPECT_FALSE(s.Exists("from.shp"));
}

}  // namespace
}  // namespace parvelt::test

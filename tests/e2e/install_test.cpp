// Installing puts the program and its man page under the prefix, and the installed program runs;
// the man page and --help both cover the keys, the files, PARVELT_PRINTER, --log-csv and the exit
// status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/process.h"

namespace parvelt::test {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Texts both the man page and --help must carry (the man page escapes its hyphens).
struct Topic {
  const char* man;
  const char* help;
};
constexpr Topic kTopics[] = {
    {"PARVELT_PRINTER", "PARVELT_PRINTER"},
    {R"(\-\-log\-csv)", "--log-csv"},
    {"from.shp", "from.shp"},
    {"ship.shp", "ship.shp"},
    {"mm-dd-yy.shp", "mm-dd-yy.shp"},
    {"F9", "F9"},
    {"Ctrl-A", "Ctrl-A"},
    {"EXIT STATUS", "Exit status"},
    {"128", "128"},
    {"lp:", "lp:QUEUE"},
    {"cups:", "cups:QUEUE"},
};

TEST(Install, PutsTheProgramAndItsManPageUnderThePrefix) {
  TempDir prefix;
  const ProcessResult install =
      RunIn("", {PARVELT_CMAKE, "--install", PARVELT_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  const std::string program = prefix.Path("bin/parvelt");
  struct stat st;
  ASSERT_EQ(stat(program.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  const ProcessResult version = RunIn(prefix.path(), {program, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("parvelt ", 0), 0U) << version.out;

  const std::string man = Slurp(prefix.Path("share/man/man1/parvelt.1"));
  EXPECT_EQ(Slurp(prefix.Path("share/parvelt/parvelt-5x3.ppd")),
            Slurp(std::string(PARVELT_SOURCE_DIR) + "/packaging/parvelt-5x3.ppd"));
  EXPECT_EQ(man, Slurp(std::string(PARVELT_SOURCE_DIR) + "/doc/parvelt.1"));
  const ProcessResult help = RunIn(prefix.path(), {program, "--help"});
  EXPECT_EQ(help.status, 0);
  for (const Topic& topic : kTopics) {
    EXPECT_NE(man.find(topic.man), std::string::npos) << "man page lacks " << topic.man;
    EXPECT_NE(help.out.find(topic.help), std::string::npos) << "--help lacks " << topic.help;
  }
}

// make install strips the program (no symbol table, no debug sections, as the build's own copy
// has) and puts the licence beside the other documents.
TEST(Install, StripsTheProgramAndInstallsTheLicence) {
  TempDir prefix;
  const ProcessResult install = RunIn(
      "", {PARVELT_CMAKE, "--install", PARVELT_BUILD_DIR, "--prefix", prefix.path(), "--strip"});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const std::string built = Slurp(PARVELT_BINARY);
  const std::string installed = Slurp(prefix.Path("bin/parvelt"));
  ASSERT_NE(built.find(".symtab"), std::string::npos);
  EXPECT_EQ(installed.find(".symtab"), std::string::npos);
  EXPECT_EQ(installed.find(".debug_info"), std::string::npos);
  EXPECT_LT(installed.size(), built.size());
  EXPECT_EQ(RunIn(prefix.path(), {prefix.Path("bin/parvelt"), "--version"}).status, 0);
  const std::string licence = Slurp(prefix.Path("share/doc/parvelt/LICENSE"));
  EXPECT_EQ(licence, Slurp(std::string(PARVELT_SOURCE_DIR) + "/LICENSE"));
  EXPECT_NE(licence.find("Copyright (c) 2026 the Parvelt developers"), std::string::npos);
}

}  // namespace
}  // namespace parvelt::test

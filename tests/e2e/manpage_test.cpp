// The man page as man shows it in a terminal of 80 columns: groff finds nothing to warn about, no
// line runs past the edge, and the sections a user looks for are there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace parvelt::test {
namespace {

const std::string kPage = std::string(PARVELT_SOURCE_DIR) + "/doc/parvelt.1";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Filling stretches and breaks lines: one blank for every run of white space.
std::string Collapsed(const std::string& text) {
  std::string out;
  for (char ch : text) {
    const bool blank = ch == ' ' || ch == '\n';
    if (!blank) {
      out += ch;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

TEST(ManPage, SourceLinesFitEightyColumns) {
  std::ifstream in(kPage);
  ASSERT_TRUE(in) << kPage;
  std::ostringstream text;
  text << in.rdbuf();
  int number = 0;
  for (const std::string& line : Lines(text.str())) {
    ++number;
    EXPECT_LE(line.size(), 80U) << "line " << number << ": " << line;
  }
}

TEST(ManPage, RendersWithoutWarningsWithinEightyColumns) {
  if (access("/usr/bin/groff", X_OK) != 0) GTEST_SKIP() << "groff is not installed";
  // man-db sets the line length to the width less two; -c gives plain text without overstrikes.
  const ProcessResult run = RunIn("", {"/usr/bin/groff", "-man", "-Tascii", "-ww", "-rLL=78n",
                                       "-rLT=78n", "-P-c", "-P-b", "-P-u", kPage});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const std::string& line : Lines(run.out)) EXPECT_LE(line.size(), 80U) << line;
  const std::string text = Collapsed(run.out);
  for (const char* topic : {"SYNOPSIS",
                            "-h, --help",
                            "-V, --version",
                            "FIRST START",
                            "Bad File Name or Number",
                            "resize -s 25 80",
                            "xterm -geometry 80x25",
                            "tmux resize-window -x 80 -y 25",
                            "EXIT STATUS",
                            "130 for SIGINT",
                            "PARVELT_PRINTER",
                            "TERM",
                            "LANG",
                            "ESCDELAY",
                            "LINES, COLUMNS",
                            "Ctrl-C ends Parvelt",
                            "CAP_SYS_TIME",
                            "usermod -aG lp",
                            "Error 70 has occured",
                            "DESTDIR",
                            "make deb",
                            "stay on the screen until a key",
                            "MIT licence",
                            "LICENSE",
                            "lp(1), lpadmin(8), lpstat(1)",
                            "parvelt --labels FILE [--check] [--no-numbering]",
                            "postal_zip, comment (all six needed)",
                            "a row that printed but could not be logged is said to be so",
                            "3 with --labels: a printer fault stopped the batch",
                            "4 with --labels: a row printed but its record could not be logged",
                            "parvelt --labels -"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

}  // namespace
}  // namespace parvelt::test

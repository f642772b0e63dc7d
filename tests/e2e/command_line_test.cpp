// The real binary's command line: which argument wins, what goes to which stream, the exit status,
// and a standard output that cannot be written (a full device, a closed descriptor).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// Each test starts the built program as a process of its own in a temporary folder and compares
// its exit status and both output streams with expected text. RunParvelt does the starting for the
// table test, the formula test and the help test. The last three tests set the process up
// themselves, because they need the pipe's own descriptors, another user id or a folder whose mode
// changes between runs. The text constants are shared by many table rows, so one changed message
// or usage line fails many of them at once. The help is the exception: a first plain run supplies
// the full text that later help rows are held to.
constexpr const char* kUsageLine =
    "Usage: parvelt [-h | --help | -V | --version | --log-csv [FILE] [--spreadsheet]\n"
    "                | --labels FILE [--check] [--no-numbering]\n"
    "                  [--column NAME=FROM]... [--columns FILE|shopify|woocommerce]\n"
    "                  [--delimiter C] [--encoding SET]\n"
    "                  [--skip-logged | --allow-repeats]\n"
    "                | --check-folder [DIR]]\n";

// What the main menu's status row shows at column 4, read from a run of the program.
std::string ShownVersionText() {
  Session s;
  s.WithReturnAddress();
  std::string shown;
  // The callback fills shown through a reference, so its value is read only after Run has
  // returned.
  s.At(10).Check([&] {
    const std::string row = s.Text(25, 4, 77);
    // The text ends at the first double space, so single spaces inside it are kept. With no double
    // space find gives npos and substr keeps the whole piece.
    shown = row.substr(0, row.find("  "));
  });
  s.Type("q");
  // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
  // function that returns a string.
  EXPECT_EQ(s.Run(), 0);
  return shown;
}

// The expected version text, built from the same macros the test is compiled with and from the
// screen's own status row, so the two places cannot drift apart. Each call runs a whole screen
// session, which is why the table test calls it once, before its loop.
std::string VersionOutput() {
  return std::string("parvelt ") + PARVELT_VERSION +
         "\nVersion text on the screens: " + ShownVersionText() +
         "\nCopyright (c) 2026 the Parvelt developers. MIT licence: see " PARVELT_LICENCE_FILE
         ".\nThere is no warranty.\n";
}

// Where the program's standard output goes. With kPipe it is captured; with kFull each write fails
// with "No space left on device"; with kClosed descriptor 1 is not open at all, so a write fails
// with "Bad file descriptor".
enum class Out { kPipe, kFull, kClosed };

// The binary in a folder holding a one-record log, its standard output as asked.
ProcessResult RunParvelt(const TempDir& dir, const std::vector<std::string>& args, Out out) {
  ProcessSetup setup;
  setup.cwd = dir.path();
  // Without a redirection the program is started directly; the other two need a shell to set
  // descriptor 1 up before the program begins. Standard error is left alone in both forms, so its
  // text can still be compared.
  if (out == Out::kPipe) {
    setup.args = {PARVELT_BINARY};
  } else {
    const char* redirect = out == Out::kFull ? " >/dev/full" : " >&-";
    // The first word after the script becomes $0 and the rest become "$@", so the arguments reach
    // the program unchanged, even an empty one or one with control characters. For --help and
    // kFull the shell runs: exec "$0" "$@" >/dev/full. Because of exec the program replaces the
    // shell, and the status seen is its own.
    setup.args = {"/bin/sh", "-c", std::string(R"(exec "$0" "$@")") + redirect, PARVELT_BINARY};
  }
  // The arguments must come last: after the binary they are its own arguments in the direct form,
  // and "$@" in the shell form.
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  return RunProcess(setup);
}

// One whole log record: nine quoted fields, month first in the date, ended by CR LF.
constexpr const char* kLog =
    "\"12-14-1990\",\"09:05:27\",\"2\",\"Northern Supply Ltd.\",\"45 Harbour Road\","
    "\"Halifax\",\"Nova Scotia\",\"B3H 1A1\",\"Fragile\"\r\n";
// The same record as CSV: 12-14-1990 becomes 1990-12-14, and the quotes go because no field here
// holds a comma.
constexpr const char* kCsvText =
    "date,time,labels,company,address,city,province_state_country,postal_zip,comment\r\n"
    "1990-12-14,09:05:27,2,Northern Supply Ltd.,45 Harbour Road,Halifax,Nova Scotia,B3H 1A1,"
    "Fragile\r\n";

// Names the expected standard output instead of holding it, since the help and version texts are
// known only once the test is running, after kCases has been built.
enum class Expect { kHelp, kVersion, kCsv, kNothing };

// One command line and all it must produce. The rows of kCases fill the fields by position, so
// their order here matters.
struct Case {
  std::vector<std::string> args;
  Out out;
  int status;
  Expect stdoutHolds;
  // Compared whole, so an empty string demands that nothing at all was written to standard error.
  std::string stderrIs;
};

// These two are strings built at start-up, in the order they are defined in this file. They must
// stay above kCases, which copies them.
const std::string kFull = "parvelt: write error on standard output: No space left on device\n";
const std::string kClosed = "parvelt: write error on standard output: Bad file descriptor\n";

// The rows share one folder whose only file is ship.shp, so names such as a.csv do not exist
// there. Help wins over version in either order, and both win over a bad argument: --bogus --help
// exits 0. A bad command line gives 2 with the usage text, and a job that fails gives 1, but
// --check-folder on a missing folder gives 2 without the usage text. SHIP.SHP must find ship.shp,
// so letter case does not matter there.
const Case kCases[] = {
    {{"--help"}, Out::kPipe, 0, Expect::kHelp, ""},
    {{"-h"}, Out::kPipe, 0, Expect::kHelp, ""},
    {{"--help", "--version"}, Out::kPipe, 0, Expect::kHelp, ""},
    {{"--version", "--help"}, Out::kPipe, 0, Expect::kHelp, ""},
    {{"-V", "-h"}, Out::kPipe, 0, Expect::kHelp, ""},
    {{"--bogus", "--help"}, Out::kPipe, 0, Expect::kHelp, ""},
    {{"--log-csv", "ship.shp", "-h"}, Out::kPipe, 0, Expect::kHelp, ""},
    {{"--version"}, Out::kPipe, 0, Expect::kVersion, ""},
    {{"-V"}, Out::kPipe, 0, Expect::kVersion, ""},
    {{"--log-csv", "-V"}, Out::kPipe, 0, Expect::kVersion, ""},
    {{"x", "--version"}, Out::kPipe, 0, Expect::kVersion, ""},
    {{"--log-csv"}, Out::kPipe, 0, Expect::kCsv, ""},
    {{"--log-csv", "SHIP.SHP"}, Out::kPipe, 0, Expect::kCsv, ""},
    {{"--log-csv", "--spreadsheet"}, Out::kPipe, 0, Expect::kCsv, ""},
    {{"--log-csv", "--spreadsheet", "ship.shp"}, Out::kPipe, 0, Expect::kCsv, ""},
    {{"--log-csv", "ship.shp", "--spreadsheet", "--spreadsheet"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: one FILE only after --log-csv, not also '--spreadsheet'\n") +
         kUsageLine},
    {{"--log-csv", "--spreadsheet"},
     Out::kFull,
     1,
     Expect::kNothing,
     "parvelt: cannot write the CSV to the output\n"},
    {{"--bogus"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown argument '--bogus'\n") + kUsageLine},
    {{"-hV"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown argument '-hV'\n") + kUsageLine},
    {{"help"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown argument 'help'\n") + kUsageLine},
    // An argument that would retitle the window is shown, not sent to the terminal.
    {{"\x1b]0;owned\a"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string(R"(parvelt: unknown argument '\x1b]0;owned\x07')") + "\n" + kUsageLine},
    {{"--log-csv", "a", "\x1b[2J"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string(R"(parvelt: one FILE only after --log-csv, not also '\x1b[2J')") + "\n" +
         kUsageLine},
    {{""},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown argument ''\n") + kUsageLine},
    {{"ship.shp", "--log-csv"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown argument 'ship.shp'\n") + kUsageLine},
    {{"--log-csv", "a", "b"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: one FILE only after --log-csv, not also 'b'\n") + kUsageLine},
    {{"--labels", "f.csv", "--help"}, Out::kPipe, 0, Expect::kHelp, ""},
    {{"--check", "--labels", "f.csv", "-V"}, Out::kPipe, 0, Expect::kVersion, ""},
    {{"--labels"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: --labels needs a FILE (- for standard input)\n") + kUsageLine},
    {{"--check"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: --check, --no-numbering and the other batch options go with --labels "
                 "FILE\n") +
         kUsageLine},
    {{"--labels", "a.csv", "--delimiter", "|"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: --delimiter takes , ; or tab, not '|'\n") + kUsageLine},
    {{"--labels", "a.csv", "--encoding", "ebcdic"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: --encoding takes utf-8, windows-1252 or latin1, not 'ebcdic'\n") +
         kUsageLine},
    {{"--labels", "a.csv", "--column", "weight=Weight"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: --column \"weight=Weight\" is not FIELD=COLUMN with a FIELD of "
                 "company, address, city, province_state_country, postal_zip, comment, labels "
                 "or order\n") +
         kUsageLine},
    {{"--labels", "a.csv", "--columns", "nosuch.map"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: --columns nosuch.map: No such file or directory (the built-in ones "
                 "are shopify or woocommerce)\n") +
         kUsageLine},
    {{"--labels", "a.csv", "--skip-logged", "--allow-repeats"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown or repeated argument '--allow-repeats' with --labels\n") +
         kUsageLine},
    {{"--labels", "a.csv", "--labels", "b.csv"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown or repeated argument '--labels' with --labels\n") + kUsageLine},
    {{"--labels", "a.csv", "--check", "--check"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown or repeated argument '--check' with --labels\n") + kUsageLine},
    {{"--no-numbering", "--labels", "a.csv", "x"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown or repeated argument 'x' with --labels\n") + kUsageLine},
    {{"--labels", "missing.csv"},
     Out::kPipe,
     1,
     Expect::kNothing,
     "parvelt: missing.csv: No such file or directory\n"},
    {{"--labels", "."}, Out::kPipe, 1, Expect::kNothing, "parvelt: .: Is a directory\n"},
    {{"--check-folder", "missing"},
     Out::kPipe,
     2,
     Expect::kNothing,
     "parvelt: missing: No such file or directory\n"},
    {{"--check-folder", "a", "b"},
     Out::kPipe,
     2,
     Expect::kNothing,
     std::string("parvelt: one DIR only after --check-folder, not also 'b'\n") + kUsageLine},
    {{"--log-csv", "missing.shp"},
     Out::kPipe,
     1,
     Expect::kNothing,
     "parvelt: missing.shp: no such file\n"},
    {{"--help"}, Out::kFull, 1, Expect::kNothing, kFull},
    {{"--version"}, Out::kFull, 1, Expect::kNothing, kFull},
    {{"--help", "--version"}, Out::kFull, 1, Expect::kNothing, kFull},
    {{"--log-csv"},
     Out::kFull,
     1,
     Expect::kNothing,
     "parvelt: cannot write the CSV to the output\n"},
    {{"--help"}, Out::kClosed, 1, Expect::kNothing, kClosed},
    {{"-V"}, Out::kClosed, 1, Expect::kNothing, kClosed},
    // A bad argument writes nothing to standard output, so a full one does not change it.
    {{"--bogus"},
     Out::kFull,
     2,
     Expect::kNothing,
     std::string("parvelt: unknown argument '--bogus'\n") + kUsageLine},
};

// Labels a failure with its row, much as it would be typed: --help into the full device reads
// >/dev/full '--help'. The quotes keep an empty argument visible as ''.
std::string Describe(const Case& c) {
  std::string text = c.out == Out::kFull ? ">/dev/full" : c.out == Out::kClosed ? ">&-" : "";
  for (const std::string& arg : c.args) text += " '" + arg + "'";
  return text;
}

TEST(CommandLine, EachLineGivesItsOutputStreamsAndStatus) {
  TempDir dir;
  dir.Write("ship.shp", kLog);
  const ProcessResult help = RunParvelt(dir, {"--help"}, Out::kPipe);
  // rfind with position 0 tries only the very start, so this is a test for a prefix. It is an
  // ASSERT because each help row below is compared with this output, and a wrong reference would
  // make them meaningless.
  ASSERT_EQ(help.out.rfind(kUsageLine, 0), 0U) << help.out;
  const std::string version = VersionOutput();
  // The checks inside are EXPECTs, so one failing row does not hide the rows after it.
  for (const Case& c : kCases) {
    const ProcessResult run = RunParvelt(dir, c.args, c.out);
    EXPECT_FALSE(run.timedOut) << Describe(c);
    EXPECT_EQ(run.status, c.status) << Describe(c);
    EXPECT_EQ(run.err, c.stderrIs) << Describe(c);
    switch (c.stdoutHolds) {
      case Expect::kHelp:
        EXPECT_EQ(run.out, help.out) << Describe(c);
        break;
      case Expect::kVersion:
        EXPECT_EQ(run.out, version) << Describe(c);
        break;
      case Expect::kCsv:
        EXPECT_EQ(run.out, kCsvText) << Describe(c);
        break;
      case Expect::kNothing:
        EXPECT_EQ(run.out, "") << Describe(c);
        break;
    }
  }
}

// A log typed by someone who meant harm: the plain export keeps every text as it stands (it prints
// again), the spreadsheet's puts an apostrophe before each cell a spreadsheet would run.
TEST(CommandLine, TheSpreadsheetExportDefusesFormulas) {
  TempDir dir;
  // Five cells start with a character that matters: =, @, -, + and a tab. The last, a=b, has its =
  // in the middle and must stay as it is in both exports.
  dir.Write("ship.shp",
            "\"01-04-2027\",\"10:00:00\",\"1\",\"=HYPERLINK(http://x.test)\",\"@SUM(1)\","
            "\"-3, Rue A\",\"+1 555\",\"\tB3H\",\"a=b\"\r\n");
  const ProcessResult plain = RunParvelt(dir, {"--log-csv"}, Out::kPipe);
  const ProcessResult sheet = RunParvelt(dir, {"--log-csv", "--spreadsheet"}, Out::kPipe);
  const std::string header =
      "date,time,labels,company,address,city,province_state_country,postal_zip,comment\r\n";
  // Only the city gets quotes, because of its comma.
  EXPECT_EQ(plain.out, header +
                           "2027-01-04,10:00:00,1,=HYPERLINK(http://x.test),@SUM(1),\"-3, Rue A\","
                           "+1 555,\tB3H,a=b\r\n");
  // In the quoted city the apostrophe goes inside the quotes, as it is part of the cell's text and
  // not of the CSV syntax.
  EXPECT_EQ(sheet.out,
            header +
                "2027-01-04,10:00:00,1,'=HYPERLINK(http://x.test),'@SUM(1),\"'-3, Rue A\","
                "'+1 555,'\tB3H,a=b\r\n");
  EXPECT_EQ(sheet.status, 0) << sheet.err;
}

// The help is read in a terminal of 80 columns and must name what a user sets and meets.
TEST(CommandLine, HelpFitsEightyColumnsAndNamesTheSettingsAndStatuses) {
  TempDir dir;
  const ProcessResult help = RunParvelt(dir, {"--help"}, Out::kPipe);
  ASSERT_EQ(help.status, 0);
  size_t begin = 0;
  while (begin < help.out.size()) {
    const size_t end = help.out.find('\n', begin);
    // This must stop the test: with npos for end, begin would wrap round to 0 and the loop would
    // never finish.
    ASSERT_NE(end, std::string::npos) << "the help ends without a line end";
    // The length leaves out the line end, so a line of exactly 80 passes. It counts bytes, so a
    // character of several bytes counts more than once.
    EXPECT_LE(end - begin, 80U) << help.out.substr(begin, end - begin);
    begin = end + 1;
  }
  // Each topic is looked for anywhere in the help. The short statuses carry their semicolon and
  // spaces, as a bare 1 or 2 would be found almost anywhere.
  for (const char* topic : {"-h, --help",
                            "-V, --version",
                            "--log-csv [FILE]",
                            "PARVELT_PRINTER",
                            "TERM",
                            "LANG",
                            "ESCDELAY",
                            "LINES, COLUMNS",
                            "MIT licence",
                            PARVELT_LICENCE_FILE,
                            "Exit status: 0",
                            "; 1 ",
                            "; 2 ",
                            "; 70 ",
                            "128 + the signal",
                            "--labels FILE",
                            "province_state_country, postal_zip",
                            "--check",
                            "--no-numbering",
                            "--columns shopify",
                            "--skip-logged",
                            "--encoding SET",
                            "| parvelt --labels -",
                            "3 a printer fault",
                            "4 a row"})
    EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
}

// Into a pipe the CSV goes a megabyte a write: the pipe is widened to hold as much, so that its
// reader is not woken every 64 KiB, and what comes out of it is the CSV whole.
TEST(CommandLine, TheCsvWidensThePipeItIsWrittenTo) {
  TempDir dir;
  dir.Write("ship.shp", kLog);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The pipe must start below 1 MiB (1 << 20 is 1048576 bytes), or the size check at the end would
  // pass without the program having done anything.
  ASSERT_LT(fcntl(ends[0], F_GETPIPE_SZ), 1 << 20);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Puts the child at the head of a process group whose id is its own pid, the number later
    // given to ReapGroup.
    setpgid(0, 0);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    // The folder is changed in the child only, so the test's own working directory stays as it
    // was.
    if (chdir(dir.path().c_str()) == 0)
      execl(PARVELT_BINARY, PARVELT_BINARY, "--log-csv", static_cast<char*>(nullptr));
    // Reached only when chdir or execl fails. _exit leaves without running the exit handlers or
    // flushing the buffers copied from the test process.
    _exit(127);
  }
  // While the parent holds a write end open, read never reports the end of the data and the loop
  // below would hang.
  close(ends[1]);
  std::string out;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  // Reaped only after the pipe is drained: a child with more output than the pipe holds would
  // block in write and never exit.
  const int status = ReapGroup(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The size belongs to the pipe and not to the process that set it, so it can still be read from
  // this end after the child has gone. It must be asked before the close.
  EXPECT_GE(fcntl(ends[0], F_GETPIPE_SZ), 1 << 20);
  close(ends[0]);
  EXPECT_EQ(out, kCsvText);
}

// A log in a folder its user may enter but not list is still reached by its name, and one in a
// folder they may not enter is said to be out of reach, not missing. Root reaches every folder, so
// as root the program runs as nobody (setpriv).
TEST(CommandLine, TheCsvOfALogInAFolderThatMayNotBeListed) {
  std::vector<std::string> args;
  // Root passes over the permission bits this test depends on, so the program is started under
  // another user id. The supplementary groups are dropped too, as they could still grant access.
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root, and no setpriv to drop it";
    args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  args.insert(args.end(), {PARVELT_BINARY, "--log-csv", "sub/ship.shp"});
  TempDir dir;
  // The program may run as another user, who must be able to enter the outer folder and, below,
  // read the log itself. That leaves the mode of sub as the only thing that changes between the
  // two runs.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string sub = dir.Path("sub");
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  dir.Write("sub/ship.shp", kLog);
  ASSERT_EQ(chmod(dir.Path("sub/ship.shp").c_str(), 0644), 0);
  ProcessSetup setup;
  setup.args = args;
  setup.cwd = dir.path();
  ASSERT_EQ(chmod(sub.c_str(), 0311), 0);  // entered, not listed
  const ProcessResult entered = RunProcess(setup);
  // With no search permission even a known name inside cannot be reached.
  ASSERT_EQ(chmod(sub.c_str(), 0), 0);
  const ProcessResult shut = RunProcess(setup);
  // Opened again before the checks, since an owner who is not root could not delete what is in a
  // folder with mode 0.
  ASSERT_EQ(chmod(sub.c_str(), 0755), 0);
  EXPECT_EQ(entered.status, 0) << entered.err;
  EXPECT_EQ(entered.out, kCsvText);
  EXPECT_EQ(shut.status, 1);
  // The status is that of a missing log, so only this text tells the two apart.
  EXPECT_EQ(shut.err, "parvelt: sub/ship.shp: permission denied\n");
  EXPECT_EQ(shut.out, "");
}

// The folder check through the binary: a folder the stations can write is safe here, with every
// line of the report; one its user may not write cannot have its locks tried and is not safe (as
// root, the program runs as nobody).
TEST(CommandLine, TheFolderCheckTriesALockWhereTheStationsWrite) {
  TempDir dir;
  // Mode 0755 lets the owner write and others only read and enter. The first run can therefore
  // make its lock file, while the run as nobody cannot.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ProcessSetup setup;
  setup.args = {PARVELT_BINARY, "--check-folder", dir.path()};
  const ProcessResult writable = RunProcess(setup);
  EXPECT_EQ(writable.status, 0) << writable.out << writable.err;
  // The leading line ends tie each later entry to the start of a line of the report.
  for (const char* line : {"folder: ", "\nfile system: ", "\nrecord locks: ",
                           "\nlock test: a lock taken by one process here stopped another\n",
                           "\nstations on several machines: safe: "}) {
    EXPECT_NE(writable.out.find(line), std::string::npos) << line << " in " << writable.out;
  }
  if (geteuid() == 0) {
    // A skip here comes after the writable half has been checked, and a failure found there still
    // counts.
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root, and no setpriv to drop it";
    setup.args.insert(setup.args.begin(),
                      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  } else {
    // Without root the same user runs the program both times, so the folder itself has to lose its
    // write permission.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  }
  const ProcessResult shut = RunProcess(setup);
  // Given back before the checks, so the folder can be cleaned up whatever they find.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(shut.status, 1) << shut.out << shut.err;
  EXPECT_NE(shut.out.find("lock test: cannot make a file to lock: Permission denied\n"),
            std::string::npos)
      << shut.out;
  EXPECT_NE(shut.out.find("stations on several machines: not safe: record locks do not work here"),
            std::string::npos)
      << shut.out;
}

}  // namespace
}  // namespace parvelt::test

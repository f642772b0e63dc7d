// Wires the real clock, terminal, data folder and printer to the program and runs it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/signals.h"
#include "batch/batch.h"
#include "batch/shown.h"
#include "batch/text_encoding.h"
#include "files/folder_check.h"
#include "files/io.h"
#include "log/csvexport.h"
#include "log/spreadsheet_cells.h"
#include "menu/menu.h"
#include "shell/app.h"
#include "terminal/curses_terminal.h"

namespace {

// RunArguments prints this on standard error below the reason for a refusal, and PrintHelp puts it
// ahead of kHelpText. It ends in a newline of its own, so neither caller adds one.
constexpr const char* kUsageLine =
    "Usage: parvelt [-h | --help | -V | --version | --log-csv [FILE] [--spreadsheet]\n"
    "                | --labels FILE [--check] [--no-numbering]\n"
    "                  [--column NAME=FROM]... [--columns FILE|shopify|woocommerce]\n"
    "                  [--delimiter C] [--encoding SET]\n"
    "                  [--skip-logged | --allow-repeats]\n"
    "                | --check-folder [DIR]]\n";

// Adjacent literals join into one string, so PARVELT_LICENCE_FILE has to expand to a string
// literal as well. PrintHelp holds this text and the usage line in a buffer of 16384 bytes;
// together they must stay below that, or part is written before CloseOutput looks for failures.
constexpr const char* kHelpText =
    "Makes 5 x 3 inch shipping labels on a dot-matrix printer and keeps the shipping\n"
    "log, in a terminal of 80 x 25 characters.\n"
    "\n"
    "Run it in the folder that holds its data files: from.shp (the return address)\n"
    "and ship.shp (the shipping log); archived logs are mm-dd-yy.shp beside them.\n"
    "\n"
    "Keys at the main menu: S sample label, R return address, L or Space new label,\n"
    "D date, T time, C disk space, H help, Ctrl-A log maintenance, Q E or Esc quit;\n"
    "F9 switches package numbering on any screen.\n"
    "At the Ship-To screen F2 on the company line recalls an earlier address from\n"
    "ship.shp and its archives (type to narrow, Enter takes it, Esc goes back). In\n"
    "the log viewer F2 or / finds a text, ? finds backward (Enter alone repeats),\n"
    "Home and End show the first and the last record, R prints the record's labels\n"
    "again without logging them; these keys no longer show the next record. Every\n"
    "other key of every screen does what it did.\n"
    "\n"
    "  -h, --help        this help; it wins over every other argument\n"
    "  -V, --version     the version and the version text the screens show; it wins\n"
    "                    over every other argument but the help\n"
    "  --log-csv [FILE]  writes the shipping log FILE (default ship.shp here, any\n"
    "                    case) to standard output as CSV (RFC 4180, CR LF, a header\n"
    "                    row, dates yyyy-mm-dd, UTF-8), every text as it stands\n"
    "  --spreadsheet     with --log-csv: for opening in a spreadsheet; a cell that\n"
    "                    begins with = + - @, a tab or a CR gets an apostrophe in\n"
    "                    front, so the spreadsheet shows it instead of running it\n"
    "                    as a formula (such output no longer prints again as is)\n"
    "  --labels FILE     prints and logs a label run for every row of the CSV file\n"
    "                    FILE (- for standard input) as the screens would; no\n"
    "                    terminal needed. Header row with the columns company,\n"
    "                    address, city, province_state_country, postal_zip,\n"
    "                    comment and, if wanted, labels (one or two digits, else\n"
    "                    1); date and time are ignored, so --log-csv output\n"
    "                    prints again. All rows are checked first; a bad row\n"
    "                    prints nothing. Needs from.shp.\n"
    "  --check           with --labels: only checks and lists what would print\n"
    "  --no-numbering    with --labels: labels without \"n of N\"\n"
    "  --column NAME=FROM  with --labels: where a field comes from: a header name,\n"
    "                    A+B joined with \", \", A|B the first not blank; other\n"
    "                    columns are then ignored; order=COLUMN makes one label\n"
    "                    run an order of several rows\n"
    "  --columns FILE    the same, one a line (# comments); shopify and woocommerce\n"
    "                    are built in for those shops' order exports\n"
    "  --delimiter C     , ; or tab (default: the one the header line uses)\n"
    "  --encoding SET    utf-8 (default), windows-1252 or latin1\n"
    "  --skip-logged     leaves out rows logged today already (resumes a batch\n"
    "                    a fault stopped); --allow-repeats prints them again;\n"
    "                    without either such repeats refuse the batch\n"
    "  A shop's export mapped and printed:\n"
    "    parvelt --labels orders_export.csv --columns shopify --check\n"
    "    parvelt --labels orders_export.csv --columns shopify\n"
    "  Limits: 1,000,000 rows, 1 GB, 64 KB a line; a pipe is kept in TMPDIR.\n"
    "  --check-folder [DIR]\n"
    "                    says whether stations on several machines can share the\n"
    "                    folder DIR (default the current one): its file system,\n"
    "                    whether its mount passes record locks to the server, and\n"
    "                    whether a lock taken by one process stops another; status\n"
    "                    0 safe, 1 not (the reason given), 2 no such folder\n"
    "  Print again from the log:\n"
    "    parvelt --log-csv | grep -e ^date, -e Acme | parvelt --labels -\n"
    "\n"
    "Environment:\n"
    "  PARVELT_PRINTER  where labels go: a device, serial port or file path (appended\n"
    "                   to), lp or lp:QUEUE for a CUPS queue fed raw, cups or\n"
    "                   cups:QUEUE for a queue that renders the text (one 5 x 3 inch\n"
    "                   page a label), socket://HOST[:PORT] for a printer on the\n"
    "                   network (port 9100), zpl:TARGET or epl:TARGET for a label\n"
    "                   printer speaking ZPL II or EPL2; default /dev/usb/lp0, else\n"
    "                   /dev/lp0\n"
    "  PARVELT_LOG_PRINTER  where the log printout goes, if not to PARVELT_PRINTER\n"
    "  PARVELT_DPI      zpl:/epl: 203 (default) or 300 dots an inch\n"
    "  PARVELT_LABEL    zpl:/epl: 5x3 (default) or 4x6 inch labels\n"
    "  PARVELT_DARKNESS zpl:/epl: darkness sent, 0 to 30 (ZPL) or 0 to 15 (EPL)\n"
    "  PARVELT_BARCODE  zpl:/epl: postal adds a GS1-128 barcode of the postal code\n"
    "  TERM, LANG       the terminal type and its character set (UTF-8 or not)\n"
    "  ESCDELAY         ms to wait after Esc for the rest of a key (default 100)\n"
    "  LINES, COLUMNS   not used: the window's size is the one the terminal reports\n"
    "\n"
    "Exit status: 0 after Quit; 1 when writing standard output fails; 2 for a bad\n"
    "argument or no terminal to run in; 70 for an internal failure;\n"
    "128 + the signal when ended by one (129 also when the terminal goes away);\n"
    "--log-csv: 0, or 1 when there is no log, its last record is cut short or\n"
    "reading it fails.\n"
    "--labels: 0 all printed and logged; 1 nothing printed (a bad file or row, no\n"
    "from.shp); 3 a printer fault stopped it, the failed row not logged; 4 a row\n"
    "printed but not logged; 128 + the signal when stopped by one after its row\n"
    "(or at once while it waits for its input).\n"
    "\n"
    "Parvelt is free software under the MIT licence, whose text is installed as\n"
    "  " PARVELT_LICENCE_FILE "\n";

// kBad is what a CommandLine starts as, so a parser that gives up early has refused the line
// without setting a mode.
enum class Mode { kHelp, kVersion, kLogCsv, kLabels, kCheckFolder, kBad };

// What the parsers hand to RunArguments. The mode leaves kBad only when a line is accepted, so
// each early return needs to fill in nothing but error.
struct CommandLine {
  Mode mode = Mode::kBad;
  // Also carries the DIR of --check-folder, "." when none is given.
  std::string file;  // --log-csv FILE, --labels FILE
  // Filled option by option while the line is read. ParseLabels copies the file name in at the
  // end, and RunLabels adds the printer to a copy of its own.
  parvelt::BatchSettings batch;
  bool spreadsheet = false;  // --log-csv --spreadsheet
  std::string error;         // why the line was refused
};

// The options that go with --labels and take a value.
constexpr std::string_view kValued[] = {"--labels", "--column", "--columns", "--delimiter",
                                        "--encoding"};

// The whole argument has to match: "--labels=x.csv" is not "--labels", so it is refused as unknown
// instead of being split at the equals sign.
bool TakesValue(std::string_view arg) {
  for (std::string_view name : kValued) {
    if (arg == name) return true;
  }
  return false;
}

// The value of --delimiter: the character itself, or its name.
bool DelimiterNamed(std::string_view value, char& delimiter) {
  if (value == "," || value == "comma") {
    delimiter = ',';
  } else if (value == ";" || value == "semicolon") {
    delimiter = ';';
  } else if (value == "\t" || value == "\\t" || value == "tab") {
    // Reached by a real tab, by the word, and by the two characters backslash and t, which is what
    // arrives when a quoted \t is not expanded by the shell.
    delimiter = '\t';
  } else {
    // The delimiter keeps the value it had; nothing is written for a name that is not known.
    return false;
  }
  return true;
}

// One option of a --labels line with its value; false, with the reason in the line.
bool TakeValued(std::string_view arg, const std::string& value, bool& haveFile, bool& haveColumns,
                CommandLine& line) {
  // Options are written straight into the line. If a later argument is refused they stay there,
  // but the mode is still kBad, so RunArguments reads only the error.
  parvelt::BatchSettings& batch = line.batch;
  std::string why;
  // A second --labels fails this test, matches no branch below and ends at the last error. The
  // same happens to a second --columns or --delimiter, while --column may come as often as wanted.
  if (arg == "--labels" && !haveFile) {
    haveFile = true;
    line.file = value;
    return true;
  }
  if (arg == "--column") {
    if (batch.format.columns.Add(value, why)) return true;
    line.error = "--column " + why;
    return false;
  }
  if (arg == "--columns" && !haveColumns) {
    haveColumns = true;
    parvelt::ColumnMap given = batch.format.columns;  // --column before --columns still counts
    if (!parvelt::LoadColumns(value, batch.format.columns, why)) {
      line.error = why;
      return false;
    }
    // Puts back each source that --column had set, over whatever the loaded map says for that
    // field. With "--column company=Name --columns shopify" the company still comes from Name;
    // fields without a --column of their own keep what LoadColumns left. A --column after
    // --columns needs no such step, as it is added to the loaded map.
    for (size_t f = 0; f < given.sources.size(); ++f) {
      if (given.sources[f]) batch.format.columns.sources[f] = given.sources[f];
    }
    return true;
  }
  // A delimiter of 0 means none has been chosen yet, which is also how a repeat is noticed.
  if (arg == "--delimiter" && batch.format.delimiter == 0) {
    if (DelimiterNamed(value, batch.format.delimiter)) return true;
    line.error = "--delimiter takes , ; or tab, not '" + parvelt::Shown(value) + "'";
    return false;
  }
  // Has no test for an earlier one, so of several encodings the last counts.
  if (arg == "--encoding") {
    if (const auto encoding = parvelt::EncodingNamed(value)) {
      batch.format.encoding = *encoding;
      return true;
    }
    line.error =
        "--encoding takes utf-8, windows-1252 or latin1, not '" + parvelt::Shown(value) + "'";
    return false;
  }
  // ParseLabels passes on only names from kValued, so what gets here is a repeat of --labels,
  // --columns or --delimiter.
  line.error = "unknown or repeated argument '" + std::string(arg) + "' with --labels";
  return false;
}

// A switch of a --labels line, each at most once; false for any other argument.
bool TakeSwitch(std::string_view arg, parvelt::BatchSettings& batch) {
  using parvelt::Repeats;
  // Each switch is tested against the value it changes, which saves separate flags for repeats: a
  // second --check finds check already true, falls through to false and is refused by ParseLabels.
  if (arg == "--check" && !batch.check) {
    batch.check = true;
  } else if (arg == "--no-numbering" && batch.numbering) {
    batch.numbering = false;
  } else if (arg == "--skip-logged" && batch.repeats == Repeats::kRefuse) {
    // This switch and --allow-repeats change the same setting and both need it to be kRefuse
    // still, so whichever comes second is refused: the two exclude each other.
    batch.repeats = Repeats::kSkip;
  } else if (arg == "--allow-repeats" && batch.repeats == Repeats::kRefuse) {
    batch.repeats = Repeats::kAllow;
  } else {
    return false;
  }
  return true;
}

// --labels FILE with its options in any order around it.
CommandLine ParseLabels(int argc, char** argv) {
  CommandLine line;
  bool haveFile = false, haveColumns = false;
  // Begins at 1, not after a leading --labels, because the options may stand before it.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (TakeSwitch(arg, line.batch)) continue;
    // A repeated switch arrives here too, since TakeSwitch turned it down and it takes no value.
    if (!TakesValue(arg)) {
      line.error =
          std::string("unknown or repeated argument '") + parvelt::Shown(arg) + "' with --labels";
      return line;
    }
    // The option is the last argument, so there is no value to read after it.
    if (i + 1 >= argc) {
      line.error = arg == "--labels" ? "--labels needs a FILE (- for standard input)"
                                     : std::string(arg) + " needs a value";
      return line;
    }
    // The next argument is taken as the value whatever it looks like: in "--labels --check" the
    // FILE is "--check". Stepping i here keeps the loop from reading the value again as an option.
    if (!TakeValued(arg, argv[++i], haveFile, haveColumns, line)) return line;
  }
  // Gets here when batch options came without a file, as in "parvelt --check".
  if (!haveFile) {
    line.error = "--check, --no-numbering and the other batch options go with --labels FILE";
    return line;
  }
  line.batch.file = line.file;
  line.mode = Mode::kLabels;
  return line;
}

// Looks for every batch option, not just --labels, so that a line with "--skip-logged" alone goes
// to ParseLabels and gets its message about the missing FILE rather than "unknown argument".
bool MentionsLabels(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (TakesValue(arg) || arg == "--check" || arg == "--no-numbering" || arg == "--skip-logged" ||
        arg == "--allow-repeats") {
      return true;
    }
  }
  return false;
}

// --log-csv, then at most one FILE and --spreadsheet at most once, in either order.
CommandLine ParseLogCsv(int argc, char** argv) {
  CommandLine line;
  bool haveFile = false;
  // Begins at 2 because the caller has already matched argv[1] as --log-csv.
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--spreadsheet" && !line.spreadsheet) {
      line.spreadsheet = true;
    } else if (!haveFile && arg != "--spreadsheet") {
      // The first argument that is not --spreadsheet becomes the FILE, even if it begins with a
      // dash.
      line.file = argv[i];
      haveFile = true;
    } else {
      // Takes a second FILE and also a second --spreadsheet, which fails both tests above.
      line.error =
          std::string("one FILE only after --log-csv, not also '") + parvelt::Shown(arg) + "'";
      return line;
    }
  }
  line.mode = Mode::kLogCsv;
  return line;
}

// Help anywhere wins, then the version anywhere, so that a mix of the two never ends in an
// error; otherwise the line must be --log-csv with at most one FILE.
CommandLine ParseArguments(int argc, char** argv) {
  // Needs at least one argument, since argv[1] is read below without a test; main calls
  // RunArguments only when argc is above 1.
  CommandLine line;
  bool help = false, version = false;
  // Looks at every argument, values included, so "--labels -h" gives the help and does not open a
  // file named "-h".
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    help = help || arg == "-h" || arg == "--help";
    version = version || arg == "-V" || arg == "--version";
  }
  if (help || version) {
    line.mode = help ? Mode::kHelp : Mode::kVersion;
  } else if (std::string_view(argv[1]) != "--log-csv" && MentionsLabels(argc, argv)) {
    // Comes before the test for --check-folder, so a line that mixes that with a batch option is
    // judged as a batch line and refused there.
    return ParseLabels(argc, argv);
  } else if (std::string_view(argv[1]) == "--check-folder") {
    if (argc > 3)
      line.error = std::string("one DIR only after --check-folder, not also '") +
                   parvelt::Shown(argv[3]) + "'";
    if (argc <= 3) line.mode = Mode::kCheckFolder;
    // With argc 3 the DIR is argv[2]; with 2 it is the current folder. With more the mode stays
    // kBad and this value is not used.
    line.file = argc == 3 ? argv[2] : ".";
  } else if (std::string_view(argv[1]) != "--log-csv") {
    line.error = std::string("unknown argument '") + parvelt::Shown(argv[1]) + "'";
  } else {
    return ParseLogCsv(argc, argv);
  }
  return line;
}

// A full disk or a closed pipe must not pass for success: everything is flushed and standard
// output closed, and a failure is said once, on standard error.
int CloseOutput(int status) {
  // Cleared so that a value found below comes from the flushing here and not from some earlier
  // call.
  errno = 0;
  std::cout.flush();  // with stdio in sync this flushes stdout too, and the failure shows here
  bool failed = !std::cout;
  // The call stands left of the || so that it runs even when cout has failed already.
  failed = std::fflush(stdout) != 0 || failed;
  // Finds a write that failed earlier: the stream's error mark stays set even if the flush just
  // now had nothing left to write and succeeded.
  failed = std::ferror(stdout) != 0 || failed;
  // Saved before fclose, which may change errno; the first reason is the one reported.
  int error = errno;
  if (std::fclose(stdout) != 0) {
    failed = true;
    if (error == 0) error = errno;
  }
  // A status other than 0 goes out unchanged and without a message about output: a batch that
  // ended with 3 still ends with 3, even if standard output failed too.
  if (status != 0 || !failed) return status;
  // No reason is known when the write failed before errno was cleared above, so the message goes
  // without one.
  if (error != 0) {
    std::fprintf(stderr, "parvelt: write error on standard output: %s\n", std::strerror(error));
  } else {
    std::fputs("parvelt: write error on standard output\n", stderr);
  }
  return 1;
}

// Asks about standard error, the stream whose isatty result RunLabels passes on. It gives 80 when
// that is no terminal or reports a width of 0.
int TerminalColumns() {
  winsize size{};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// Runs a batch without making a terminal or an App. The status goes back to RunArguments, which
// still has CloseOutput flush what the batch wrote.
int RunLabels(const CommandLine& line) {
  parvelt::InstallBatchSignalHandlers();
  // Has to come before the first use of the standard streams; from here cout buffers for itself,
  // so CloseOutput must flush both it and stdout.
  std::ios::sync_with_stdio(false);
  const char* printer = std::getenv("PARVELT_PRINTER");
  parvelt::BatchSettings settings = line.batch;
  settings.printerTarget = printer ? printer : "";
  parvelt::SystemClock clock;
  parvelt::BatchStreams streams(std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
  streams.inFd = STDIN_FILENO;
  // Passed as a function, not called here, so the width is the one at the moment it is asked for.
  streams.errColumns = TerminalColumns;
  try {
    return parvelt::RunLabelBatch(settings, clock, streams, parvelt::BatchStopSignal);
  } catch (const std::exception& e) {
    // An exception ends as status 70 here; main has no try around RunArguments that would catch
    // it.
    std::fprintf(stderr, "parvelt: %s\n", e.what());
    return 70;
  }
}

// The qualified call below goes to the function in parvelt; without the prefix this one would call
// itself. Both texts are gathered first, then each is written to its own stream.
int CheckFolder(const std::string& dir) {
  std::string out, err;
  const int status = parvelt::CheckFolder(dir, out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}

// The export through the filter that keeps a spreadsheet from running a cell as a formula.
int WriteSpreadsheetCsv(const std::string& file) {
  // The filter writes through cout's own buffer, so the bytes end up where CloseOutput flushes.
  parvelt::SpreadsheetCells cells(std::cout.rdbuf());
  std::ostream out(&cells);
  const int status = parvelt::WriteLogCsv(file, out, std::cerr);
  out.flush();
  // A failed write marks only out, because cout's buffer was used behind cout's back. Marking cout
  // as well is what lets CloseOutput see the failure and turn a status of 0 into 1.
  if (!out) std::cout.setstate(std::ios::badbit);
  return status;
}

// The help is held whole until CloseOutput, whose flush then sees a failed write and its reason:
// it is longer than the page of buffer a device's stream gets, and a write that failed in the
// middle of it would leave no errno to report.
int PrintHelp() {
  // Static because stdout goes on using it until it is closed, so it must not be a local that
  // could end sooner; 1 << 14 is 16384 bytes.
  static std::array<char, 1 << 14> buffer;
  // setvbuf has to come before anything is written to stdout.
  std::setvbuf(stdout, buffer.data(), _IOFBF, buffer.size());
  std::fputs(kUsageLine, stdout);
  std::fputs(kHelpText, stdout);
  return CloseOutput(0);
}

// Runs the one mode the line asked for and gives the exit status. Modes that write to standard
// output end in CloseOutput, so a lost write is not reported as 0.
int RunArguments(int argc, char** argv) {
  const CommandLine line = ParseArguments(argc, argv);
  switch (line.mode) {
    case Mode::kHelp:
      return PrintHelp();
    case Mode::kVersion:
      std::printf(
          "parvelt %s\n"
          "Version text on the screens: %s\n"
          "Copyright (c) 2026 the Parvelt developers. MIT licence: see %s.\n"
          "There is no warranty.\n",
          PARVELT_VERSION, parvelt::kVersionText, PARVELT_LICENCE_FILE);
      return CloseOutput(0);
    case Mode::kLogCsv:
      std::ios::sync_with_stdio(false);
      if (line.spreadsheet) return CloseOutput(WriteSpreadsheetCsv(line.file));
      // A megabyte of CSV at a time: into a pipe of 64 KiB its reader would be woken 16 times.
      parvelt::WidenPipe(STDOUT_FILENO, 1 << 20);
      // Writes to the descriptor itself and not through cout; the spreadsheet form above needs a
      // stream because its filter is a stream buffer.
      return CloseOutput(parvelt::WriteLogCsv(line.file, STDOUT_FILENO, std::cerr));
    case Mode::kLabels:
      return CloseOutput(RunLabels(line));
    case Mode::kCheckFolder:
      return CloseOutput(CheckFolder(line.file));
    case Mode::kBad:
      break;
  }
  // All of a refusal goes to standard error, so a pipe reading the CSV never receives the usage
  // text as data.
  std::fprintf(stderr, "parvelt: %s\n%s", line.error.c_str(), kUsageLine);
  return 2;
}

}  // namespace

// Any argument selects a run without screens; with none the menu program starts. Exceptions of
// that program become exit statuses here.
int main(int argc, char** argv) {
  if (argc > 1) return RunArguments(argc, argv);
  const char* printer = std::getenv("PARVELT_PRINTER");
  parvelt::InstallSignalHandlers();
  int status = 0;
  try {
    // The order matters: the terminal is given the clock and the app is given both, and locals are
    // destroyed in reverse, so the app goes first. As they live inside the try, they are gone
    // before a handler below prints its message.
    parvelt::SystemClock clock;
    std::unique_ptr<parvelt::Terminal> terminal = parvelt::MakeCursesTerminal(clock);
    parvelt::App app(clock, *terminal, ".", printer ? printer : "");
    if (const char* logPrinter = std::getenv("PARVELT_LOG_PRINTER"))
      app.logPrinterTarget = logPrinter;
    try {
      status = parvelt::RunProgram(app);
    } catch (const parvelt::Terminated& t) {
      // Signal 15, for example, gives 143. Caught in an inner try, so the app and terminal are
      // then destroyed in the ordinary way.
      status = 128 + t.signal;
    }
  } catch (const parvelt::TerminalRefused& e) {
    std::fprintf(stderr, "parvelt: %s\n", e.what());
    status = 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "parvelt: %s\n", e.what());
    status = 70;
  } catch (...) {
    // Caught so that the stack unwinds and the terminal is restored.
    std::fputs("parvelt: unexpected failure\n", stderr);
    status = 70;
  }
  return status;
}

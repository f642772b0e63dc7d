// Wires the real clock, terminal, data folder and printer to the program and runs it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "log/csvexport.h"
#include "menu/menu.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "shell/app.h"
#include "terminal/curses_terminal.h"

namespace {

constexpr const char* kUsage =
    "Usage: parvelt [--help | --version | --log-csv [FILE]]\n"
    "Makes 5 x 3 inch shipping labels on a dot-matrix printer and keeps the shipping log.\n"
    "\n"
    "Run it in the folder that holds its data files: from.shp (the return address) and\n"
    "ship.shp (the shipping log); archived logs are mm-dd-yy.shp beside them.\n"
    "\n"
    "Keys at the main menu: S sample label, R return address, L or Space new label,\n"
    "D date, T time, C disk space, H help, Ctrl-A log maintenance, Q E or Esc quit;\n"
    "F9 switches package numbering on any screen.\n"
    "\n"
    "Environment:\n"
    "  PARVELT_PRINTER  where labels go: a device, serial port or file path (appended to),\n"
    "                   lp or lp:QUEUE for a CUPS queue fed raw, cups or cups:QUEUE for a\n"
    "                   queue that renders the text (one 5 x 3 inch page a label);\n"
    "                   default /dev/usb/lp0, else /dev/lp0.\n"
    "\n"
    "--log-csv [FILE] writes the shipping log FILE (default ship.shp here, any case) to\n"
    "standard output as CSV (RFC 4180, CR LF, a header row, dates yyyy-mm-dd, UTF-8).\n"
    "\n"
    "Exit status: 0 after Quit, 2 for a bad argument, 128 + the signal when ended by one;\n"
    "--log-csv: 0, or 1 when there is no log or its last record is cut short.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string arg = argv[1];
    if (argc == 2 && arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--log-csv" && argc <= 3) {
      std::ios::sync_with_stdio(false);
      return parvelt::WriteLogCsv(argc == 3 ? argv[2] : "", std::cout, std::cerr);
    }
    if (argc == 2 && arg == "--version") {
      std::printf("parvelt %s\n", PARVELT_VERSION);
      return 0;
    }
    std::fprintf(stderr, "parvelt: unknown argument '%s' (try --help)\n", argv[1]);
    return 2;
  }
  const char* printer = std::getenv("PARVELT_PRINTER");
  parvelt::InstallSignalHandlers();
  int status = 0;
  try {
    parvelt::SystemClock clock;
    std::unique_ptr<parvelt::Terminal> terminal = parvelt::MakeCursesTerminal(clock);
    parvelt::App app(clock, *terminal, ".", printer ? printer : "");
    try {
      status = parvelt::RunProgram(app);
    } catch (const parvelt::Terminated& t) {
      status = 128 + t.signal;
    }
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

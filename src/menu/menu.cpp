/*
 * Runs the interactive program from start-up through the main menu to the quit sequence.
 * RunProgram drives it: StartUp once, then RunMainMenu, which repeats MenuPass until a quit key,
 * then Quit. MenuPass draws the menu, polls for a key and runs the command that kCommands pairs
 * with it; the label commands work on address lines and a label count kept in the App. A MenuJump
 * thrown along the way lands in RunProgram, which goes back to the menu.
 */
#include "menu/menu.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "entry/fields.h"
#include "entry/fromaddress.h"
#include "entry/shipto.h"
#include "help/help.h"
#include "labels/datetext.h"
#include "labels/preview.h"
#include "labels/printing.h"
#include "log/address_book.h"
#include "log/logfile.h"
#include "log/maintenance.h"
#include "shell/commands.h"
#include "shell/errortrap.h"
#include "shell/events.h"
#include "shell/frames.h"
#include "shell/jump.h"
#include "shell/status_row.h"

namespace parvelt {

namespace {

// Steps 1 to 6 of start-up: the program-wide settings.
void InitState(App& app) {
  app.VersionText = kVersionText;
  app.f9TrapEnabled = true;
  DisarmIdleTimer(app);
  app.FillChar = "\xB0";
  // Built from FillChar, which must therefore be set first.
  app.EraseEcho = "\x1D" + app.FillChar + "\x1D";
  app.PackageNumbering = true;
}

// A code of 0 means the command ran; any other goes to ErrorTrap.
void RunOsCommand(App& app, std::string_view line) {
  if (int code = RunCommand(app, line)) ErrorTrap(app, code);
}

void SampleLabel(App& app) {
  DisarmIdleTimer(app);
  FillSampleLabel(app.ShipToLines);
  ClearScreen(app);
  ShowLabel(app, app.FromLines, app.ShipToLines);
  AskLabelCount(app, 22, 25, 2, app.LabelCount);
  // Printing comes before logging, so a run that PrintLabels leaves by an exception is not logged.
  PrintLabels(app, app.LabelCount);
  LogLabelRun(app, app.LabelCount);
}

void ReturnAddress(App& app) {
  DisarmIdleTimer(app);
  LoadFromAddress(app, app.FromLines);
  ShowFromAddress(app, app.FromLines);
  app.ResumePoint = 1;
  Locate(app, 14, 21);
  SetColors(app, Role::kText);
  WriteText(app, "Is this the Right");
  SetColors(app, Role::kEmphasis);
  WriteText(app, " RETURN");
  SetColors(app, Role::kText);
  WriteText(app, " Address ?  ");
  std::string answer;
  AskYesNo(app, answer, app.FillChar);
  // Only "N" opens the editor; any other answer keeps the address as loaded.
  if (answer == "N") EditFromAddress(app, app.FromLines);
}

void ShipToLabel(App& app) {
  DisarmIdleTimer(app);
  EnterShipTo(app, app.ShipToLines, app.FromLines, LoadLogAddresses);
  // An end line in any slot after the first drops the label: nothing is printed or logged, and the
  // menu is drawn again. Slot 0 is left out of the test.
  if (std::any_of(app.ShipToLines.begin() + 1, app.ShipToLines.end(),
                  [](const std::string& line) { return IsEndLine(line); }))
    return;
  AskLabelCount(app, 23, 25, 2, app.LabelCount);
  PrintLabels(app, app.LabelCount);
  LogLabelRun(app, app.LabelCount);
}

void LogMaintenance(App& app) {
  DisarmIdleTimer(app);
  ClearScreen(app);
  LogMaintenanceMenu(app);
}

void TimeSet(App& app) {
  Locate(app, 17, 1);
  RunOsCommand(app, "Time");
}

void DateSet(App& app) {
  Locate(app, 17, 1);
  RunOsCommand(app, "Date");
}

void CheckDisk(App& app) {
  Locate(app, 15, 1);
  RunOsCommand(app, "dir *.shp");
  WriteLine(app);
  // Holds the listing until the operator goes on, because the next menu drawing clears the screen.
  RunOsCommand(app, "pause");
}

struct Command {
  char key;  // upper case for letters; matched without regard to case
  void (*run)(App&);
};

// Keys must be unique: MenuPass does not stop at the first match, so two rows with one key would
// both run. Letters are stored upper case because the typed key is raised before comparing; '\x01'
// is Ctrl-A.
constexpr std::array<Command, 9> kCommands{{
    {'S', SampleLabel},
    {'R', ReturnAddress},
    {'\x01', LogMaintenance},
    {' ', ShipToLabel},
    {'L', ShipToLabel},
    {'T', TimeSet},
    {'D', DateSet},
    {'C', CheckDisk},
    {'H', ShowHelp},
}};

bool IsQuitKey(const std::string& key) {
  return key == "Q" || key == "q" || key == "E" || key == "e" || key == "\x1B";
}

struct MenuItem {
  int row;
  int col;
  std::string_view letter;
  std::string_view rest;
  bool endLine;
};

// Only what is painted. A new entry also needs a row in kCommands or a place in IsQuitKey to do
// anything.
constexpr std::array<MenuItem, 9> kItems{{
    {4, 22, "S", "ample label", true},
    {5, 22, "R", "eturn Address Change", true},
    {6, 22, "L", "abel or Space Bar (Ship To Address)", true},
    {8, 22, "D", "ate Set", false},
    {9, 22, "T", "ime Set", false},
    {10, 22, "C", "heck Disk Space (*.shp files) ", false},
    {11, 22, "H", "elp & Program info.", false},
    {12, 22, "F9", " to Switch Package Numbering OFF/ON", false},
    {13, 22, "Q", "uit. Q,E, or ESC", true},
}};

void DrawMainMenu(App& app) {
  ClearScreen(app);
  DrawFrame(app, 3, 19, 14, 61, Role::kFrame, " Shipping Label Main Menu ");
  PaintNumberingStatus(app, StatusPaint::kAsSteps);
  Locate(app, kStatusRow, kVersionCol);
  SetColors(app, Role::kStatusInfo);
  WriteText(app, app.VersionText);
  Locate(app, kStatusRow, kDateCol);
  WriteText(app, app.clock.DateText());
  for (const MenuItem& item : kItems) {
    Locate(app, item.row, item.col);
    SetColors(app, Role::kMenuLetter);
    WriteText(app, item.letter);
    SetColors(app, Role::kMenuWord);
    if (item.endLine) {
      WriteLine(app, item.rest);
    } else {
      WriteText(app, item.rest);
    }
  }
}

// One drawing of the menu and its key loop; false when the operator quits.
bool MenuPass(App& app) {
  ArmIdleTimer(app);
  DrawMainMenu(app);
  // The key of the previous pass is still there; left in place, it would make the loop below end
  // at once.
  app.MenuKey.clear();
  while (app.MenuKey.empty()) {
    app.MenuKey = PollKey(app);
    SetColors(app, Role::kStatusClock);
    Locate(app, kStatusRow, kClockCol);
    WriteText(app, app.clock.TimeText());
    if (app.MenuKey.empty()) {
      // Until a key, an event or the clock's next second, so the menu never spins.
      WaitForInput(app, EarliestDeadline(app, app.clock.NowMs() + app.clock.MsToNextSecond()));
      continue;
    }
    if (IsQuitKey(app.MenuKey)) {
      // The quit sequence still passes check points: a run-out timer must not start the saver.
      DisarmIdleTimer(app);
      return false;
    }
    // Longer key strings match no command. They end the pass all the same, as does an unknown
    // letter, so the menu is simply drawn again.
    if (app.MenuKey.size() == 1) {
      const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(app.MenuKey[0])));
      for (const Command& command : kCommands) {
        if (command.key == key) command.run(app);
      }
    }
  }
  DisarmIdleTimer(app);
  return true;
}

void Quit(App& app) {
  ClearScreen(app);
  SelectTextMode(app);
  SetColors(app, Role::kAtExit);
  ShowScreen(app);
}

}  // namespace

void StartUp(App& app) {
  InitState(app);
  ShowSplash(app);
  BuildDateText(app, app.TodayText);
  SelectTextMode(app);
  SetColors(app, Role::kStartUp);
  Locate(app, 1, 62);
  WriteLine(app, app.TodayText);
  Locate(app, 1, 1);
  WriteText(app, app.VersionText);
  Locate(app, 24, 22);
  WriteText(app, "Use 5 X 3 inch tractor fed labels.");
  // Set before LoadFromAddress, so a fault in loading the return address already finds the trap
  // armed.
  app.errorTrapArmed = true;
  LoadFromAddress(app, app.FromLines);
  Pause(app, 4);
  ClearScreen(app);
}

void RunMainMenu(App& app, MenuEntry entry) {
  for (;;) {
    // Only an entry by kEnter resets the resume point; later passes are redraws and leave it as
    // the last command set it.
    if (entry == MenuEntry::kEnter) app.ResumePoint = 1;
    entry = MenuEntry::kRedraw;
    if (!MenuPass(app)) return;
  }
}

// The one catch of MenuJump for the whole run: start-up, the menu and the quit sequence all run
// inside it, so no jump can end the program; each restarts the menu at the entry it names.
int RunProgram(App& app) {
  MenuEntry entry = MenuEntry::kEnter;
  bool started = false;
  for (;;) {
    try {
      // The flag is set before StartUp runs, so a jump out of start-up goes on to the menu and
      // does not begin start-up again.
      if (!std::exchange(started, true)) StartUp(app);
      RunMainMenu(app, entry);
      Quit(app);
      return 0;
    } catch (const MenuJump& jump) {
      entry = jump.entry;
    }
  }
}

}  // namespace parvelt

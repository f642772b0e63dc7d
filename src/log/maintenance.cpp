// The log-maintenance menu and what it does to the log as a whole: view, delete, print, archive.
// The printout is log/printout.cpp.
#include "log/maintenance.h"

#include <array>
#include <string>
#include <string_view>

#include "entry/fields.h"
#include "log/logfile.h"
#include "log/printout.h"
#include "log/viewer.h"
#include "shell/channels.h"
#include "shell/errortrap.h"
#include "shell/frames.h"

namespace parvelt {

namespace {

// The letter and the rest are kept apart because each is written in its own colour, the rest going
// on where the letter left the cursor.
struct MenuItem {
  int row;
  std::string_view letter;
  std::string_view rest;
};

// Only what is drawn: the keys are matched in kChoices and IsQuit, so a new item needs an entry
// there too. Row 12 stays blank to set Quit apart.
constexpr std::array<MenuItem, 6> kItems{{
    {7, "V", "iew Log "},
    {8, "K", "ill Log"},
    {9, "P", "rint Log "},
    {10, "N", "ew Log "},
    {11, "A", "rchive Log"},
    {13, "Q", "uit"},
}};

void DrawMaintenanceMenu(App& app) {
  ClearScreen(app);
  DrawFrame(app, 5, 15, 14, 64, Role::kFrame, " Shipping Log Maintance ");
  for (const MenuItem& item : kItems) {
    Locate(app, item.row, 35);
    SetColors(app, Role::kLogMenuLetter);
    WriteText(app, item.letter);
    SetColors(app, Role::kLogMenuWord);
    WriteLine(app, item.rest);
  }
}

struct Choice {
  std::string_view upper;
  std::string_view lower;
  std::string_view selected;  // written at the cursor before the operation; empty: nothing
  void (*run)(App& app);      // null: nothing but the selection message
};

constexpr std::array<Choice, 5> kChoices{{
    {"V", "v", "Selected V", ViewLog},
    {"K", "k", "Selected K", KillLog},
    {"P", "p", "Selected P", PrintLog},
    {"N", "n", "Selected N", nullptr},
    {"A", "a", "", ArchiveLog},
}};

bool IsQuit(const std::string& key) { return key == "Q" || key == "q" || key == "\x1B"; }

}  // namespace

// Each round draws the menu afresh, so a key that matches nothing just brings it back. The letters
// in kChoices differ, so at most one operation runs per key though the loop does not stop at a
// match.
void LogMaintenanceMenu(App& app) {
  for (;;) {
    DrawMaintenanceMenu(app);
    app.ResumePoint = 2;
    std::string key;
    WaitKey(app, key);
    if (IsQuit(key)) return;
    for (const Choice& choice : kChoices) {
      if (key != choice.upper && key != choice.lower) continue;
      if (!choice.selected.empty()) WriteLine(app, choice.selected);
      if (choice.run != nullptr) choice.run(app);
    }
  }
}

void KillLog(App& app) {
  KillFile(app, kLogName);
  ClearScreen(app);
  Locate(app, 1, 1);
  WriteLine(app, "File SHIP.SHP is gone.");
  // The menu clears the screen as soon as this returns, so the pause is what leaves the message
  // readable.
  Pause(app, 3);
}

void ArchiveLog(App& app) {
  app.ErrorContext = kLMRenameTag;
  ClearScreen(app);
  const std::string archive = ArchiveName(app.clock.DateText());
  Locate(app, 10, 20);
  SetColors(app, Role::kText);
  WriteText(app, "The Log file will be saved as ");
  WriteText(app, archive);
  Locate(app, 11, 35);
  WriteLine(app, "File renamed");
  RenameFile(app, kLogName, archive);
  Locate(app, 25, 30);
  WriteText(app, "Hit a key to continue.");
  ReadChar(app);
}

// "03-14-2024" gives "03-14-" and "24", so "03-14-24.shp"; every archive of one day gets the same
// name. A text under two characters serves whole as the year, which keeps substr's start from
// wrapping below zero.
std::string ArchiveName(const std::string& dateText) {
  const std::string year = dateText.size() >= 2 ? dateText.substr(dateText.size() - 2) : dateText;
  return dateText.substr(0, 6) + year + ".shp";
}

}  // namespace parvelt

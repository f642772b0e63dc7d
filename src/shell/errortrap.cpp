// The error trap decides by the code, by ErrorContext (the tag of the last file operation that
// set one) and by ResumePoint (1: abandon for the main menu; 2 and 0: go on after the failed
// step). The rows below are tried in order and the first that matches acts.
#include "shell/errortrap.h"

#include <array>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "model/number_text.h"
#include "shell/jump.h"

namespace parvelt {

namespace {

constexpr int kAnyCode = kOk;

constexpr std::string_view kFileNotFoundText = "File not Found";
constexpr std::string_view kBadFileText = "Bad File Name or Number";
constexpr std::string_view kPrinterNotFoundText =
    "Printer Not Found, Check if printer is on & that cables are connected";

// A short message on the status row for 3 seconds, then blanked (25 blanks cover both texts).
void StatusMessage(App& app, std::string_view text) {
  Locate(app, 25, 32);
  WriteText(app, text);
  Pause(app, 3);
  Locate(app, 25, 32);
  WriteText(app, std::string(25, ' '));
}

// 1 abandons the command; 2 goes on once and becomes 0; 0 goes on.
void GoOnBySelector(App& app) {
  if (app.ResumePoint == 1) EnterMainMenu(app);
  if (app.ResumePoint == 2) app.ResumePoint = 0;
}

void Skip(App&, int) {}

void NoLogFileExists(App& app, int) {
  Locate(app, 22, 5);
  WriteLine(app, "NO LOG FILE EXISTS");
  RedrawMainMenu(app);
}

// Also erases the archive's "File renamed", written before the rename was tried.
void NoLogFileToRename(App& app, int) {
  SetColors(app, Role::kError);
  Locate(app, 22, 32);
  WriteText(app, "No Log File Exists");
  Locate(app, 11, 28);
  WriteLine(app, std::string(20, ' '));
  SetColors(app, Role::kText);
}

void FileNotFound(App& app, int) {
  app.ErrorContext.clear();
  StatusMessage(app, kFileNotFoundText);
  GoOnBySelector(app);
}

void BadFileNameOrNumber(App& app, int) {
  StatusMessage(app, kBadFileText);
  GoOnBySelector(app);
}

// Reported like a missing file, but the tag stays.
void RecordOverflow(App& app, int) {
  StatusMessage(app, kFileNotFoundText);
  GoOnBySelector(app);
}

void PrinterNotFound(App& app, int) {
  WriteText(app, kPrinterNotFoundText);
  WriteLine(app, "Hit any key to continue ....");
  ReadChar(app);
}

void GeneralReport(App& app, int code) {
  ClearScreen(app);
  WriteText(app, "Error ");
  WriteNumber(app, code);
  WriteLine(app, " has occured");
  ReadChar(app);
}

struct TrapRow {
  int code;                  // kAnyCode matches every code
  std::string_view context;  // empty matches every tag
  void (*act)(App& app, int code);
};

constexpr std::array<TrapRow, 8> kTrapRows{{
    {kFileNotFound, kFromDataTag, Skip},
    {kFileNotFound, kLMViewTag, NoLogFileExists},
    {kFileNotFound, kLMRenameTag, NoLogFileToRename},
    {kFileNotFound, {}, FileNotFound},
    {kChannelNotOpen, {}, BadFileNameOrNumber},
    {kRecordOverflow, {}, RecordOverflow},
    {kPathNotFound, {}, PrinterNotFound},
    {kAnyCode, {}, GeneralReport},
}};

}  // namespace

void ErrorTrap(App& app, int code) {
  if (!app.errorTrapArmed) return;
  for (const TrapRow& row : kTrapRows) {
    if (row.code != kAnyCode && row.code != code) continue;
    if (!row.context.empty() && row.context != app.ErrorContext) continue;
    row.act(app, code);
    return;
  }
}

std::string TrapText(int code) {
  switch (code) {
    case kFileNotFound:
    case kRecordOverflow:
      return std::string(kFileNotFoundText);
    case kChannelNotOpen:
      return std::string(kBadFileText);
    case kPathNotFound:
      return std::string(kPrinterNotFoundText);
    default:
      return "Error " + NumberText(code) + " has occured";
  }
}

}  // namespace parvelt

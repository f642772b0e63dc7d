/*
 * Looks a command line up among four built-in commands and runs the match on the console model.
 * The date and time commands share one path: show the current value, read an echoed line, split it
 * into numbers, and ask again until the line is empty or valid. A valid value goes to the clock,
 * and an error code from it is shown until a key is pressed. The directory listing gathers and
 * sorts names first, then looks up each file as it prints its row.
 */
#include "shell/commands.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/errors.h"
#include "shell/events.h"

namespace parvelt {

namespace {

// Events stand still while a command runs: the idle countdown is frozen and F9 is a plain key.
class CommandScope {
 public:
  explicit CommandScope(App& app)
      : app_(app), remainingMs_(app.idle.deadlineMs - app.clock.NowMs()) {
    ++app_.commandDepth;
  }
  ~CommandScope() {
    // Only the outermost scope moves the deadline: with 5000 ms left on entry, 5000 ms are left on
    // exit however long the command took. As a destructor it also runs when a command is left by
    // an exception.
    if (--app_.commandDepth == 0) app_.idle.deadlineMs = app_.clock.NowMs() + remainingMs_;
  }

 private:
  App& app_;
  int64_t remainingMs_;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// A line typed with echo; Enter ends it, Backspace takes back a character.
std::string ReadLineEcho(App& app) {
  std::string line;
  for (;;) {
    const char ch = ReadChar(app);
    if (ch == '\r') break;
    if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        WriteText(app, "\x1D \x1D");
      }
    } else if (ch >= ' ' && ch <= '~' && line.size() < 40) {
      line += ch;
      WriteText(app, std::string(1, ch));
    }
  }
  WriteLine(app);
  return line;
}

// Splits the text into numbers of one to four digits; an empty result means it was malformed.
// "10-5-85" gives 10, 5, 85, while "10--85", a trailing separator or a fifth digit gives nothing.
std::vector<int> Numbers(const std::string& text, std::string_view separators) {
  std::vector<int> parts;
  std::string current;
  // The added separator closes the last number, which would otherwise never be pushed.
  for (char ch : text + separators[0]) {
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      current += ch;
    } else if (separators.find(ch) != std::string_view::npos && !current.empty() &&
               current.size() <= 4) {
      parts.push_back(std::atoi(current.c_str()));
      current.clear();
    } else {
      return {};
    }
  }
  return parts;
}

bool ValidDate(int m, int d, int y) {
  // February is listed with 29 days; the leap test below turns the 29th away in other years.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m != 2 || d <= 28 || leap;
}

void PauseCommand(App& app) {
  WriteText(app, "Press any key to continue . . . ");
  ReadChar(app);
  WriteLine(app);
}

// The menu is drawn again as soon as the command returns, so the refusal waits for a key to be
// read at all (a normal user may not set the clock: settimeofday gives EPERM).
void ReportRefusal(App& app, const char* what, int err) {
  WriteLine(app, std::string("Unable to set the ") + what + ": " + std::strerror(err));
  PauseCommand(app);
}

void DateCommand(App& app) {
  // Day 0, 1 January 1970, was a Thursday, so the table starts there. The index adds 7 before the
  // second remainder because days before that are negative: -1 becomes 6, "Wed".
  static constexpr const char* kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  const std::string date = app.clock.DateText();
  const int64_t days =
      DaysFromCivil(std::atoi(date.substr(6).c_str()), std::atoi(date.substr(0, 2).c_str()),
                    std::atoi(date.substr(3, 2).c_str()));
  WriteLine(app, std::string("Current date is ") + kWeekdays[((days % 7) + 7) % 7] + " " + date);
  for (;;) {
    WriteText(app, "Enter new date (mm-dd-yy): ");
    const std::string typed = ReadLineEcho(app);
    if (typed.empty()) return;
    std::vector<int> p = Numbers(typed, "-/.");
    // Two-digit years fall in 1980 to 2079: 85 becomes 1985 and 24 becomes 2024.
    if (p.size() == 3 && p[2] < 100) p[2] += p[2] < 80 ? 2000 : 1900;
    if (p.size() == 3 && ValidDate(p[0], p[1], p[2])) {
      if (int err = app.clock.SetDate(p[0], p[1], p[2])) ReportRefusal(app, "date", err);
      return;
    }
    WriteLine(app, "Invalid date");
  }
}

void TimeCommand(App& app) {
  WriteLine(app, "Current time is " + app.clock.TimeText() + ".00");
  for (;;) {
    WriteText(app, "Enter new time: ");
    const std::string typed = ReadLineEcho(app);
    if (typed.empty()) return;
    std::vector<int> p = Numbers(typed, ":.");
    // Seconds may be left out, so "14:30" means 14:30:00. A fourth number, as in "14:30:15.50", is
    // accepted but not passed to the clock.
    if (p.size() == 2) p.push_back(0);
    if (p.size() >= 3 && p.size() <= 4 && p[0] < 24 && p[1] < 60 && p[2] < 60) {
      if (int err = app.clock.SetTime(p[0], p[1], p[2])) ReportRefusal(app, "time", err);
      return;
    }
    WriteLine(app, "Invalid time");
  }
}

// Text as wide as the column or wider comes back uncut, so a long name pushes the rest of its row
// to the right.
std::string Column(std::string text, size_t width, bool right) {
  if (text.size() >= width) return text;
  std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

void DirCommand(App& app) {
  std::vector<std::string> names;
  // A folder on a network disk can keep these calls waiting.
  ShowScreenBeforeBlocking(app);
  if (DIR* dir = opendir(app.dataDir.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".shp") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order.
  std::sort(names.begin(), names.end());
  WriteLine(app);
  WriteLine(app, " Directory of " + app.dataDir);
  WriteLine(app);
  long long total = 0;
  int files = 0;
  for (const std::string& name : names) {
    struct stat st;
    // A name that has vanished since the scan, or is not a regular file, is left out of both the
    // rows and the totals.
    if (stat((app.dataDir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    char when[64];
    std::snprintf(when, sizeof when, "  %02d-%02d-%04d  %02d:%02d", t.tm_mon + 1, t.tm_mday,
                  t.tm_year + 1900, t.tm_hour, t.tm_min);
    WriteLine(app, Column(name, 24, false) + Column(std::to_string(st.st_size), 12, true) + when);
    total += st.st_size;
    ++files;
  }
  // 10 + 8 + 18 characters end the total at column 36, under the sizes (24 + 12) and above the
  // free space.
  WriteLine(app, Column(std::to_string(files), 10, true) + " file(s)" +
                     Column(std::to_string(total), 18, true) + " bytes");
  struct statvfs vfs;
  // Stays 0, and is printed as 0, when statvfs fails.
  unsigned long long freeBytes = 0;
  ShowScreenBeforeBlocking(app);
  if (statvfs(app.dataDir.c_str(), &vfs) == 0)
    freeBytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  WriteLine(app, Column(std::to_string(freeBytes), 36, true) + " bytes free");
}

}  // namespace

int RunCommand(App& app, std::string_view commandLine) {
  const std::string command = Lower(commandLine);
  void (*run)(App&) = nullptr;
  if (command == "date") run = DateCommand;
  if (command == "time") run = TimeCommand;
  if (command == "dir *.shp") run = DirCommand;
  if (command == "pause") run = PauseCommand;
  // The whole line must match apart from case, and an unknown command returns before the scope
  // touches the countdown.
  if (run == nullptr) return kCommandNotStarted;
  CommandScope scope(app);
  run(app);
  // Means that the command ran, even if the clock refused the new value; the operator has already
  // been told.
  return kOk;
}

}  // namespace parvelt

// The log viewer. The log has no index, so the viewer counts its records first, then keeps the
// file open positioned after the record on screen: forward is one read, back is a fresh read up to
// the wanted record, from the nearest record start the count noted while the log is unchanged. Only
// the record on screen is held: its date, time and label count here, its address in ShipToLines
// slots 1 to 6. Record numbers are 1-based.
#include "log/viewer.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "log/find.h"
#include "log/logfile.h"
#include "log/record.h"
#include "log/record_index.h"
#include "log/reprint.h"
#include "shell/channels.h"
#include "shell/errortrap.h"

namespace parvelt {

namespace {

long CountLog(App& app, RecordIndex& index) {
  InputChannel log;
  OpenInput(app, log, kLogName);
  const long total = CountRecords(app, log, kRecordItems, &index);
  CloseInput(app, log);
  return total;
}

struct FormText {
  int row;
  int col;
  std::string_view text;
};

constexpr std::array<FormText, 8> kLabels{{
    {21, 24, "Label now Displayed"},
    {6, 6, "Date and Time Label Entered:  "},
    {7, 6, "Number of Labels Printed : "},
    {10, 6, "Company:"},
    {11, 6, "Address:"},
    {12, 6, "City,Province/State:"},
    {13, 6, "Postal/Zip Code:"},
    {15, 6, "Comment/Instruction Line:"},
}};

void DrawForm(App& app, long total) {
  Locate(app, 2, 31);
  WriteLine(app, "View Shipping Log");
  Locate(app, 25, 7);
  WriteText(app, "Hit Q to Quit, B for previous record, Any other Key for next record");
  SetColors(app, Role::kFormLabel);
  for (const FormText& label : kLabels) {
    Locate(app, label.row, label.col);
    WriteText(app, label.text);
  }
  Locate(app, 22, 22);
  WriteText(app, "Total Number of Records ");
  WriteNumber(app, total);
}

// The runs of blanks that cover every value the form can show.
constexpr std::array<FormText, 8> kValueArea{{
    {21, 46, "          "},
    {6, 36, "                              "},
    {7, 36, "                                        "},
    {10, 36, "                                        "},
    {11, 36, "                                        "},
    {12, 36, "                                        "},
    {13, 36, "                                        "},
    {15, 36, "                                           "},
}};

void ClearValues(App& app) {
  for (const FormText& blanks : kValueArea) {
    Locate(app, blanks.row, blanks.col);
    WriteText(app, blanks.text);
  }
}

void ShowValues(App& app, long current, const LogRecord& record) {
  const std::array<std::string, kShipToItems>& to = record.shipTo;
  SetColors(app, Role::kFormValue);
  Locate(app, 21, 46);
  WriteNumber(app, current);
  Locate(app, 6, 36);
  WriteText(app, record.date + "  " + record.time);
  Locate(app, 7, 36);
  WriteText(app, record.labels);
  Locate(app, 10, 36);
  WriteText(app, to[0]);
  Locate(app, 11, 36);
  WriteText(app, to[1]);
  Locate(app, 12, 36);
  WriteText(app, to[2] + ", " + to[3]);
  Locate(app, 13, 36);
  WriteText(app, to[4]);
  Locate(app, 15, 36);
  WriteLine(app, to[5]);
}

// Closes and reads from the start up to the record wanted (at least the first).
// The count's index makes that a seek and a short read while the log is unchanged.
void Reread(App& app, InputChannel& log, long& current, LogRecord& record,
            const RecordIndex& index) {
  CloseInput(app, log);
  if (current < 1) current = 1;
  OpenInput(app, log, kLogName);
  SkipToRecord(app, log, kRecordItems, current, index);
  ReadLogRecord(app, log, record);
}

// What the viewer has in hand between two keys.
struct View {
  InputChannel& log;
  long& current;
  long total;
  LogRecord& record;
  const RecordIndex& index;
  std::string lastFind;
  bool noted = false;  // row 24 holds a prompt's or a note's text
};

// Shows record number at, read afresh as B shows one.
void ShowRecord(App& app, View& view, long at) {
  view.current = at;
  Reread(app, view.log, view.current, view.record, view.index);
  ClearValues(app);
  ShowValues(app, view.current, view.record);
}

void Find(App& app, View& view, FindWay way) {
  const long found = FindFromViewer(app, way, view.lastFind, view.current, view.total, view.index);
  view.noted = true;
  if (found != 0) ShowRecord(app, view, found);
}

void Reprint(App& app, View& view) {
  view.noted = true;
  if (!ReprintLabels(app, view.record.labels)) return;
  ClearScreen(app);
  SetColors(app, Role::kText);
  DrawForm(app, view.total);
  ClearValues(app);
  ShowValues(app, view.current, view.record);
  view.noted = false;
}

// Reads keys until one of those the viewer always had: Home, End, F2, "/", "?" and R act here
// on the record on screen and the next key is read; any other key goes back upper-cased.
char ReadViewerKey(App& app, View& view) {
  for (;;) {
    const Key key = TakeKey(app);
    if (std::exchange(view.noted, false)) ClearViewerRow(app);
    const bool extended = key.code == 0;
    const char upper = static_cast<char>(std::toupper(key.code));
    if (extended && key.scan == kScanHome) {
      ShowRecord(app, view, 1);
    } else if (extended && key.scan == kScanEnd) {
      ShowRecord(app, view, view.total);
    } else if ((extended && key.scan == kScanF2) || upper == '/') {
      Find(app, view, FindWay::kForward);
    } else if (upper == '?') {
      Find(app, view, FindWay::kBackward);
    } else if (upper == 'R') {
      Reprint(app, view);
    } else {
      return upper;
    }
  }
}

// Only reached when the log holds no record; the cursor stands right after the total.
void EndOfFile(App& app, InputChannel& log) {
  CloseInput(app, log);
  WriteLine(app, "End of File!");
  ReadChar(app);
}

}  // namespace

void ViewLog(App& app) {
  app.ErrorContext = kLMViewTag;
  app.ResumePoint = 2;
  ClearScreen(app);
  RecordIndex index;
  const long total = CountLog(app, index);
  DrawForm(app, total);
  InputChannel log;
  OpenInput(app, log, kLogName);
  LogRecord record;
  long current = 0;
  View view{log, current, total, record, index, {}};
  for (;;) {
    if (AtEnd(app, log)) return EndOfFile(app, log);
    ClearValues(app);
    ++current;
    ReadLogRecord(app, log, record);
    ShowValues(app, current, record);
    char key = ReadViewerKey(app, view);
    // B and a key at the last record show a record read afresh; any other key reads on.
    while (key == 'Q' || key == 'B' || current == total) {
      if (key == 'Q') return CloseInput(app, log);
      if (key == 'B') --current;
      Reread(app, log, current, record, index);
      ClearValues(app);
      ShowValues(app, current, record);
      key = ReadViewerKey(app, view);
    }
  }
}

}  // namespace parvelt

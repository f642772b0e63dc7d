// The field input routines.
//
// A field is a run of shaded cells starting at the cursor; the editors read one key at a time with
// the waiting read, so F9 pressed while they wait is served at the next step, after the key. Each
// key is handled by the first rule that applies: Enter (with text), Backspace (with text), full
// field, allowed character, and otherwise one beep. Extended keys reach the editors as code 0 and
// beep. EraseEcho (left, fill, left) steps back onto the freed cell and shows the fill there.
#include "entry/fields.h"

#include <algorithm>
#include <string>

#include "shell/events.h"

namespace parvelt {

namespace {

constexpr char kEnter = 13;
constexpr char kBackspace = 8;

bool IsPrintable(char ch) { return ch >= ' ' && ch <= '~'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The editor both EditLine and EditDigits run; only the characters it accepts differ.
void EditField(App& app, int maxLength, std::string_view fill, bool (*allowed)(char),
               std::string& text) {
  text.clear();
  const int row = CursorRow(app);
  const int col = CursorCol(app);
  const char shade = fill.empty() ? ' ' : fill.front();
  WriteText(app, std::string(static_cast<size_t>(std::max(maxLength, 0)), shade));
  Locate(app, row, col);
  for (;;) {
    const char ch = ReadChar(app);
    const int length = static_cast<int>(text.size());
    if (ch == kEnter && !text.empty()) {
      WriteLine(app, std::string(static_cast<size_t>(std::max(maxLength - length, 0)), ' '));
      return;
    }
    if (ch == kBackspace && !text.empty()) {
      text.pop_back();
      WriteText(app, app.EraseEcho);
    } else if (length >= maxLength || !allowed(ch)) {
      Beep(app);
    } else {
      text += ch;
      WriteText(app, std::string(1, ch));
    }
  }
}

// "0 + 59" for an extended key (code 0, scan 59); the character itself for any other key.
std::string KeyTextForm(const std::string& key) {
  if (key.size() != 2 || key[0] != '\0') return key;
  return "0 + " + std::to_string(static_cast<unsigned char>(key[1]));
}

}  // namespace

void WaitKey(App& app, std::string& keyText) {
  keyText.clear();
  std::string key = PollKey(app);
  // Sleeps until a key arrives or an event falls due, so the poll loop does not spin.
  while (key.empty()) {
    WaitForInput(app, EarliestDeadline(app, -1));
    key = PollKey(app);
  }
  keyText = KeyTextForm(key);
}

void EditLine(App& app, int maxLength, std::string_view fill, std::string& text) {
  app.EraseEcho = "\x1D" + std::string(fill) + "\x1D";
  EditField(app, maxLength, fill, IsPrintable, text);
}

void EditDigits(App& app, int maxLength, std::string_view fill, std::string& text) {
  EditField(app, maxLength, fill, IsDigit, text);
}

void AskYesNo(App& app, std::string& answer, std::string_view mark) {
  SetColors(app, Role::kYesNoField);
  answer.clear();
  WriteText(app, mark);
  for (;;) {
    const char ch = ReadChar(app);
    if (ch == 'Y' || ch == 'y') {
      answer = "Y";
      WriteText(app, "Yes");
      return;
    }
    if (ch == 'N' || ch == 'n') {
      answer = "N";
      WriteText(app, "No");
      return;
    }
    Beep(app);
  }
}

void AskLabelCount(App& app, int row, int col, int maxLength, std::string& count) {
  Locate(app, row, col);
  SetColors(app, Role::kCountPrompt);
  WriteText(app, "How Many Labels? ");
  SetColors(app, Role::kCountField);
  std::string digits;
  EditDigits(app, maxLength, app.FillChar, digits);
  count = digits;
  SetForeground(app, ColorsOf(Role::kText).fg);
}

}  // namespace parvelt

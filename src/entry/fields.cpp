// The field input routines.
//
// A field is a run of shaded cells starting at the cursor; the editors read one key at a time with
// the waiting read, so F9 pressed while they wait is served at the next step, after the key. Each
// key is handled by the first rule that applies: Enter (with text), Backspace (with text), full
// field, a key that types something, and otherwise one beep. Extended keys reach the editors as
// code 0 and beep. EraseEcho (left, fill, left) steps back onto the freed cell and shows the fill
// there.
//
// The label printer and the log take only " " to "~", so a text line types an accented letter as
// its ASCII letters (é as e, ß as ss), whether it came as a code page 437 code (é is 130) or as a
// letter that code page lacks (œ, ø); one that has none beeps. A key whose letters do not all fit
// types those that do and beeps once.
#include "entry/fields.h"

#include <algorithm>
#include <string>

#include "base/ascii_fold.h"
#include "base/cp437.h"
#include "shell/events.h"

namespace parvelt {

namespace {

constexpr char kEnter = 13;
constexpr char kBackspace = 8;

constexpr char kEscape = 27;

bool IsPrintable(uint8_t code) { return code >= ' ' && code <= '~'; }

// What a key types into a digit field.
std::string TypedInDigits(Key key) {
  if (key.code < '0' || key.code > '9') return {};
  return std::string(1, static_cast<char>(key.code));
}

// The field drawn again from its text after a caller's hook changed it: the text, the shade
// after it, the cursor behind the text.
void RedrawField(App& app, int row, int col, int maxLength, char shade, const std::string& text) {
  Locate(app, row, col);
  WriteText(app, text);
  WriteText(app,
            std::string(static_cast<size_t>(std::max(maxLength - static_cast<int>(text.size()), 0)),
                        shade));
  Locate(app, row, col + static_cast<int>(text.size()));
}

// The editor both EditLine and EditDigits run; only what a key types differs, and the options
// of the new prompts (none for the address screens' fields).
FieldEnd EditField(App& app, int maxLength, std::string_view fill, std::string (*typedBy)(Key),
                   std::string& text, const FieldOptions& options = {}) {
  text.clear();
  const int row = CursorRow(app);
  const int col = CursorCol(app);
  const char shade = fill.empty() ? ' ' : fill.front();
  WriteText(app, std::string(static_cast<size_t>(std::max(maxLength, 0)), shade));
  Locate(app, row, col);
  for (;;) {
    const Key key = TakeKey(app);
    const int length = static_cast<int>(text.size());
    if (key.code == kEnter && (!text.empty() || options.mayBeEmpty)) {
      const std::string blanks(static_cast<size_t>(std::max(maxLength - length, 0)), ' ');
      options.endsLine ? WriteLine(app, blanks) : WriteText(app, blanks);
      return FieldEnd::kEnter;
    }
    if (key.code == kEscape && options.escapeLeaves) return FieldEnd::kEscape;
    if (options.hook && key.code == 0 && key.scan != 0) {
      const HookResult result = options.hook(key, text);
      if (result != HookResult::kNotTaken) RedrawField(app, row, col, maxLength, shade, text);
      if (result == HookResult::kGoOn) continue;
      if (result == HookResult::kDone) {
        const int left = maxLength - static_cast<int>(text.size());
        WriteLine(app, std::string(static_cast<size_t>(std::max(left, 0)), ' '));
        return FieldEnd::kHook;
      }
    }
    if (key.code == kBackspace && !text.empty()) {
      text.pop_back();
      WriteText(app, app.EraseEcho);
      continue;
    }
    const std::string typed = typedBy(key);
    if (length >= maxLength || typed.empty()) {
      Beep(app);
      continue;
    }
    const std::string fits = typed.substr(0, static_cast<size_t>(maxLength - length));
    text += fits;
    WriteText(app, fits);
    if (fits.size() < typed.size()) Beep(app);
  }
}

// "0 + 59" for an extended key (code 0, scan 59); the character itself for any other key.
std::string KeyTextForm(const std::string& key) {
  if (key.size() != 2 || key[0] != '\0') return key;
  return "0 + " + std::to_string(static_cast<unsigned char>(key[1]));
}

}  // namespace

std::string TypedInLine(Key key) {
  if (key.letter != 0) return std::string(AsciiFold(key.letter));
  if (IsPrintable(key.code)) return std::string(1, static_cast<char>(key.code));
  if (key.code >= 0x80) return std::string(AsciiFold(Cp437ToUnicode(key.code)));
  return {};
}

FieldEnd EditLineWith(App& app, int maxLength, std::string_view fill, std::string& text,
                      const FieldOptions& options) {
  app.EraseEcho = "\x1D" + std::string(fill) + "\x1D";
  return EditField(app, maxLength, fill, TypedInLine, text, options);
}

FieldEnd EditDigitsWith(App& app, int maxLength, std::string_view fill, std::string& text,
                        const FieldOptions& options) {
  return EditField(app, maxLength, fill, TypedInDigits, text, options);
}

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
  EditField(app, maxLength, fill, TypedInLine, text);
}

void EditDigits(App& app, int maxLength, std::string_view fill, std::string& text) {
  EditField(app, maxLength, fill, TypedInDigits, text);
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

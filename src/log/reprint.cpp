/*
 * Turns a typed answer into the first and last label handed to PrintLabels, once the record's
 * count text has been read as a number. A zero count or Escape returns false before printing.
 */
#include "log/reprint.h"

#include <string>

#include "entry/fields.h"
#include "labels/printing.h"
#include "log/find.h"
#include "model/number_text.h"

namespace parvelt {

namespace {

// The label wanted: 0 for all (Enter), 1 to total for one, -1 when Escape leaves.
int AskWhichLabel(App& app, int total) {
  const std::string prompt =
      "Print again: Enter for all" + NumberText(total) + "or a label number: ";
  FieldOptions options;
  options.mayBeEmpty = true;
  options.escapeLeaves = true;
  options.endsLine = false;
  for (;;) {
    ClearViewerRow(app);
    SetColors(app, Role::kFindPrompt);
    Locate(app, 24, 7);
    WriteText(app, prompt);
    SetColors(app, Role::kFormValue);
    std::string digits;
    if (EditDigitsWith(app, 2, app.FillChar, digits, options) == FieldEnd::kEscape) return -1;
    if (digits.empty()) return 0;
    // A result outside 1 to total beeps and asks again, with digits starting empty each round.
    const int number = LabelTotal(digits);
    if (number >= 1 && number <= total) return number;
    Beep(app);
  }
}

}  // namespace

bool ReprintLabels(App& app, const std::string& labelCount) {
  const int total = LabelTotal(labelCount);
  if (total == 0) {
    ViewerNote(app, "This record printed no labels: there is nothing to print.");
    return false;
  }
  const int wanted = AskWhichLabel(app, total);
  // Cleared before the Escape test, so the prompt goes on either way out.
  ClearViewerRow(app);
  if (wanted < 0) return false;
  SetColors(app, Role::kText);
  // With total 5, answer 0 gives labels 1 to 5 and answer 3 gives 3 to 3; total stays 5 in both.
  PrintLabels(app, wanted == 0 ? 1 : wanted, wanted == 0 ? total : wanted, total);
  return true;
}

}  // namespace parvelt

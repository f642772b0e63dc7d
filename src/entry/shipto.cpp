// The Ship-To entry and correction screen.
//
// A call runs the six items in order (the first pass), then shows the label and asks whether it is
// right; on "N" the operator picks one item, types it again at row 22, and the label is shown
// again. Every finished field is stored in its slot at once, so an abandoned entry ("END" in any
// case as a whole line) leaves the lines typed so far and the older texts of the rest; the caller
// tells an abandoned entry from the slots.
#include "entry/shipto.h"

#include <array>
#include <cctype>
#include <string>

#include "entry/fields.h"
#include "labels/preview.h"
#include "shell/frames.h"

namespace parvelt {

namespace {

struct Item {
  std::string_view prompt;
  int maxLength;
  int row;  // first-pass prompt position
  int col;
};

// Items 1..6 at index 0..5; item 6's field starts on the row below its prompt.
constexpr std::array<Item, 6> kItems{{
    {"Enter Company Name  : ", kShipToLimits[0], 7, 10},
    {"Company Address     : ", kShipToLimits[1], 9, 10},
    {"City                : ", kShipToLimits[2], 11, 10},
    {"Prov./State/Country : ", kShipToLimits[3], 13, 10},
    {"Postal/Zip Code     : ", kShipToLimits[4], 15, 10},
    {"Special Instructions / Comments :", kShipToLimits[5], 17, 15},
}};
constexpr int kCommentItem = 6;

struct Marker {
  int row;
  std::string_view text;
};

// Beside the preview rows of Ship-To slots 1, 2, 3 and 4, 5 and 6.
constexpr std::array<Marker, 5> kMarkers{{
    {11, "1"},
    {12, "2"},
    {13, "3, 4"},
    {14, "5"},
    {17, "6"},
}};

void WriteAt(App& app, int row, int col, std::string_view text) {
  Locate(app, row, col);
  WriteText(app, text);
}

void SetUpScreen(App& app) {
  SetColors(app, Role::kText);
  ClearScreen(app);
  DrawFrame(app, 5, 5, 20, 75, Role::kFrame, " Ship To Address ");
  Locate(app, 21, 11);
  SetColors(app, Role::kText);
  WriteText(app, "Type ");
  SetColors(app, Role::kKeyName);
  WriteText(app, "F3 ");
  SetColors(app, Role::kText);
  WriteText(app, "to quit. ");
}

// The company line's field with F2 for a recall: a taken address fills slots 2 to 6 here and
// its company the line; recalled says so.
void EditCompany(App& app, const AddressSource& recall, Lines& shipTo, std::string& text,
                 bool& recalled) {
  const LineField field{CursorRow(app), CursorCol(app), kShipToLimits[0]};
  FieldOptions options;
  options.hook = [&](Key key, std::string& line) {
    if (key.scan != kScanF2) return HookResult::kNotTaken;
    std::array<std::string, 6> chosen;
    if (!RecallAddress(app, recall, field, line, chosen)) return HookResult::kGoOn;
    line = chosen[0];
    for (size_t k = 1; k < chosen.size(); ++k) shipTo[k + 1] = chosen[k];
    recalled = true;
    return HookResult::kDone;
  };
  EditLineWith(app, field.maxLength, app.FillChar, text, options);
}

// Types item k into its slot; false when the line abandons the entry. recalled is set when F2
// on the company line took an earlier address (every slot is then filled).
bool EnterItem(App& app, Lines& shipTo, int k, bool correcting, const AddressSource& recall,
               bool& recalled) {
  const Item& item = kItems[static_cast<size_t>(k - 1)];
  if (correcting) {
    Locate(app, 22, 15);
  } else {
    Locate(app, item.row, item.col);
  }
  if (k == kCommentItem) {
    WriteLine(app, item.prompt);
    Locate(app, CursorRow(app), 15);
  } else {
    WriteText(app, item.prompt);
  }
  std::string text;
  if (k == 1 && recall) {
    EditCompany(app, recall, shipTo, text, recalled);
  } else {
    EditLine(app, item.maxLength, app.FillChar, text);
  }
  shipTo[static_cast<size_t>(k)] = text;
  return !IsEndLine(text);
}

bool LabelIsRight(App& app, const Lines& shipTo, const Lines& from) {
  ClearScreen(app);
  ShowLabel(app, from, shipTo);
  Locate(app, 24, 20);
  SetColors(app, Role::kText);
  WriteText(app, "Is This Label Right (Y/N)? ");
  std::string answer;
  AskYesNo(app, answer, app.FillChar);
  return answer == "Y";
}

// Shows the item markers and asks for one: 1..6, or 0 for any other key.
int ChooseItem(App& app) {
  for (const Marker& marker : kMarkers) WriteAt(app, marker.row, 8, marker.text);
  Locate(app, 24, 20);
  SetColors(app, Role::kChoosePrompt);
  WriteText(app, "Enter Item number to change...");
  SetColors(app, Role::kCorrection);
  std::string key;
  WaitKey(app, key);
  for (const Marker& marker : kMarkers)
    WriteAt(app, marker.row, 8, std::string(marker.text.size(), ' '));
  WriteAt(app, 24, 20, std::string(30, ' '));
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '6') return key[0] - '0';
  return 0;
}

}  // namespace

bool IsEndLine(std::string_view text) {
  if (text.size() != 3) return false;
  std::string upper(text);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return upper == "END";
}

void EnterShipTo(App& app, Lines& shipTo, const Lines& from, const AddressSource& recall) {
  SetUpScreen(app);
  bool recalled = false;
  for (int k = 1; k <= static_cast<int>(kItems.size()) && !recalled; ++k) {
    if (!EnterItem(app, shipTo, k, false, recall, recalled)) return;
  }
  // From here on every item is a correction, typed at row 22.
  for (;;) {
    if (LabelIsRight(app, shipTo, from)) break;
    const int k = ChooseItem(app);
    if (k == 0) break;
    if (!EnterItem(app, shipTo, k, true, recall, recalled)) return;
  }
  WriteAt(app, 24, 17, std::string(35, ' '));
}

}  // namespace parvelt

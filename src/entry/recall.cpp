// The box of earlier addresses. It stands inside the Ship-To frame, rows 8 to 19 and columns 7
// to 73, under the first pass's company line (row 7), and over the label picture when the company
// is corrected at row 22. Row 8 is its top edge and title, rows 9 to 17 show nine addresses (the
// company, the city and the postal code, cut to their columns), row 18 the count and the keys or
// a note, row 19 the bottom edge. The cells it covers are kept as they were and written back,
// colours and all, when it goes. The line's text is drawn in the colours the field had.
#include "entry/recall.h"

#include <algorithm>
#include <vector>

#include "entry/fields.h"

namespace parvelt {

namespace {

constexpr int kTop = 8;
constexpr int kBottom = 19;
constexpr int kLeft = 7;
constexpr int kRight = 73;
constexpr int kFirstRow = kTop + 1;
constexpr int kShown = 9;
constexpr int kInner = kRight - kLeft - 1;  // 65 columns
constexpr char kEnterKey = 13;
constexpr char kEscapeKey = 27;
constexpr char kBackspaceKey = 8;

std::string Fitted(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// The cells under the box, written back run by run of one colour pair.
class Underneath {
 public:
  explicit Underneath(const App& app) : screen_(app.con.screen()) {}
  void PutBack(App& app) const {
    for (int row = kTop; row <= kBottom; ++row) {
      int col = kLeft;
      while (col <= kRight) {
        const Cell first = screen_.At(row, col);
        std::string run;
        const int from = col;
        for (; col <= kRight && SamePair(screen_.At(row, col), first); ++col)
          run += static_cast<char>(screen_.At(row, col).ch);
        SetColors(app, first.fg, first.bg);
        Locate(app, row, from);
        WriteText(app, run);
      }
    }
  }

 private:
  static bool SamePair(Cell a, Cell b) { return a.fg == b.fg && a.bg == b.bg; }
  Screen screen_;
};

struct Box {
  const AddressList& list;
  const LineField& field;
  int fg;  // the field's colours
  int bg;
  std::vector<uint32_t> matches;
  size_t selected = 0;
  size_t top = 0;
};

void DrawEdges(App& app) {
  SetColors(app, Role::kRecallFrame);
  const std::string title = " Earlier Addresses ";
  const size_t left = (static_cast<size_t>(kInner) - title.size()) / 2;
  std::string edge = "\xDA" + std::string(left, '\xC4') + title;
  edge += std::string(static_cast<size_t>(kInner) - left - title.size(), '\xC4') + "\xBF";
  Locate(app, kTop, kLeft);
  WriteText(app, edge);
  for (int row = kFirstRow; row < kBottom; ++row) {
    Locate(app, row, kLeft);
    WriteText(app, "\xB3");
    Locate(app, row, kRight);
    WriteText(app, "\xB3");
  }
  Locate(app, kBottom, kLeft);
  WriteText(app, "\xC0" + std::string(kInner, '\xC4') + "\xD9");
}

void DrawRows(App& app, const Box& box) {
  for (int k = 0; k < kShown; ++k) {
    const size_t at = box.top + static_cast<size_t>(k);
    std::string text(kInner, ' ');
    if (at < box.matches.size()) {
      const auto lines = box.list.Lines(box.matches[at]);
      text = " " + Fitted(lines[0], 40) + " " + Fitted(lines[2], 12) + " " + Fitted(lines[4], 10);
    }
    SetColors(app, at == box.selected && at < box.matches.size() ? Role::kRecallChosen
                                                                 : Role::kRecallText);
    Locate(app, kFirstRow + k, kLeft + 1);
    WriteText(app, text);
  }
}

void DrawFooter(App& app, Role role, const std::string& text) {
  SetColors(app, role);
  Locate(app, kBottom - 1, kLeft + 1);
  WriteText(app, Fitted(" " + text, kInner));
}

// The line as it now stands, the cursor behind its text.
void DrawLine(App& app, const Box& box, const std::string& text) {
  SetColors(app, box.fg, box.bg);
  Locate(app, box.field.row, box.field.col);
  WriteText(app, text);
  const int left = box.field.maxLength - static_cast<int>(text.size());
  WriteText(app, std::string(static_cast<size_t>(std::max(left, 0)), app.FillChar.front()));
  Locate(app, box.field.row, box.field.col + static_cast<int>(text.size()));
}

void Draw(App& app, const Box& box, const std::string& text) {
  DrawEdges(app);
  DrawRows(app, box);
  const std::string count =
      std::to_string(box.selected + 1) + " of " + std::to_string(box.matches.size());
  DrawFooter(app, Role::kRecallText, count + "   Enter takes it, Esc goes back");
  DrawLine(app, box, text);
}

// Moves the choice by a cursor key; false for any other extended key.
bool Move(Box& box, uint8_t scan) {
  const long last = static_cast<long>(box.matches.size()) - 1;
  long at = static_cast<long>(box.selected);
  switch (scan) {
    case kScanUp:
      at -= 1;
      break;
    case kScanDown:
      at += 1;
      break;
    case kScanPageUp:
      at -= kShown;
      break;
    case kScanPageDown:
      at += kShown;
      break;
    case kScanHome:
      at = 0;
      break;
    case kScanEnd:
      at = last;
      break;
    default:
      return false;
  }
  box.selected = static_cast<size_t>(std::clamp(at, 0L, std::max(last, 0L)));
  if (box.selected < box.top) box.top = box.selected;
  if (box.selected >= box.top + kShown) box.top = box.selected + 1 - kShown;
  return true;
}

// Types a key on the line as the field would, or takes the last character back; false when the
// key does neither (and beeps).
bool Edit(App& app, Key key, int maxLength, std::string& text) {
  if (key.code == kBackspaceKey && !text.empty()) {
    text.pop_back();
    return true;
  }
  const std::string typed = key.code == kBackspaceKey ? std::string() : TypedInLine(key);
  const size_t room = static_cast<size_t>(std::max(maxLength - static_cast<int>(text.size()), 0));
  if (typed.empty() || room == 0) {
    Beep(app);
    return false;
  }
  text += typed.substr(0, room);
  if (typed.size() > room) Beep(app);
  return true;
}

// The box says why it has no address to offer; any key takes it away.
void Note(App& app, const Box& box, const std::string& text, const std::string& why) {
  DrawEdges(app);
  DrawRows(app, box);
  DrawFooter(app, Role::kRecallNote, why + " Any key goes back.");
  DrawLine(app, box, text);
  TakeKey(app);
}

}  // namespace

bool RecallAddress(App& app, const AddressSource& source, const LineField& field, std::string& text,
                   std::array<std::string, 6>& chosen) {
  const Underneath under(app);
  AddressList list;
  const bool haveLog = source && source(app, list);
  list.Finish();
  Box box{list, field, app.con.Foreground(), app.con.Background(), {}};
  bool taken = false;
  list.Matching(text, box.matches);
  for (;;) {
    if (!haveLog || box.matches.empty()) {
      Note(app, box, text,
           haveLog ? "No earlier company holds this text." : "No log to recall from.");
      break;
    }
    Draw(app, box, text);
    const Key key = TakeKey(app);
    if (key.code == kEnterKey) {
      const auto lines = list.Lines(box.matches[box.selected]);
      for (size_t k = 0; k < chosen.size(); ++k) chosen[k] = std::string(lines[k]);
      taken = true;
      break;
    }
    if (key.code == kEscapeKey) break;
    if (key.code == 0 && key.scan != 0 && key.letter == 0) {
      if (!Move(box, key.scan)) Beep(app);
      continue;
    }
    if (Edit(app, key, field.maxLength, text)) {
      list.Matching(text, box.matches);
      box.selected = box.top = 0;
    }
  }
  under.PutBack(app);
  SetColors(app, box.fg, box.bg);
  Locate(app, field.row, field.col + static_cast<int>(text.size()));
  return taken;
}

}  // namespace parvelt

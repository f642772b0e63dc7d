// The ncurses adapter: the only file that knows curses. Show copies the 80 x 25 model cell by
// cell into stdscr (row r, column c of the model is curses line r - 1, column c - 1) with explicit
// colours and a glyph from the code page 437 table, then lets ncurses send what differs from the
// real screen. Wait reads keys with get_wch, sleeping in ncurses' poll until the deadline, and
// hands them over as PC key codes. A window smaller than the model shows a one-line notice
// instead, until curses reports a resize.
#define NCURSES_WIDECHAR 1
#include "terminal/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/keymap.h"
#include "platform/palette.h"
#include "platform/signals.h"

namespace parvelt {

namespace {

static_assert(curses_key::kDown == KEY_DOWN && curses_key::kUp == KEY_UP);
static_assert(curses_key::kLeft == KEY_LEFT && curses_key::kRight == KEY_RIGHT);
static_assert(curses_key::kHome == KEY_HOME && curses_key::kEnd == KEY_END);
static_assert(curses_key::kBackspace == KEY_BACKSPACE && curses_key::kF0 == KEY_F0);
static_assert(curses_key::kDelete == KEY_DC && curses_key::kInsert == KEY_IC);
static_assert(curses_key::kPageDown == KEY_NPAGE && curses_key::kPageUp == KEY_PPAGE);
static_assert(curses_key::kEnter == KEY_ENTER && curses_key::kBackTab == KEY_BTAB);
static_assert(curses_key::kKeypadUpperLeft == KEY_A1 && curses_key::kKeypadUpperRight == KEY_A3);
static_assert(curses_key::kKeypadLowerLeft == KEY_C1 && curses_key::kKeypadLowerRight == KEY_C3);

// Sequences that terminfo may not know when TERM names another terminal than the one in use
// (TERM=xterm inside tmux, a console reached over ssh, ...). Added only where nothing is bound.
struct ExtraKey {
  const char* sequence;
  int keyCode;
};

// clang-format off
constexpr std::array<ExtraKey, 31> kExtraKeys{{
    // Home and End: linux console, screen and tmux; rxvt; xterm in normal and application mode.
    {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME}, {"\033[H", KEY_HOME}, {"\033OH", KEY_HOME},
    {"\033[4~", KEY_END},  {"\033[8~", KEY_END},  {"\033[F", KEY_END},  {"\033OF", KEY_END},
    // Keypad Enter in application mode: xterm, vt100.
    {"\033OM", KEY_ENTER},
    // F1-F5 of the linux console.
    {"\033[[A", KEY_F(1)}, {"\033[[B", KEY_F(2)}, {"\033[[C", KEY_F(3)}, {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},
    // F1-F4 of rxvt and xterm-r6, F5 of xterm.
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)}, {"\033[15~", KEY_F(5)},
    // F1-F4 of xterm, vt100 and tmux.
    {"\033OP", KEY_F(1)}, {"\033OQ", KEY_F(2)}, {"\033OR", KEY_F(3)}, {"\033OS", KEY_F(4)},
    // Arrows: ansi and xterm in normal cursor mode; vt100 and xterm in application mode.
    {"\033[A", KEY_UP}, {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP}, {"\033OB", KEY_DOWN}, {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
}};
// clang-format on

constexpr int kMaxBatch = 256;  // keys taken in one Wait, so a held key cannot starve the program

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

void DefineExtraKeys() {
  for (const ExtraKey& extra : kExtraKeys) {
    if (key_defined(extra.sequence) == 0) define_key(extra.sequence, extra.keyCode);
  }
}

class CursesTerminal final : public Terminal {
 public:
  explicit CursesTerminal(const Clock& clock);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void Show(const Screen& screen) override;
  void Bell() override { beep(); }
  std::vector<Key> Wait(int64_t deadlineMs) override;

 private:
  void InitColors();
  void InitAcs();
  bool WindowFits() const { return LINES >= kRows && COLS >= kCols; }
  void Render();
  void ShowNotice();
  void PutCell(int row, int col, const Cell& cell);
  attr_t Attributes(const CellStyle& style) const;
  chtype AcsChar(AcsGlyph glyph) const;
  int MsUntil(int64_t deadlineMs) const;
  bool ReadOne(int timeoutMs, std::vector<RawKey>& raw, bool& resized);
  bool LookedJustNow();

  SCREEN* term_ = nullptr;
  bool utf8_ = false;
  Palette palette_ = Palette::kMono;
  std::array<std::pair<AcsGlyph, chtype>, 25> acs_{};
  Screen last_{};
  Screen painted_{};  // the cells stdscr holds, while paintedValid_
  bool paintedValid_ = false;
  bool haveScreen_ = false;
  bool noticeShown_ = false;
  const Clock& clock_;
  static constexpr int64_t kLookIntervalMs = 5;
  int64_t lastLookMs_ = INT64_MIN / 2;
};

CursesTerminal::CursesTerminal(const Clock& clock) : clock_(clock) {
  // Without a locale ncurses takes every wide character as unprintable and draws nothing.
  std::setlocale(LC_ALL, "");
  utf8_ = LocaleIsUtf8();
  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot drive the terminal (TERM=") + (term ? term : "") +
                             ")");
  }
  set_term(term_);
  raw();  // Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z arrive as keys, as on the PC console
  noecho();
  nonl();  // Enter arrives as 13
  keypad(stdscr, TRUE);
  curs_set(1);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  InitColors();
  InitAcs();
  DefineExtraKeys();
}

CursesTerminal::~CursesTerminal() {
  endwin();
  delscreen(term_);
}

void CursesTerminal::InitColors() {
  if (has_colors()) start_color();
  palette_ = ChoosePalette(has_colors(), COLORS, COLOR_PAIRS);
  // Cells never use pair 0 with 16 colours; leaving it the terminal's default shortens the
  // attribute reset ncurses sends after every refresh.
  if (palette_ == Palette::kSixteen) use_default_colors();
  if (palette_ == Palette::kEight) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int pair = 1; pair <= LastPair(palette_); ++pair) {
    const PairColors colors = ColorsOfPair(palette_, pair);
    init_pair(static_cast<short>(pair), static_cast<short>(colors.fg),
              static_cast<short>(colors.bg));
  }
}

// The ACS values exist only once the terminal is set up.
void CursesTerminal::InitAcs() {
  acs_ = {{
      {AcsGlyph::kCheckerBoard, ACS_CKBOARD},
      {AcsGlyph::kBlock, ACS_BLOCK},
      {AcsGlyph::kVLine, ACS_VLINE},
      {AcsGlyph::kHLine, ACS_HLINE},
      {AcsGlyph::kUpperLeft, ACS_ULCORNER},
      {AcsGlyph::kUpperRight, ACS_URCORNER},
      {AcsGlyph::kLowerLeft, ACS_LLCORNER},
      {AcsGlyph::kLowerRight, ACS_LRCORNER},
      {AcsGlyph::kLeftTee, ACS_LTEE},
      {AcsGlyph::kRightTee, ACS_RTEE},
      {AcsGlyph::kTopTee, ACS_TTEE},
      {AcsGlyph::kBottomTee, ACS_BTEE},
      {AcsGlyph::kPlus, ACS_PLUS},
      {AcsGlyph::kUpArrow, ACS_UARROW},
      {AcsGlyph::kDownArrow, ACS_DARROW},
      {AcsGlyph::kLeftArrow, ACS_LARROW},
      {AcsGlyph::kRightArrow, ACS_RARROW},
      {AcsGlyph::kDiamond, ACS_DIAMOND},
      {AcsGlyph::kBullet, ACS_BULLET},
      {AcsGlyph::kDegree, ACS_DEGREE},
      {AcsGlyph::kPlusMinus, ACS_PLMINUS},
      {AcsGlyph::kLessEqual, ACS_LEQUAL},
      {AcsGlyph::kGreaterEqual, ACS_GEQUAL},
      {AcsGlyph::kPi, ACS_PI},
      {AcsGlyph::kSterling, ACS_STERLING},
  }};
}

chtype CursesTerminal::AcsChar(AcsGlyph glyph) const {
  for (const auto& [from, ch] : acs_) {
    if (from == glyph) return ch;
  }
  return '?';
}

void CursesTerminal::Show(const Screen& screen) {
  last_ = screen;
  haveScreen_ = true;
  Render();
}

// Copies the cells that changed since the last copy (copying all 2000 every second was most of
// the idle CPU); ncurses compares with what the terminal shows and sends only the change.
void CursesTerminal::Render() {
  if (!WindowFits()) {
    ShowNotice();
    return;
  }
  if (noticeShown_) {
    erase();
    noticeShown_ = false;
  }
  if (haveScreen_) {
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        const Cell& cell = last_.At(row, col);
        if (!paintedValid_ || !(painted_.At(row, col) == cell)) PutCell(row, col, cell);
      }
    }
    move(last_.cursorRow - 1, std::min(last_.cursorCol, kCols) - 1);
    painted_ = last_;
    paintedValid_ = true;
  }
  refresh();
}

void CursesTerminal::ShowNotice() {
  const std::string notice = "Parvelt needs an 80 x 25 window; this one is " +
                             std::to_string(COLS) + " x " + std::to_string(LINES);
  erase();
  attrset(COLOR_PAIR(StyleOf(palette_, 7, 0).pair));
  mvaddnstr(0, 0, notice.c_str(), COLS);
  attrset(A_NORMAL);
  move(0, std::min(static_cast<int>(notice.size()), COLS - 1));
  refresh();
  noticeShown_ = true;
  paintedValid_ = false;
}

attr_t CursesTerminal::Attributes(const CellStyle& style) const {
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.reverse) attrs |= A_REVERSE;
  return attrs;
}

// The bottom-right cell reports ERR (the cursor cannot move past it) but is drawn all the same.
void CursesTerminal::PutCell(int row, int col, const Cell& cell) {
  const CellStyle style = StyleOf(palette_, cell.fg, cell.bg);
  const attr_t attrs = Attributes(style);
  const bool ascii = cell.ch >= 0x20 && cell.ch < 0x7F;
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
  if (!utf8_ && !ascii) {
    const AcsGlyph glyph = Cp437ToAcs(cell.ch);
    if (glyph != AcsGlyph::kNone) {
      mvaddch(row - 1, col - 1, AcsChar(glyph) | attrs | COLOR_PAIR(style.pair));
      return;
    }
    text[0] = static_cast<wchar_t>(Cp437ToAscii(cell.ch));
  }
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(style.pair), nullptr);
  mvadd_wch(row - 1, col - 1, &cc);
}

int CursesTerminal::MsUntil(int64_t deadlineMs) const {
  if (deadlineMs < 0) return -1;
  return static_cast<int>(std::clamp<int64_t>(deadlineMs - clock_.NowMs(), 0, INT_MAX));
}

// One get_wch; false on time-out, on a signal (the read returns ERR with EINTR) or an error.
bool CursesTerminal::ReadOne(int timeoutMs, std::vector<RawKey>& raw, bool& resized) {
  timeout(timeoutMs);
  wint_t ch = 0;
  const int rc = get_wch(&ch);
  if (rc == ERR) return false;
  if (rc == KEY_CODE_YES && ch == KEY_RESIZE) {
    resized = true;
  } else {
    raw.push_back(RawKey{rc == KEY_CODE_YES, static_cast<int>(ch)});
  }
  return true;
}

// Sleeps in get_wch until the first key, then takes what is already behind it.
// Every step of the program asks for input without waiting; a long run of steps (counting a
// large log, printing it) would spend most of its time in those system calls, so such a look is
// not repeated for a few milliseconds. Waits with a deadline always look.
bool CursesTerminal::LookedJustNow() {
  const int64_t now = clock_.NowMs();
  if (now - lastLookMs_ < kLookIntervalMs) return true;
  lastLookMs_ = now;
  return false;
}

std::vector<Key> CursesTerminal::Wait(int64_t deadlineMs) {
  std::vector<RawKey> raw;
  bool resized = false;
  const int timeoutMs = MsUntil(deadlineMs);
  if (timeoutMs == 0 && LookedJustNow()) return {};
  if (PendingSignal() == 0 && ReadOne(timeoutMs, raw, resized)) {
    while (raw.size() < kMaxBatch && PendingSignal() == 0 && ReadOne(0, raw, resized)) {
    }
  }
  if (resized) {
    // ncurses has taken the new size; the terminal may have reflowed or cleared the window.
    clearok(curscr, TRUE);
    paintedValid_ = false;
    Render();
  }
  return DecodeKeys(raw);
}

}  // namespace

std::unique_ptr<Terminal> MakeCursesTerminal(const Clock& clock) {
  return std::make_unique<CursesTerminal>(clock);
}

}  // namespace parvelt

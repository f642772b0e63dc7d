// The ncurses adapter: the only file that knows curses. Show copies the 80 x 25 model cell by
// cell into stdscr (row r, column c of the model is curses line r - 1, column c - 1) with explicit
// colours and a glyph from the code page 437 table, then lets ncurses send what differs from the
// real screen. Wait reads the terminal byte by byte (keypad off: curses decodes nothing, so a
// key reads the same whatever terminfo says) and hands the bytes to the key decoder, sleeping in
// poll until the deadline, or the escape delay while a sequence is open; an open sequence is
// taken as it stands only when a look finds no byte behind it. The window's size is the
// terminal's own (TIOCGWINSZ), never LINES and COLUMNS of the environment, which a shell may have
// left from another window size. A window smaller than the model shows a notice instead, until
// curses reports a resize; keys typed meanwhile are refused with a beep, since the operator cannot
// see what they would do, all but Ctrl-C, which ends the program as SIGINT does.
#define NCURSES_WIDECHAR 1
#include "terminal/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/cp437.h"
#include "base/signals.h"
#include "terminal/keydecoder.h"
#include "terminal/palette.h"
#include "terminal/size_notice.h"

namespace parvelt {

namespace {

constexpr int kMaxBatch = 256;  // keys taken in one Wait, so a held key cannot starve the program

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

// A terminfo string, or nullptr when the terminal lacks it (tigetstr gives -1 for a name that is
// no string capability).
const char* StringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || reinterpret_cast<intptr_t>(value) == -1) return nullptr;
  return value;
}

// Sends a terminfo string that curses does not send itself.
int PutByte(int ch) { return std::fputc(ch, stdout); }
void SendCapability(const char* name) {
  const char* value = StringCapability(name);
  if (value == nullptr) return;
  tputs(value, 1, PutByte);
  std::fflush(stdout);
}

// Before curses takes the terminal: a program that draws a screen needs one that can place the
// cursor and clear, on both standard input and output.
void CheckTerminal() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw TerminalRefused("standard input and output must be a terminal");
  }
  const char* term = std::getenv("TERM");
  const std::string name = term != nullptr ? term : "";
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
    throw TerminalRefused("unknown terminal type (TERM=" + name + ")");
  }
  const bool usable = StringCapability("cup") != nullptr && StringCapability("clear") != nullptr;
  del_curterm(cur_term);
  if (!usable) {
    throw TerminalRefused("the terminal cannot place the cursor or clear the screen (TERM=" + name +
                          ")");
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
  int WaitMs(int64_t deadlineMs, bool haveKeys) const;
  enum class Read : uint8_t { kByte, kResize, kTimeout, kInterrupted, kGone };
  Read ReadByte(int timeoutMs, uint8_t& byte);
  void Deliver(std::vector<DecodedKey>& decoded, std::vector<Key>& keys);
  void Repaint();
  void Suspend();

  SCREEN* term_ = nullptr;
  bool utf8_ = false;
  Palette palette_ = Palette::kMono;
  std::array<std::pair<AcsGlyph, chtype>, 25> acs_{};
  Screen last_{};
  Screen painted_{};  // the cells stdscr holds, while paintedValid_
  bool paintedValid_ = false;
  bool haveScreen_ = false;
  bool noticeShown_ = false;
  bool keypadModeOn_ = false;
  const Clock& clock_;
  KeyDecoder decoder_;
  static constexpr int64_t kLookIntervalMs = 5;
  int64_t lastLookMs_ = INT64_MIN / 2;
};

CursesTerminal::CursesTerminal(const Clock& clock)
    : clock_(clock), decoder_(EscapeDelayMs(std::getenv("ESCDELAY")), false) {
  // LINES=25 COLUMNS=80 left over from `eval $(resize)` in a window of 24 rows would have the size
  // check pass and row 25 drawn over row 24. They go from the environment, not only from curses'
  // view (use_env(FALSE) keeps the start-up size through every later resize), so that the size
  // after a resize is the terminal's too, and the commands the program runs do not take them.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  CheckTerminal();
  // Without a locale ncurses takes every wide character as unprintable and draws nothing.
  std::setlocale(LC_ALL, "");
  utf8_ = LocaleIsUtf8();
  decoder_ = KeyDecoder(EscapeDelayMs(std::getenv("ESCDELAY")), utf8_);
  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot drive the terminal (TERM=") + (term ? term : "") +
                             ")");
  }
  set_term(term_);
  raw();  // Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z arrive as keys, as on the PC console
  noecho();
  nonl();                 // Enter arrives as 13, Ctrl-J as 10
  keypad(stdscr, FALSE);  // the key decoder reads the bytes
  meta(stdscr, TRUE);     // all eight bits of each, for UTF-8
  curs_set(1);
  InitColors();
  InitAcs();
}

CursesTerminal::~CursesTerminal() {
  if (keypadModeOn_) SendCapability("rmkx");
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
  // The keypad sends its own sequences (SS3 p to y and so on) only in application mode. Set
  // after the first refresh, as entering the full screen may reset it.
  if (!keypadModeOn_) {
    SendCapability("smkx");
    keypadModeOn_ = true;
  }
}

void CursesTerminal::ShowNotice() {
  const std::vector<std::string> rows = SizeNoticeRows(COLS, LINES);
  erase();
  attrset(COLOR_PAIR(StyleOf(palette_, 7, 0).pair));
  for (size_t row = 0; row < rows.size(); ++row) {
    mvaddnstr(static_cast<int>(row), 0, rows[row].c_str(), COLS);
  }
  attrset(A_NORMAL);
  const int last = static_cast<int>(rows.size()) - 1;
  move(last, std::min(static_cast<int>(rows.back().size()), COLS - 1));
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

// How long the next read may sleep: until the deadline, or the escape delay of an open sequence,
// or not at all once keys have arrived (what is already there is taken, nothing more awaited).
int CursesTerminal::WaitMs(int64_t deadlineMs, bool haveKeys) const {
  int ms = haveKeys ? 0 : MsUntil(deadlineMs);
  const int64_t escape = decoder_.Deadline();
  if (escape >= 0) ms = ms < 0 ? MsUntil(escape) : std::min(ms, MsUntil(escape));
  return ms;
}

// One byte. A poll of our own comes first so that a wait is one sleep that a signal breaks, and
// so that a terminal that is readable but gives nothing (end of file, a read error) is told
// apart from a time-out: curses returns ERR for both.
CursesTerminal::Read CursesTerminal::ReadByte(int timeoutMs, uint8_t& byte) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&input, 1, timeoutMs);
  if (ready == 0) return Read::kTimeout;
  if (ready < 0 && errno != EINTR) return Read::kGone;
  timeout(0);
  const int ch = getch();
  if (ch == KEY_RESIZE) return Read::kResize;  // curses notes SIGWINCH and reports it here
  if (ch == ERR) return ready < 0 || PendingSignal() != 0 ? Read::kInterrupted : Read::kGone;
  byte = static_cast<uint8_t>(ch);
  return Read::kByte;
}

// Refused bytes go on to the program, which beeps at them. While the size notice hides the
// screen no key goes on: each is thrown away with a beep, but Ctrl-C, the one way out a window
// that cannot grow leaves, ends the program as SIGINT would.
void CursesTerminal::Deliver(std::vector<DecodedKey>& decoded, std::vector<Key>& keys) {
  constexpr Key kCtrlC = CharKey(3);
  for (const DecodedKey& key : decoded) {
    if (WindowFits()) {
      keys.push_back(key.refused ? kRefusedKey : key.key);
    } else if (!key.refused && key.key == kCtrlC) {
      NoteSignal(SIGINT);
    } else {
      beep();
    }
  }
  decoded.clear();
}

// The terminal may have reflowed or cleared the window: everything is sent again.
void CursesTerminal::Repaint() {
  clearok(curscr, TRUE);
  paintedValid_ = false;
  Render();
}

// Gives the terminal back as it was, stops, and on SIGCONT takes it again.
void CursesTerminal::Suspend() {
  if (keypadModeOn_) SendCapability("rmkx");
  keypadModeOn_ = false;
  endwin();
  StopUntilContinued();
  Repaint();
}

// Every step of the program asks for input without waiting; a long run of steps (counting a
// large log, printing it) would spend most of its time in those system calls, so such a look is
// not repeated for a few milliseconds. Waits with a deadline always look.
// Sleeps until the first key, then takes what is already behind it. A stop request is served
// here, where the screen is in a known state.
std::vector<Key> CursesTerminal::Wait(int64_t deadlineMs) {
  std::vector<DecodedKey> decoded;
  std::vector<Key> keys;
  // A look without waiting comes once a step, millions of times in a printout: one clock read,
  // and nothing more unless an open sequence has run out of time (only a look that finds no byte
  // behind it may take it as it stands).
  if (const int64_t now = clock_.NowMs(); deadlineMs >= 0 && deadlineMs <= now) {
    const int64_t escape = decoder_.Deadline();
    if (now - lastLookMs_ < kLookIntervalMs && (escape < 0 || now < escape)) return keys;
    lastLookMs_ = now;
  }
  bool resized = false;
  while (PendingSignal() == 0 && keys.size() < kMaxBatch) {
    if (TakeStopRequest()) Suspend();
    const bool haveKeys = !keys.empty() || resized;
    uint8_t byte = 0;
    const Read read = ReadByte(WaitMs(deadlineMs, haveKeys), byte);
    if (read == Read::kByte) {
      decoder_.Feed(byte, clock_.NowMs(), decoded);
      Deliver(decoded, keys);
    } else if (read == Read::kResize) {
      resized = true;
    } else if (read == Read::kGone) {
      NoteHangUp();
    } else if (read == Read::kTimeout) {
      decoder_.Expire(clock_.NowMs(), decoded);
      Deliver(decoded, keys);
      if (haveKeys || !keys.empty() || MsUntil(deadlineMs) == 0) break;
    }
  }
  if (resized) Repaint();  // ncurses has taken the new size
  return keys;
}

}  // namespace

std::unique_ptr<Terminal> MakeCursesTerminal(const Clock& clock) {
  return std::make_unique<CursesTerminal>(clock);
}

}  // namespace parvelt

/*
 * Plays a script of keys and checks against a program running on a fake clock. Entries wait in a
 * map sorted by virtual milliseconds; when the program waits for input, the terminal hands over
 * what is due or moves the clock to the next entry or the deadline, so no real time is spent
 * waiting. A wait that the script can no longer satisfy throws RigStop, which the session's run
 * methods catch, leaving screen and files to be read. Script the entries before running, since the
 * horizon is worked out from the last one as the run starts.
 */
#include "support/rig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "menu/menu.h"
#include "shell/events.h"

namespace parvelt::test {

namespace {

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "parvelt-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Reads fixed columns: in "12-23-2026" the month is at 0, the day at 3 and the year at 6. Text too
// short to reach a field's column makes substr throw.
FakeClock MakeClock(std::string_view date, std::string_view time) {
  auto num = [](std::string_view s, size_t at, size_t n) {
    return std::atoi(std::string(s.substr(at, n)).c_str());
  };
  return FakeClock(num(date, 0, 2), num(date, 3, 2), num(date, 6, 4), num(time, 0, 2),
                   num(time, 3, 2), num(time, 6, 2));
}

}  // namespace

void (*UnusedScriptReporter)(const std::string& what) = nullptr;

// F1 to F10 are scan codes 59 to 68, so F(9) gives 67; F11 and F12 do not follow on and have 133
// and 134.
Key F(int n) {
  if (n <= 10) return ExtendedKey(static_cast<uint8_t>(58 + n));
  return ExtendedKey(static_cast<uint8_t>(n == 11 ? 133 : 134));
}

// Entries with equal times keep the order they were added in, so Type followed by Press at one
// time arrives in that order.
void ScriptedTerminal::AddKeys(int64_t atMs, std::vector<Key> keys) {
  script_.emplace(atMs, ScriptEntry{std::move(keys), nullptr});
}

void ScriptedTerminal::AddCheck(int64_t atMs, std::function<void()> check) {
  script_.emplace(atMs, ScriptEntry{{}, std::move(check)});
}

// Counts only entries still waiting, since those taken are erased.
int64_t ScriptedTerminal::LastEntryMs() const {
  return script_.empty() ? 0 : script_.rbegin()->first;
}

std::string ScriptedTerminal::Unreached() const {
  std::ostringstream out;
  out << std::fixed << std::setprecision(3);
  for (const auto& [atMs, entry] : script_) {
    if (out.tellp() > 0) out << "; ";
    if (entry.check) {
      out << "a check";
    } else {
      out << entry.keys.size() << " key(s)";
    }
    out << " at " << static_cast<double>(atMs) / 1000.0 << " s";
  }
  return out.str();
}

bool ScriptedTerminal::TakeDue(std::vector<Key>& out) {
  bool any = false;
  while (!script_.empty() && script_.begin()->first <= clock_.NowMs()) {
    // Taken out of the script before its check runs, so a check that throws is not met again and
    // one that adds entries does not disturb this one.
    ScriptEntry entry = std::move(script_.begin()->second);
    script_.erase(script_.begin());
    if (entry.check) entry.check();
    // A check alone leaves this false, so Wait goes on waiting after it.
    any = any || !entry.keys.empty();
    out.insert(out.end(), entry.keys.begin(), entry.keys.end());
  }
  return any;
}

// A negative deadline means no deadline. Due entries are taken before the deadline is tested, so a
// poll whose deadline has already passed still gets its keys.
std::vector<Key> ScriptedTerminal::Wait(int64_t deadlineMs) {
  if (onLook) onLook();
  std::vector<Key> keys;
  for (;;) {
    if (TakeDue(keys)) return keys;
    const int64_t now = clock_.NowMs();
    if (deadlineMs >= 0 && deadlineMs <= now) return keys;
    if (script_.empty()) {
      if (deadlineMs < 0 || deadlineMs > horizonMs) throw RigStop{};
      clock_.AdvanceTo(deadlineMs);
      return keys;
    }
    const int64_t next = script_.begin()->first;
    // Strictly earlier: with the next entry at 12500, a deadline of 12000 returns no keys at
    // 12000, while one of 12500 gets the entry.
    if (deadlineMs >= 0 && deadlineMs < next) {
      clock_.AdvanceTo(deadlineMs);
      return keys;
    }
    clock_.AdvanceTo(next);
  }
}

void PrepareState(App& app) {
  app.VersionText = kVersionText;
  app.f9TrapEnabled = true;
  app.FillChar = "\xB0";
  // Built from FillChar, which must therefore be set first.
  app.EraseEcho = "\x1D" + app.FillChar + "\x1D";
  app.PackageNumbering = true;
  app.errorTrapArmed = true;
}

Session::Session(std::string_view date, std::string_view time)
    : clock(MakeClock(date, time)),
      terminal(clock),
      dir(MakeTempDir()),
      app(clock, terminal, dir, dir + "/printer.prn") {
  terminal.onLook = [this] { NoteMenuTitle(); };
}

// Counts only the change from absent to present, so a title that stays up over many looks counts
// once.
void Session::NoteMenuTitle() {
  const bool shown = Text(3, 27, 26) == " Shipping Label Main Menu ";
  if (shown && !menuTitleShown_) ++menuDraws_;
  menuTitleShown_ = shown;
}

Session::~Session() {
  ReportUnused();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

Session& Session::At(double seconds) {
  // Rounded, because a product just under a whole millisecond would lose one if truncated.
  scriptMs_ = std::llround(seconds * 1000);
  return *this;
}

Session& Session::Type(std::string_view text) {
  std::vector<Key> keys;
  for (char ch : text) keys.push_back(CharKey(static_cast<uint8_t>(ch)));
  terminal.AddKeys(scriptMs_, std::move(keys));
  return *this;
}

Session& Session::Press(Key key) {
  terminal.AddKeys(scriptMs_, {key});
  return *this;
}

Session& Session::Check(std::function<void()> check) {
  terminal.AddCheck(scriptMs_, std::move(check));
  return *this;
}

// With the last entry at 20 s and 2.5 extra seconds this gives 20000 + 10000 + 2500 = 32500.
int64_t Session::HorizonMs(double extraSeconds) const {
  return terminal.LastEntryMs() + kSettleMs + static_cast<int64_t>(extraSeconds * 1000);
}

std::vector<Key> Session::TakeLeftKeys() {
  std::vector<Key> left(app.keys.begin(), app.keys.end());
  app.keys.clear();
  return left;
}

std::string Session::Unused() const {
  std::string unused = terminal.Unreached();
  if (!app.keys.empty()) {
    if (!unused.empty()) unused += "; ";
    unused += std::to_string(app.keys.size()) + " key(s) taken in but never read";
  }
  return unused;
}

void Session::ReportUnused() const {
  if (spareKeysAllowed || UnusedScriptReporter == nullptr) return;
  const std::string unused = Unused();
  if (!unused.empty()) UnusedScriptReporter("the run ended with the script unused: " + unused);
}

int Session::Run(double extraSeconds) {
  terminal.horizonMs = HorizonMs(extraSeconds);
  int status = -1;
  try {
    status = RunProgram(app);
  } catch (const RigStop&) {
    status = -1;
  }
  return status;
}

bool Session::RunRoutine(const std::function<void(App&)>& routine, double extraSeconds) {
  terminal.horizonMs = HorizonMs(extraSeconds);
  PrepareState(app);
  bool returned = true;
  try {
    routine(app);
  } catch (const RigStop&) {
    returned = false;
  } catch (const MenuJump&) {
    // A jump still returns true; only RigStop makes the result false.
    jumped = true;
  }
  return returned;
}

std::string Session::Row(int row) const { return Text(row, 1, kCols); }

// Stops at the last column, so the text can be shorter than length.
std::string Session::Text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length && c <= kCols; ++c)
    out += static_cast<char>(app.con.screen().At(row, c).ch);
  return out;
}

Cell Session::CellAt(int row, int col) const { return app.con.screen().At(row, col); }

std::string Session::Screen() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += Row(r) + (r < kRows ? "\n" : "");
  return out;
}

Session& Session::WithReturnAddress() {
  WriteFile("from.shp",
            "\"Return Company\",\"1 Dock Road\",\"Townsville\",\"ON Canada\",\"K1A 0B1\",\"\"\r\n");
  return *this;
}

std::string Session::Path(std::string_view name) const { return dir + "/" + std::string(name); }

std::string Session::Printed() const { return ReadFile("printer.prn"); }

bool Session::PrinterExists() const { return Exists("printer.prn"); }

// A missing file reads as empty; Exists tells the two apart.
std::string Session::ReadFile(std::string_view name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Session::WriteFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Session::Exists(std::string_view name) const {
  struct stat st;
  return stat(Path(name).c_str(), &st) == 0;
}

}  // namespace parvelt::test

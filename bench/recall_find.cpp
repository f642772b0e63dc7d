// Times the Ship-To screen's recall and the viewer's find on a log in a folder given on the
// command line.
//
//   recall_find recall DIR TEXT  the Ship-To screen, F2 on the empty company line, then the
//                                letters of TEXT one at a time, then Esc and END: the first
//                                screen of the list after F2, and each narrowing key
//   recall_find find DIR TEXT    the viewer at record 1: a find of TEXT (which no record
//                                holds), then B, End and Home, then Q
//
// Prints "phase seconds" lines, and the peak resident set before the screen ran and after, as
// "peak_kb_before N" and "peak_kb_after N". The program runs on a fake clock and a terminal that
// hands over the next key whenever the program waits for one: a phase is the time from one key
// to the next wait, the program's own work.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.h"
#include "entry/shipto.h"
#include "log/address_book.h"
#include "log/viewer.h"
#include "shell/app.h"
#include "shell/jump.h"
#include "terminal/terminal.h"

namespace {

using parvelt::Key;
using SteadyClock = std::chrono::steady_clock;

struct OutOfKeys {};

class KeyFeeder : public parvelt::Terminal {
 public:
  void Show(const parvelt::Screen&) override {}
  void Bell() override {}
  std::vector<Key> Wait(int64_t deadlineMs) override {
    if (deadlineMs >= 0) return {};
    if (next >= keys.size()) throw OutOfKeys{};
    waits.push_back(SteadyClock::now());
    return {keys[next++]};
  }
  std::vector<Key> keys;
  size_t next = 0;
  std::vector<SteadyClock::time_point> waits;  // when the program waited for key n
};

double Seconds(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Type(KeyFeeder& keys, const std::string& text) {
  for (char ch : text) keys.keys.push_back(parvelt::CharKey(static_cast<uint8_t>(ch)));
}

// The time from key n being handed over to the wait for key n + 1.
double After(const KeyFeeder& keys, size_t n) { return Seconds(keys.waits[n], keys.waits[n + 1]); }

int Recall(parvelt::App& app, KeyFeeder& keys, const std::string& text) {
  keys.keys.push_back(parvelt::ExtendedKey(parvelt::kScanF2));
  Type(keys, text);
  keys.keys.push_back(parvelt::CharKey(27));
  Type(keys, "\rEND\r");  // the company line as it stands, then END abandons on the next
  std::printf("peak_kb_before %ld\n", PeakKb());
  parvelt::EnterShipTo(app, app.ShipToLines, app.FromLines, parvelt::LoadLogAddresses);
  std::printf("peak_kb_after %ld\n", PeakKb());
  if (keys.waits.size() < text.size() + 2) return 1;
  std::printf("first_screen %.4f\n", After(keys, 0));
  double worst = 0;
  for (size_t i = 1; i <= text.size(); ++i) worst = std::max(worst, After(keys, i));
  std::printf("worst_narrowing %.4f\n", worst);
  return 0;
}

int Find(parvelt::App& app, KeyFeeder& keys, const std::string& text) {
  Type(keys, "/");
  Type(keys, text);
  Type(keys, "\r");
  const size_t enter = keys.keys.size() - 1;
  Type(keys, "B");
  keys.keys.push_back(parvelt::ExtendedKey(parvelt::kScanEnd));
  keys.keys.push_back(parvelt::ExtendedKey(parvelt::kScanHome));
  Type(keys, "Q");
  parvelt::SetColors(app, 2, 0);
  std::printf("peak_kb_before %ld\n", PeakKb());
  parvelt::ViewLog(app);
  std::printf("peak_kb_after %ld\n", PeakKb());
  if (keys.waits.size() < enter + 5) return 1;
  std::printf("find_none %.4f\n", After(keys, enter));
  std::printf("back_after_find %.6f\n", After(keys, enter + 1));
  std::printf("end_after_find %.6f\n", After(keys, enter + 2));
  std::printf("home_after_find %.6f\n", After(keys, enter + 3));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 4 ? argv[1] : "";
  if (mode != "recall" && mode != "find") {
    std::fprintf(stderr, "usage: %s recall|find DIR TEXT\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[2];
  parvelt::FakeClock clock;
  KeyFeeder keys;
  parvelt::App app(clock, keys, dir, dir + "/printer.prn");
  app.FillChar.assign(1, static_cast<char>(0xB0));
  app.errorTrapArmed = true;
  try {
    return mode == "recall" ? Recall(app, keys, argv[3]) : Find(app, keys, argv[3]);
  } catch (const parvelt::MenuJump&) {
    std::fprintf(stderr, "left for the main menu (no log?)\n");
  } catch (const OutOfKeys&) {
    std::fprintf(stderr, "the screen asked for more keys than scripted\n");
  }
  return 1;
}

// When the screen reaches the terminal while the program works: a change that has waited a frame
// is sent by the next step, no more than once a frame; a screen drawn in one go is sent only as the
// program goes to wait; a device that keeps the program waiting still gets F9 served at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "model/key.h"
#include "shell/app.h"
#include "shell/channels.h"
#include "support/rig.h"
#include "terminal/terminal.h"

namespace parvelt::test {
namespace {

// Notes every screen sent and when; hands over the keys it is given at the next look.
class RecordingTerminal : public Terminal {
 public:
  explicit RecordingTerminal(const FakeClock& clock) : clock_(clock) {}
  void Show(const Screen& screen) override {
    shownAt.push_back(clock_.NowMs());
    std::string row1;
    for (int col = 1; col <= 20; ++col) row1 += static_cast<char>(screen.At(1, col).ch);
    firstRows.push_back(row1);
  }
  void Bell() override {}
  std::vector<Key> Wait(int64_t) override { return std::exchange(pending, {}); }

  std::vector<int64_t> shownAt;
  std::vector<std::string> firstRows;
  std::vector<Key> pending;

 private:
  const FakeClock& clock_;
};

struct Rig {
  FakeClock clock;
  RecordingTerminal terminal{clock};
  App app{clock, terminal};
};

std::string Counter(int n) {
  std::string text = "Count " + std::to_string(n);
  return text + std::string(20 - text.size(), ' ');
}

// Steps of 3 ms for 1.2 s, each rewriting a counter: the terminal follows within a frame and a
// step, and is never sent two screens less than a frame apart.
TEST(ScreenWhileWorking, FollowsTheModelAtMostOnceAFrame) {
  Rig r;
  constexpr int kStepMs = 3;
  constexpr int kSteps = 400;
  for (int n = 1; n <= kSteps; ++n) {
    r.clock.Advance(kStepMs);
    Locate(r.app, 1, 1);
    WriteText(r.app, Counter(n));
    if (!r.terminal.firstRows.empty()) {
      const int shown = std::stoi(r.terminal.firstRows.back().substr(6));
      EXPECT_GE(shown, n - 2 - (kFrameMs + kStepMs) / kStepMs) << "at step " << n;
    }
  }
  ASSERT_GE(r.terminal.shownAt.size(), 2U);
  for (size_t i = 1; i < r.terminal.shownAt.size(); ++i)
    EXPECT_GE(r.terminal.shownAt[i] - r.terminal.shownAt[i - 1], kFrameMs) << i;
  // About one screen a frame: 1200 ms of work, a frame and a step or two apart.
  EXPECT_GE(r.terminal.shownAt.size(), static_cast<size_t>(kSteps * kStepMs / (kFrameMs + 6)));
}

// The menu redrawn after a key takes no time: nothing half-drawn is sent, only the whole screen
// once the program waits.
TEST(ScreenWhileWorking, AScreenDrawnInOneGoIsSentWhole) {
  Rig r;
  r.clock.Advance(1000);
  ClearScreen(r.app);
  for (int row = 1; row <= 20; ++row) {
    Locate(r.app, row, 1);
    WriteText(r.app, "Menu line " + std::to_string(row));
  }
  EXPECT_TRUE(r.terminal.shownAt.empty());
  WaitForInput(r.app, r.clock.NowMs());
  ASSERT_EQ(r.terminal.firstRows.size(), 1U);
  EXPECT_EQ(r.terminal.firstRows[0], "Menu line 1         ");
  // Nothing changed since: a later step sends nothing.
  r.clock.Advance(500);
  Locate(r.app, 3, 3);
  EXPECT_EQ(r.terminal.shownAt.size(), 1U);
}

// A printer that takes its time: the program is called back while it waits; F9 is served there
// and then, and the new status row goes out a frame later at the latest.
TEST(ScreenWhileWorking, DeviceWaitServesF9AndShowsIt) {
  Rig r;
  r.app.f9TrapEnabled = true;
  Locate(r.app, 1, 1);
  WriteText(r.app, "Printing Label no. 3");
  WaitForInput(r.app, r.clock.NowMs());
  const size_t before = r.terminal.shownAt.size();
  r.terminal.pending = {Key{0, kScanF9}};
  int64_t asked = WhileDeviceWaits(r.app);
  EXPECT_FALSE(r.app.PackageNumbering);
  EXPECT_EQ(r.app.con.screen().At(25, 76).ch, 'O');
  EXPECT_GE(asked, 1);
  EXPECT_LE(asked, kFrameMs);
  // The device goes on waiting, calling back when asked to.
  for (int i = 0; i < 5 && r.terminal.shownAt.size() == before; ++i) {
    r.clock.Advance(asked);
    asked = WhileDeviceWaits(r.app);
  }
  ASSERT_EQ(r.terminal.shownAt.size(), before + 1);
  EXPECT_LE(r.terminal.shownAt.back() - r.terminal.shownAt[before - 1], kFrameMs + 1);
  // With nothing left to show it still looks at the keyboard every frame.
  EXPECT_EQ(WhileDeviceWaits(r.app), kFrameMs);
}

// The open of an append may wait for another station's lock, and the append is flushed to the disk
// before it returns; nothing can call back meanwhile: each time the screen goes out as it stands
// first, even though no frame has passed.
TEST(ScreenWhileWorking, ShownBeforeTheLogIsLockedAndFlushed) {
  Session s;
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    WriteText(app, "Logging");
    const int before = s.terminal.shows;
    AppendChannel log;
    OpenAppend(app, log, "ship.shp", [](std::string_view) { return false; });
    EXPECT_EQ(s.terminal.shows, before + 1);
    WriteText(app, " now");
    WriteRecord(app, log, "\"record\"\r\n");
    EXPECT_EQ(s.terminal.shows, before + 2);
    CloseOutput(app, log);
  }));
  EXPECT_EQ(s.ReadFile("ship.shp"), "\"record\"\r\n");
}

}  // namespace
}  // namespace parvelt::test

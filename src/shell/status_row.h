// Row 25, the status row: it never scrolls, and the main menu writes the version, the date and the
// clock on it. The package numbering from column 55 is painted in two places, the menu and the F9
// handler, by the one routine below.
#pragma once

#include "shell/app.h"

namespace parvelt {

inline constexpr int kStatusRow = 25;
inline constexpr int kVersionCol = 4;
inline constexpr int kDateCol = 26;
inline constexpr int kClockCol = 42;

enum class StatusPaint {
  kAsSteps,    // part of a screen being drawn (the main menu): each write is one step
  kInHandler,  // from the F9 handler, on the console itself, over whatever screen is showing
};

// "Package Numbering is " and ON or OFF, in the status role; leaves those colours in force and
// the cursor after the text. From the handler ON is written "ON ", covering the F of an OFF that
// is there; a screen being drawn paints on a cleared row and writes "ON".
void PaintNumberingStatus(App& app, StatusPaint how);

}  // namespace parvelt

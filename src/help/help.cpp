// The help screens share one frame and are never cleared in between: every line of a screen is
// padded with spaces to a width that covers whatever the screen before wrote on its row, so each
// screen shows its own text and nothing of the last. Rows and columns are 1-based.
#include "help/help.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "shell/frames.h"

namespace parvelt {

namespace {

// One row of a help screen. Padding goes on the right only, so a line that replaces text on the
// same row must also start no further right than that text did.
struct HelpLine {
  int row;
  int col;
  std::string_view text;
  // Counted from col, so the last column written is col + width - 1. The widest reach here is
  // column 79 (10 + 70 - 1), which stays short of the frame's column 80.
  int width;  // the text padded on the right with spaces to this many characters
};

// A heading is written without padding. The four in use are each 14 characters long, so one covers
// another completely; a shorter one would need spaces added.
struct HelpScreen {
  std::string_view heading;  // at row 3, column 5, ending its line
  // A view, not a copy: the arrays it points to must outlive the screen, which the constants below
  // do.
  std::span<const HelpLine> lines;
};

constexpr std::string_view kGoOn = "Type a key to go on...";
// The four trailing spaces bring it to 22 characters, the length of kGoOn, which it replaces on
// row 22.
constexpr std::string_view kEnd = "Type a key to end.    ";

// Shown straight after the clear, so these widths have only their own text to hold.
constexpr std::array<HelpLine, 13> kScreen1{{
    {5, 5, "  The Main Menu lists 8 functions, a brief description of each follows.", 71},
    {7, 6, "S - Produces a sample label to line up the printing, when the labels are", 72},
    {8, 10, "first put in the printer.", 25},
    {10, 6, "R - Lets the Return Address to be changed and saved.", 52},
    {12, 6, "L - or the Space Bar brings up the screen to enter the SHIP-TO address,", 71},
    {13, 10, "after the label lines are entered you have a chance to edit any line ", 69},
    {14, 10, "before the label is printed. After the label is correct you will be", 67},
    {15, 10, "asked for the number of labels to print. During entering and editing", 68},
    {16, 10, "a label, typing F3 takes you back to the main menu. A entry must be ", 68},
    {17, 10, "entered on each line, for a blank line, enter a space then push ", 64},
    {18, 10, "return. F9 can be typed to toggle package numbering on/off in this", 66},
    {19, 10, "and other menus and screens. ", 29},
    {22, 15, kGoOn, 22},
}};

// Lines with empty text are needed to wipe rows. On row 12, 71 spaces from column 6 blank columns
// 6 to 76, which screen 1's line filled. Width matters beside short text too: on row 8, the 17
// characters of "the shipping log." without padding would leave "printer." standing from screen 1.
constexpr std::array<HelpLine, 16> kScreen2{{
    {5, 5, "", 72},
    {7, 6, "D - Brings up the DOS date command to set the date, the date is used in ", 72},
    {8, 10, "the shipping log.", 70},
    {10, 6, "T - Brings up the DOS time command to set the time, the time is used in", 71},
    {11, 10, "the shipping log.", 70},
    {12, 6, "", 71},
    {13, 6, "C - List the files used by the program on the screen, so there size can ", 72},
    {14, 10, "be check, and the amount of free space on the disk is displayed.", 70},
    {15, 6, "", 72},
    {16, 6, "H - Brings up this Information screen.", 71},
    {17, 6, "", 71},
    {18, 6, "F9 - Toggles the package numbering on/off.", 71},
    {19, 6, "", 71},
    {20, 6, "", 71},
    {21, 6, "", 71},
    {22, 15, kGoOn, 22},
}};

// There is no line for row 21 because screen 2 has already left that row blank.
constexpr std::array<HelpLine, 16> kScreen3{{
    {5, 5, "", 74},
    {7, 4, "  This program was written for a friend that works in a warehouse. He got", 75},
    {8, 4, "a PC to use for inventory control. Then ask if there was any shipping label", 75},
    {9, 4, "programs around, we looked for a couple weeks, and all we could find were", 75},
    {10, 4, "disk labeling programs.", 74},
    {11, 4, "  So the writting of this program started, at this point most of the things", 75},
    {12, 4, "that my friend needed are included in this program, but I would like some ", 74},
    {13, 4, "comments, suggestions, and problems reported if you find any.", 74},
    {14, 4, "   This program is constantly being updated, debugged, and modified. If you", 75},
    {15, 4, "do a CTRL-A at the Main Menu, you enter the log maintance menu, which is", 72},
    {16, 4, "not completed in this release.", 71},
    {17, 4, "", 71},
    {18, 4, "", 71},
    {19, 4, "", 71},
    {20, 4, "", 71},
    {22, 15, kEnd, 22},
}};

// Where the licence text is installed, when that fits its line (an unusual prefix may not).
constexpr std::string_view kLicenceInstalled = "of the licence is in " PARVELT_LICENCE_FILE ".";
// The fixed words and the full stop take 22 characters, so a path of up to 52 fits the 74 of row
// 10. A longer one selects the fallback, where it would otherwise fail the width check below and
// stop the build.
constexpr std::string_view kLicenceLine =
    kLicenceInstalled.size() <= 74 ? kLicenceInstalled
                                   : "of the licence is in the LICENSE file that comes with it.";

// The distribution notice: the licence, the lack of warranty and where to report problems. Each
// width covers screen 3's line on the same row.
constexpr std::array<HelpLine, 16> kScreen4{{
    {5, 5, "", 74},
    {7, 4, "  Parvelt is free software under the MIT licence: you may use it, change", 75},
    {8, 4, "it and pass it on, changed or not, with or without a fee, as long as the", 75},
    {9, 4, "copyright notice and the licence text go with every copy. The full text", 75},
    {10, 4, kLicenceLine, 74},
    {11, 4, "  Parvelt comes with no warranty of any kind. It is offered as it is, and", 75},
    {12, 4, "its authors are not liable for lost or damaged data, misprinted labels", 74},
    {13, 4, "or any other loss that comes from using it. Check each label before it", 74},
    {14, 4, "goes out, and keep copies of your shipping logs.", 75},
    {15, 4, "  Comments, suggestions and problem reports are welcome: please use", 72},
    {16, 4, "the issue tracker of the project's repository, and give the version", 72},
    {17, 4, "shown on the status row (or by parvelt --version) and the steps that", 72},
    {18, 4, "led to the problem.", 72},
    {19, 4, "  Copyright (c) 2026 the Parvelt developers.", 72},
    {20, 4, "  Thank you for using Parvelt.", 72},
    {22, 15, kEnd, 22},
}};

// The order is part of the layout, since widths are chosen to cover the preceding screen. After
// moving or inserting a screen, compare its rows with those of its new neighbours.
constexpr std::array<HelpScreen, 4> kScreens{{
    {"-Help Screen 1", kScreen1},
    {"-Help Screen 2", kScreen2},
    {"-Help Screen 3", kScreen3},
    {"-Help Screen 4", kScreen4},
}};

// Checks each text against its own width; equality passes, as with kGoOn at 22. Whether a line
// covers the row of the screen before is not checked and must be worked out by hand.
constexpr bool TextsFitTheirWidths() {
  for (const HelpScreen& screen : kScreens) {
    for (const HelpLine& line : screen.lines) {
      if (line.text.size() > static_cast<size_t>(line.width)) return false;
    }
  }
  return true;
}
// Makes a text that is too long a build error, because the resize in ShowScreenText would silently
// cut it.
static_assert(TextsFitTheirWidths());

// Writes over whatever is displayed, in the colours already set; clearing, the frame and the wait
// for a key are left to ShowHelp.
void ShowScreenText(App& app, const HelpScreen& screen) {
  Locate(app, 3, 5);
  WriteLine(app, screen.heading);
  for (const HelpLine& line : screen.lines) {
    std::string padded(line.text);
    padded.resize(static_cast<size_t>(line.width), ' ');
    Locate(app, line.row, line.col);
    WriteText(app, padded);
  }
}

}  // namespace

// Clears and frames once, then runs through the screens in order, with no way back or early exit.
// The last screen is still displayed on return.
void ShowHelp(App& app) {
  ClearScreen(app);
  DrawFrame(app, 1, 1, 25, 80, Role::kHelpFrame, " Help & Program Info ");
  SetColors(app, Role::kHelpText);
  for (const HelpScreen& screen : kScreens) {
    ShowScreenText(app, screen);
    // The key itself is not looked at, so whichever one is read moves on.
    ReadChar(app);
  }
  // Sets the ordinary text role, whatever role was in force on entry.
  SetColors(app, Role::kText);
}

}  // namespace parvelt

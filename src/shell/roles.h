// The colours of the screens by what they show, not by pair: a screen sets a role, and this table
// says which foreground and background the role is drawn in. Roles that share a pair today are kept
// apart where they mean different things (a frame and a question are both green on black), so
// that one can be changed without the other. A colour computed at run time (the screen saver's)
// is not a role and is set as a pair.
#pragma once

#include <array>
#include <cstddef>

#include "model/colors.h"

namespace parvelt {

enum class Role {
  kText,             // questions, instructions and messages; the colours a handler leaves in force
  kFrame,            // the double-line frame of the menus and the address screens
  kBanner,           // the start-up banner: its blocks on the shade
  kStartUp,          // the date, the version and the paper hint of the start-up screen
  kAtExit,           // the colours the program ends in
  kMenuLetter,       // a main-menu command's letter
  kMenuWord,         // the rest of its word
  kLogMenuLetter,    // a log-maintenance command's letter
  kLogMenuWord,      // the rest of its word
  kKeyName,          // a key named in an instruction ("F3 ")
  kEmphasis,         // a word that must catch the eye (" RETURN", " L O G G I N G ")
  kYesNoField,       // the yes/no question's mark and answer
  kCountPrompt,      // "How Many Labels? "
  kCountField,       // the label count as it is typed
  kChoosePrompt,     // "Enter Item number to change..."
  kCorrection,       // the item being corrected: its prompt and field
  kLabel,            // the label picture: black print on white paper
  kFormLabel,        // the names of the log viewer's fields
  kFormValue,        // the values of the log viewer's fields
  kHelpFrame,        // the frame of the help pages
  kHelpText,         // the text of the help pages
  kStatusInfo,       // the version and the date on the status row
  kStatusClock,      // the clock on the status row
  kStatusNumbering,  // "Package Numbering is " and ON or OFF on the status row
  kError,            // a failure the error trap reports in place ("No Log File Exists")
  kRecallFrame,      // the box of earlier addresses over the Ship-To screen
  kRecallText,       // an earlier address in that box, and its count and keys
  kRecallChosen,     // the address Enter would take
  kRecallNote,       // no log, no match: what the box says instead of addresses
  kFindPrompt,       // the viewer's questions on row 24 (a text to find, labels to reprint)
  kFindNote,         // what a find or a reprint says on row 24 (went round, not found)
  kCount,            // not a role: the number of roles
};

struct ColorPair {
  int fg;  // 0 to 15, kBlink added to blink
  int bg;  // 0 to 7
};

namespace roles_detail {

struct RoleColors {
  Role role;
  ColorPair colors;
};

inline constexpr std::array<RoleColors, static_cast<size_t>(Role::kCount)> kTable{{
    {Role::kText, {kGreen, kBlack}},
    {Role::kFrame, {kGreen, kBlack}},
    {Role::kBanner, {kLightGreen, kGreen}},
    {Role::kStartUp, {kLightGreen, kBlack}},
    {Role::kAtExit, {kLightGreen, kBlack}},
    {Role::kMenuLetter, {kLightCyan, kBlack}},
    {Role::kMenuWord, {kCyan, kBlack}},
    {Role::kLogMenuLetter, {kLightGreen, kBlack}},
    {Role::kLogMenuWord, {kGreen, kBlack}},
    {Role::kKeyName, {kLightGreen, kBlack}},
    {Role::kEmphasis, {kLightGreen + kBlink, kBlack}},
    {Role::kYesNoField, {kLightGreen + kBlink, kBlack}},
    {Role::kCountPrompt, {kCyan, kBlack}},
    {Role::kCountField, {kCyan + kBlink, kBlack}},
    {Role::kChoosePrompt, {kRed, kBlack}},
    {Role::kCorrection, {kLightGreen, kBlack}},
    {Role::kLabel, {kBlack, kWhite}},
    {Role::kFormLabel, {kLightMagenta, kBlack}},
    {Role::kFormValue, {kLightGreen, kBlack}},
    {Role::kHelpFrame, {kLightMagenta, kCyan}},
    {Role::kHelpText, {kLightGreen, kBlack}},
    {Role::kStatusInfo, {kLightCyan, kBlack}},
    {Role::kStatusClock, {kBrown, kBlack}},
    {Role::kStatusNumbering, {kLightRed, kBlack}},
    {Role::kError, {kRed, kBlack}},
    {Role::kRecallFrame, {kLightGreen, kBlack}},
    {Role::kRecallText, {kGreen, kBlack}},
    {Role::kRecallChosen, {kBlack, kGreen}},
    {Role::kRecallNote, {kLightRed, kBlack}},
    {Role::kFindPrompt, {kLightMagenta, kBlack}},
    {Role::kFindNote, {kYellow, kBlack}},
}};

// The table is read by index: every role must sit at its own number (a role left out leaves an
// entry of kText behind, out of place).
constexpr bool InRoleOrder() {
  for (size_t i = 0; i < kTable.size(); ++i) {
    if (static_cast<size_t>(kTable[i].role) != i) return false;
  }
  return true;
}
static_assert(InRoleOrder(), "the role table must list every role once, in the enum's order");

}  // namespace roles_detail

constexpr ColorPair ColorsOf(Role role) {
  return roles_detail::kTable[static_cast<size_t>(role)].colors;
}

}  // namespace parvelt

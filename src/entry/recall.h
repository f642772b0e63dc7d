// The recall of an earlier address at the Ship-To screen's company line (F2): a box of the
// distinct addresses of the log and its archives, newest first, narrowed to the companies that
// hold the text of the line as it is typed.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "entry/address_list.h"
#include "shell/app.h"

namespace parvelt {

// Fills the list with the earlier addresses, oldest first; false when there is no log to read.
// The log room gives the screen its reader, so the screen needs nothing above its own room.
using AddressSource = std::function<bool(App& app, AddressList& list)>;

// Where the company line is typed: its first cell and its limit.
struct LineField {
  int row;
  int col;
  int maxLength;
};

// Runs the box over the screen, the text of the line going on as it is typed there; puts back
// every cell it covered. True when Enter took an address: its six lines are in chosen.
bool RecallAddress(App& app, const AddressSource& source, const LineField& field, std::string& text,
                   std::array<std::string, 6>& chosen);

}  // namespace parvelt

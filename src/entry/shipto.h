#pragma once

#include <array>
#include <string_view>

#include "entry/recall.h"
#include "shell/app.h"

namespace parvelt {

// The longest text each Ship-To line takes (slots 1 to 6), on the screen and from a batch.
inline constexpr std::array<int, 6> kShipToLimits{40, 40, 19, 19, 19, 42};

// The Ship-To entry and correction screen; fills ShipToLines slots 1 to 6. With a source of
// earlier addresses, F2 on the company line recalls one (all six lines, then the label picture).
void EnterShipTo(App& app, Lines& shipTo, const Lines& from, const AddressSource& recall = {});

// Whether a Ship-To line is "END" in any case: typed as a whole line it abandons the label.
bool IsEndLine(std::string_view text);

}  // namespace parvelt

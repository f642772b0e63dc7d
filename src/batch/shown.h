// A value from outside (a field, a column name, a file name, a printer target) as a message on a
// terminal may show it: a file from anywhere must not be able to retitle the window, clear it or
// set the clipboard through standard error.
#pragma once

#include <string>
#include <string_view>

namespace parvelt {

// The longest value a message quotes in full, in characters.
inline constexpr size_t kShownMost = 60;

// The text with every control byte (below 0x20, 0x7F), every C1 control (U+0080 to U+009F) and
// every byte that is not part of UTF-8 written as \xNN; past kShownMost characters it is cut and
// ends in "..." and the whole value's size ("... (10485760 bytes)").
std::string Shown(std::string_view text);

}  // namespace parvelt

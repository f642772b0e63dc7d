// The notice shown instead of the screen while the window is smaller than the 80 x 25 console,
// broken into rows that fit the window: at its clauses where it can, at its words where a clause
// is wider than the window, and within a word only where the window is narrower than that word.
#pragma once

#include <string>
#include <vector>

namespace parvelt {

// The rows of the notice for a window of width x height (never none; each at most width wide).
std::vector<std::string> SizeNoticeRows(int width, int height);

}  // namespace parvelt

// The double-line frame with its centred title, and the start-up banner.
#pragma once

#include <string_view>

#include "shell/app.h"

namespace parvelt {

// Leaves the cursor at column 1 of row top + 1 and the frame's colours in force.
void DrawFrame(App& app, int top, int left, int bottom, int right, Role role,
               std::string_view title);
void ShowSplash(App& app);

}  // namespace parvelt

#pragma once

#include "shell/app.h"

namespace parvelt {

// The label picture on screen: rows 3 to 20, columns 15 to 62, black on white.
void ShowLabel(App& app, const Lines& from, const Lines& shipTo);
void ShowFromAddress(App& app, const Lines& from);

}  // namespace parvelt

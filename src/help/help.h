#pragma once

#include "shell/app.h"

namespace parvelt {

// The four help screens, one key each.
void ShowHelp(App& app);

}  // namespace parvelt

#pragma once

#include "shell/app.h"

namespace parvelt {

void ViewLog(App& app);

}  // namespace parvelt

#pragma once

#include "shell/app.h"

namespace parvelt {

// The built-in defaults, then from.shp when there is one.
void LoadFromAddress(App& app, Lines& from);
// The return-address form, its confirmation and the save question.
void EditFromAddress(App& app, Lines& from);

}  // namespace parvelt

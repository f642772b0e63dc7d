#pragma once

#include <string>

#include "shell/app.h"

namespace parvelt {

// The built-in defaults, then from.shp when there is one.
void LoadFromAddress(App& app, Lines& from);
// The same read without the screens, for the batch: the defaults, then from.shp of the folder by
// the same name rule and item reader. Returns kOk, or the code of the open or read that failed.
int ReadFromAddress(const std::string& dataDir, Lines& from);
// The return-address form, its confirmation and the save question.
void EditFromAddress(App& app, Lines& from);

}  // namespace parvelt

#pragma once

#include <string>

#include "shell/app.h"

namespace parvelt {

inline constexpr const char* kLogName = "ship.shp";

// Appends one record of this label run to the shipping log.
void LogLabelRun(App& app, const std::string& labelCount);

}  // namespace parvelt

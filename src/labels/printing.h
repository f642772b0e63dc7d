#pragma once

#include <string>

#include "shell/app.h"

namespace parvelt {

void PrintLabels(App& app, const std::string& labelCount);
void FillSampleLabel(Lines& shipTo);

}  // namespace parvelt

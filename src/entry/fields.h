// The field input routines: every piece of data the operator types goes through them.
#pragma once

#include <string>
#include <string_view>

#include "shell/app.h"

namespace parvelt {

void WaitKey(App& app, std::string& keyText);
void EditLine(App& app, int maxLength, std::string_view fill, std::string& text);
void EditDigits(App& app, int maxLength, std::string_view fill, std::string& text);
void AskYesNo(App& app, std::string& answer, std::string_view mark);
void AskLabelCount(App& app, int row, int col, int maxLength, std::string& count);

}  // namespace parvelt

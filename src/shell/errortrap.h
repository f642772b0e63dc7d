// The one error handler: every failed file, printer or command step lands here with its code.
#pragma once

#include <string>
#include <string_view>

#include "shell/app.h"

namespace parvelt {

// The ErrorContext tags by which the trap tells a missing file it expects from any other.
inline constexpr std::string_view kFromDataTag = "FromData";  // loading the return address
inline constexpr std::string_view kLMViewTag = "LMView";      // reading the log
inline constexpr std::string_view kLMRenameTag = "LMRename";  // archiving the log

// Shows what the code, ErrorContext and ResumePoint call for; returns to continue after the failed
// step, or leaves through EnterMainMenu or RedrawMainMenu.
void ErrorTrap(App& app, int code);

// The text the trap shows for a code when no tag applies ("Error  25  has occured", the printer
// that is not found), for reports made without the screens.
std::string TrapText(int code);

}  // namespace parvelt

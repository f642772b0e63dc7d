// Built-in stand-ins for the operating system's date, time, directory and pause commands. They
// write to the console model at the cursor and read the program's keyboard; while one runs the
// program's events stand still and F9 is an ordinary key. No shell is ever started.
#pragma once

#include <string_view>

#include "shell/app.h"

namespace parvelt {

// Runs "Date", "Time", "dir *.shp" or "pause" (any case); kOk, or kCommandNotStarted for any other
// command.
int RunCommand(App& app, std::string_view commandLine);

}  // namespace parvelt

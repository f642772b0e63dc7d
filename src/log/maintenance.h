#pragma once

#include <string>

#include "shell/app.h"

namespace parvelt {

void LogMaintenanceMenu(App& app);
void KillLog(App& app);
void ArchiveLog(App& app);
// "mm-dd-yy.shp" from a clock date text "mm-dd-yyyy".
std::string ArchiveName(const std::string& dateText);

}  // namespace parvelt

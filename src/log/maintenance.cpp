// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "log/maintenance.h"

namespace parvelt {

void LogMaintenanceMenu(App&) {}
void KillLog(App&) {}
void PrintLog(App&) {}
void ArchiveLog(App&) {}
std::string ArchiveName(const std::string&) { return {}; }

}  // namespace parvelt

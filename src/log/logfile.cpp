// Not built yet: placeholder so the menu runs; replaced by its own issue.
#include "log/logfile.h"

namespace parvelt {

void LogLabelRun(App&, const std::string&) {}

}  // namespace parvelt

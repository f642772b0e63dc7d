#pragma once

#include <string>

#include "base/clock.h"
#include "log/record.h"
#include "shell/app.h"

namespace parvelt {

inline constexpr const char* kLogName = "ship.shp";

// The record of a label run logged now: the clock's date and time, the count as typed and
// Ship-To slots 1 to 6. The screens and the batch both log through it and RecordText.
LogRecord RunRecord(const Clock& clock, const std::string& labelCount, const Lines& shipTo);

// Appends the record to the log of the folder without the screens (the batch): the appender, the
// name and the rule for a cut-short last line of LogLabelRun; the lock's wait reads the clock.
// Returns kOk or the failure's code.
int AppendLogRecord(const std::string& dataDir, Clock& clock, const LogRecord& record);

// Appends one record of this label run to the shipping log.
void LogLabelRun(App& app, const std::string& labelCount);

}  // namespace parvelt

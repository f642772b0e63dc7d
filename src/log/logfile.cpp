// The shipping log: one line per label run (a LogRecord, log/record.h), oldest first. The append
// goes over a Ctrl-Z an editor may have left at the end, cuts off what a killed append left of a
// record, and is on the disk before the file is closed.
#include "log/logfile.h"

#include <algorithm>

#include "log/record.h"
#include "shell/channels.h"

namespace parvelt {

void LogLabelRun(App& app, const std::string& labelCount) {
  Locate(app, 15, 35);
  SetColors(app, Role::kEmphasis);
  WriteText(app, " L O G G I N G ");
  AppendChannel log;
  OpenAppend(app, log, kLogName, IsTornRecord);
  LogRecord record{app.clock.DateText(), app.clock.TimeText(), labelCount, {}};
  std::copy(app.ShipToLines.begin() + 1, app.ShipToLines.begin() + 1 + kShipToItems,
            record.shipTo.begin());
  WriteRecord(app, log, RecordText(record));
  CloseOutput(app, log);
}

}  // namespace parvelt

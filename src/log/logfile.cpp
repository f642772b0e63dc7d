// The shipping log: one line per label run (a LogRecord, log/record.h), oldest first. The append
// goes over a Ctrl-Z an editor may have left at the end, cuts off what a killed append left of a
// record, and is on the disk before the file is closed.
#include "log/logfile.h"

#include <algorithm>
#include <memory>

#include "log/record.h"
#include "shell/channels.h"

namespace parvelt {

LogRecord RunRecord(const Clock& clock, const std::string& labelCount, const Lines& shipTo) {
  LogRecord record{clock.DateText(), clock.TimeText(), labelCount, {}};
  std::copy(shipTo.begin() + 1, shipTo.begin() + 1 + kShipToItems, record.shipTo.begin());
  return record;
}

int AppendLogRecord(const std::string& dataDir, Clock& clock, const LogRecord& record) {
  std::unique_ptr<LogAppender> log;
  if (const int code = LogAppender::Open(dataDir, kLogName, IsTornRecord, clock, log)) return code;
  if (const int code = log->Write(RecordText(record))) return code;
  return log->Close();
}

void LogLabelRun(App& app, const std::string& labelCount) {
  Locate(app, 15, 35);
  SetColors(app, Role::kEmphasis);
  WriteText(app, " L O G G I N G ");
  AppendChannel log;
  OpenAppend(app, log, kLogName, IsTornRecord);
  WriteRecord(app, log, RecordText(RunRecord(app.clock, labelCount, app.ShipToLines)));
  CloseOutput(app, log);
}

}  // namespace parvelt

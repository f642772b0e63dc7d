// The shipping log: one line per label run, nine quoted fields (date, time, label count, the six
// Ship-To lines), oldest first. The append goes over a Ctrl-Z an editor may have left at the end
// and is on the disk before the file is closed.
#include "log/logfile.h"

#include "log/record.h"
#include "shell/channels.h"

namespace parvelt {

void LogLabelRun(App& app, const std::string& labelCount) {
  Locate(app, 15, 35);
  SetColors(app, 26, 0);
  WriteText(app, " L O G G I N G ");
  AppendChannel log;
  OpenAppend(app, log, kLogName, IsTornRecord);
  const Lines& to = app.ShipToLines;
  WriteRecord(app, log,
              RecordLine({app.clock.DateText(), app.clock.TimeText(), labelCount, to[1], to[2],
                          to[3], to[4], to[5], to[6]}));
  CloseOutput(app, log);
}

}  // namespace parvelt

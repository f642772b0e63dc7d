#include "shell/channels.h"

#include <array>

#include "base/errors.h"
#include "files/names.h"
#include "files/text_reader.h"
#include "files/text_writer.h"
#include "printer/printer.h"
#include "shell/errortrap.h"

namespace parvelt {

namespace {

// Hands a failure to the trap; the adapters' kOk is none.
void Fail(App& app, int code) {
  if (code != kOk) ErrorTrap(app, code);
}

}  // namespace

InputChannel::InputChannel() = default;
InputChannel::~InputChannel() = default;
OutputChannel::OutputChannel() = default;
OutputChannel::~OutputChannel() = default;
AppendChannel::AppendChannel() = default;
AppendChannel::~AppendChannel() = default;
PrinterChannel::PrinterChannel() = default;
// Runs before the device member is destroyed, so the comparison still sees a live pointer. Without
// it, a routine abandoned with the printer open would leave WaitForInput flushing a destroyed
// device.
PrinterChannel::~PrinterChannel() {
  if (app != nullptr && app->openPrinter == device.get()) app->openPrinter = nullptr;
}

void OpenInput(App& app, InputChannel& ch, std::string_view name) {
  BeginStep(app);
  Fail(app, ch.reader ? kChannelAlreadyOpen : TextReader::Open(app.dataDir, name, ch.reader));
}

void ReadItems(App& app, InputChannel& ch, std::initializer_list<std::string*> outs) {
  ReadItems(app, ch, std::span<std::string* const>(outs.begin(), outs.size()));
}

void ReadItems(App& app, InputChannel& ch, std::span<std::string* const> outs) {
  BeginStep(app);
  if (!ch.reader) return Fail(app, kChannelNotOpen);
  // A line of the common shape is its items, taken at once.
  std::array<std::string_view, 16> line;
  // Requests for more than 16 items do not fit the array of views and go item by item below, as do
  // lines TakeLine refuses.
  if (outs.size() <= line.size() &&
      ch.reader->TakeLine(static_cast<int>(outs.size()), line.data())) {
    for (size_t i = 0; i < outs.size(); ++i) outs[i]->assign(line[i]);
    return;
  }
  for (std::string* out : outs) {
    if (int code = ch.reader->ReadItem(*out)) return Fail(app, code);
  }
}

void SkipItems(App& app, InputChannel& ch, int count) {
  BeginStep(app);
  if (!ch.reader) return Fail(app, kChannelNotOpen);
  if (int code = ch.reader->SkipItems(count)) Fail(app, code);
}

bool AtEnd(App& app, InputChannel& ch) {
  BeginStep(app);
  if (!ch.reader) {
    Fail(app, kChannelNotOpen);
    return true;
  }
  if (!ch.reader->AtEnd()) return false;
  // A read that failed ends the text early: the end is this step's failure, not a quiet one.
  Fail(app, ch.reader->TakeError());
  return true;
}

bool SkipRecord(App& app, InputChannel& ch, int fields) {
  BeginStep(app);
  if (!ch.reader) {
    Fail(app, kChannelNotOpen);
    return false;
  }
  if (ch.reader->AtEnd()) {
    Fail(app, ch.reader->TakeError());
    return false;
  }
  if (int code = ch.reader->SkipItems(fields)) Fail(app, code);
  // True even when SkipItems failed and the trap returned: there was a record, so CountRecords
  // still counts it.
  return true;
}

void CloseInput(App& app, InputChannel& ch) {
  BeginStep(app);
  ch.reader.reset();
}

void OpenOutput(App& app, OutputChannel& ch, std::string_view name) {
  BeginStep(app);
  Fail(app,
       ch.writer ? kChannelAlreadyOpen : TextWriter::Open(app.dataDir, name, app.clock, ch.writer));
}

void WriteRecord(App& app, OutputChannel& ch, std::string_view bytes) {
  BeginStep(app);
  Fail(app, ch.writer ? ch.writer->Write(bytes) : kChannelNotOpen);
}

void CloseOutput(App& app, OutputChannel& ch) {
  BeginStep(app);
  if (!ch.writer) return;
  ShowScreenBeforeBlocking(app);  // the new file is flushed to the disk first
  const int code = ch.writer->Close();
  // Emptied before the failure is reported, so the channel is already closed whatever the trap
  // does next.
  ch.writer.reset();
  Fail(app, code);
}

void OpenAppend(App& app, AppendChannel& ch, std::string_view name, TornRecordRule isTorn) {
  BeginStep(app);
  ShowScreenBeforeBlocking(app);  // the open waits while another station holds the log's lock
  Fail(app, ch.appender ? kChannelAlreadyOpen
                        : LogAppender::Open(app.dataDir, name, isTorn, app.clock, ch.appender));
}

void WriteRecord(App& app, AppendChannel& ch, std::string_view bytes) {
  BeginStep(app);
  ShowScreenBeforeBlocking(app);  // the record is flushed to the disk before this returns
  Fail(app, ch.appender ? ch.appender->Write(bytes) : kChannelNotOpen);
}

void CloseOutput(App& app, AppendChannel& ch) {
  BeginStep(app);
  if (!ch.appender) return;
  const int code = ch.appender->Close();
  ch.appender.reset();
  Fail(app, code);
}

void KillFile(App& app, std::string_view name) {
  BeginStep(app);
  Fail(app, DeleteDataFile(app.dataDir, name, app.clock));
}

void RenameFile(App& app, std::string_view from, std::string_view to) {
  BeginStep(app);
  Fail(app, RenameDataFile(app.dataDir, from, to, app.clock));
}

void OpenPrinter(App& app, PrinterChannel& ch, PrintJob job) {
  BeginStep(app);
  if (ch.device) return Fail(app, kChannelAlreadyOpen);
  // A network printer keeps the program waiting from its connect on: the screen and F9 with it.
  const PrinterWait wait = [&app] { return WhileDeviceWaits(app); };
  const int code = PrinterDevice::Open(PrinterTargetOf(app, job), app.clock, ch.device,
                                       kPrinterStallMs, job, wait);
  ch.openFailed = code != kOk;
  if (ch.device) {
    ch.app = &app;
    app.openPrinter = ch.device.get();
  }
  Fail(app, code);
}

void PrintBytes(App& app, PrinterChannel& ch, std::string_view bytes) {
  BeginStep(app);
  if (!ch.device) {
    // The failed open has been reported; its lines are dropped without a word.
    if (!ch.openFailed) Fail(app, kChannelNotOpen);
    return;
  }
  // The code may come from an earlier Flush; Write then returns it without sending these bytes.
  Fail(app, ch.device->Write(bytes));
}

void EndPrinterLabel(App& app, PrinterChannel& ch, std::string_view postalCode) {
  // Not a step of its own: for a printer of lines it does nothing, and a label printer's wait
  // calls the program back as any printed line does.
  if (ch.device) Fail(app, ch.device->EndLabel(postalCode));
}

const std::string& PrinterTargetOf(const App& app, PrintJob job) {
  return job == PrintJob::kLog && !app.logPrinterTarget.empty() ? app.logPrinterTarget
                                                                : app.printerTarget;
}

void ClosePrinter(App& app, PrinterChannel& ch) {
  BeginStep(app);
  // Cleared even without a device, so that printing after the close is reported as a channel not
  // open.
  ch.openFailed = false;
  if (!ch.device) return;
  const int code = ch.device->Close();
  // Unregistered before the device is destroyed and before the trap runs, since a wait for a key
  // would flush through this pointer.
  if (app.openPrinter == ch.device.get()) app.openPrinter = nullptr;
  ch.device.reset();
  Fail(app, code);
}

}  // namespace parvelt

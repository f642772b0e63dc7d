#include "shell/channels.h"

#include "platform/files.h"
#include "platform/printer.h"
#include "shell/errortrap.h"

namespace parvelt {

namespace {

void Fail(App& app, int code) {
  if (code != 0) ErrorTrap(app, code);
}

}  // namespace

InputChannel::InputChannel() = default;
InputChannel::~InputChannel() = default;
OutputChannel::OutputChannel() = default;
OutputChannel::~OutputChannel() = default;
PrinterChannel::PrinterChannel() = default;
PrinterChannel::~PrinterChannel() = default;

void OpenInput(App& app, InputChannel& ch, std::string_view name) {
  BeginStep(app);
  Fail(app, ch.reader ? 55 : TextReader::Open(app.dataDir, name, ch.reader));
}

void ReadItem(App& app, InputChannel& ch, std::string& out) { ReadItems(app, ch, {&out}); }

void ReadItems(App& app, InputChannel& ch, std::initializer_list<std::string*> outs) {
  BeginStep(app);
  if (!ch.reader) return Fail(app, 52);
  for (std::string* out : outs) {
    if (int code = ch.reader->ReadItem(*out)) return Fail(app, code);
  }
}

void SkipItems(App& app, InputChannel& ch, int count) {
  BeginStep(app);
  if (!ch.reader) return Fail(app, 52);
  if (int code = ch.reader->SkipItems(count)) Fail(app, code);
}

bool AtEnd(App& app, InputChannel& ch) {
  BeginStep(app);
  if (!ch.reader) {
    Fail(app, 52);
    return true;
  }
  return ch.reader->AtEnd();
}

bool SkipRecord(App& app, InputChannel& ch, int fields) {
  BeginStep(app);
  if (!ch.reader) {
    Fail(app, 52);
    return false;
  }
  if (ch.reader->AtEnd()) return false;
  if (int code = ch.reader->SkipItems(fields)) Fail(app, code);
  return true;
}

void CloseInput(App& app, InputChannel& ch) {
  BeginStep(app);
  ch.reader.reset();
}

void OpenOutput(App& app, OutputChannel& ch, std::string_view name) {
  BeginStep(app);
  Fail(app, ch.writer ? 55 : TextWriter::OpenReplace(app.dataDir, name, ch.writer));
}

void OpenAppend(App& app, OutputChannel& ch, std::string_view name) {
  BeginStep(app);
  Fail(app, ch.writer ? 55 : TextWriter::OpenAppend(app.dataDir, name, ch.writer));
}

void WriteRecord(App& app, OutputChannel& ch, std::string_view bytes) {
  BeginStep(app);
  Fail(app, ch.writer ? ch.writer->Write(bytes) : 52);
}

void CloseOutput(App& app, OutputChannel& ch) {
  BeginStep(app);
  if (!ch.writer) return;
  const int code = ch.writer->Close();
  ch.writer.reset();
  Fail(app, code);
}

std::string RecordLine(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (std::string_view field : fields) {
    if (!line.empty()) line += ',';
    line += '"';
    for (char ch : field) line += ch == '"' ? '\'' : ch;
    line += '"';
  }
  return line + "\r\n";
}

void KillFile(App& app, std::string_view name) {
  BeginStep(app);
  Fail(app, DeleteDataFile(app.dataDir, name));
}

void RenameFile(App& app, std::string_view from, std::string_view to) {
  BeginStep(app);
  Fail(app, RenameDataFile(app.dataDir, from, to));
}

void OpenPrinter(App& app, PrinterChannel& ch) {
  BeginStep(app);
  if (ch.device) return Fail(app, 55);
  const int code = PrinterDevice::Open(app.printerTarget, ch.device);
  ch.openFailed = code != 0;
  Fail(app, code);
}

void PrintBytes(App& app, PrinterChannel& ch, std::string_view bytes) {
  BeginStep(app);
  if (!ch.device) return Fail(app, ch.openFailed ? 0 : 52);
  Fail(app, ch.device->Write(bytes));
}

void ClosePrinter(App& app, PrinterChannel& ch) {
  BeginStep(app);
  ch.openFailed = false;
  if (!ch.device) return;
  const int code = ch.device->Close();
  ch.device.reset();
  Fail(app, code);
}

}  // namespace parvelt

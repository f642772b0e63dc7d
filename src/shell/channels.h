// The program's file and printer channels. Each operation is one step: it begins with a check
// point, and a failure goes to ErrorTrap with its code; when the trap returns, the caller simply
// goes on with its next step. Channels are closed by their destructors too, so a routine abandoned
// by a jump to the main menu leaves nothing open.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "files/log_appender.h"
#include "files/text_reader.h"
#include "printer/printer.h"
#include "shell/app.h"

namespace parvelt {

class TextWriter;  // files/text_writer.h

// A file opened for reading items (the format of from.shp and ship.shp).
struct InputChannel {
  InputChannel();
  ~InputChannel();
  std::unique_ptr<TextReader> reader;
};

// Opens a file of the data folder for reading, its name matched without regard to case (53 when
// it does not exist).
void OpenInput(App& app, InputChannel& ch, std::string_view name);
// Reads a record, its items in turn, as one step: each item is stored as it is read, and the
// first failure goes to the trap once and leaves the remaining items as they were (52 when the
// channel is not open, 62 past the end of the text).
void ReadItems(App& app, InputChannel& ch, std::span<std::string* const> outs);
void ReadItems(App& app, InputChannel& ch, std::initializer_list<std::string*> outs);
// Passes over the given number of items as one step, as ReadItems would read them, keeping none:
// for the records that are only counted or stepped over.
void SkipItems(App& app, InputChannel& ch, int count);
// Whether the text is at its end (physical end or Ctrl-Z); 52 and true when not open. A read
// of the file that failed (57 for EIO) ends the text too, and goes to the trap here once.
bool AtEnd(App& app, InputChannel& ch);
// AtEnd, then SkipItems unless at the end, as one step; true when there was a record to pass
// over.
bool SkipRecord(App& app, InputChannel& ch, int fields);
// Closing a channel that is not open does nothing.
void CloseInput(App& app, InputChannel& ch);

// A file opened to be replaced whole.
struct OutputChannel {
  OutputChannel();
  ~OutputChannel();
  std::unique_ptr<TextWriter> writer;
};

// Opens a file of the data folder to be replaced whole: the old file stays until the close has
// put the new one in its place (under the existing file's own name when there is one).
void OpenOutput(App& app, OutputChannel& ch, std::string_view name);
// Writes one record (its line end included) as one step (52 when the channel is not open).
void WriteRecord(App& app, OutputChannel& ch, std::string_view bytes);
// Closing a channel that is not open does nothing.
void CloseOutput(App& app, OutputChannel& ch);

// A file opened for appending records (the log).
struct AppendChannel {
  AppendChannel();
  ~AppendChannel();
  std::unique_ptr<LogAppender> appender;
};

// Opens a file for appending: at a Ctrl-Z in its last 128 bytes, else at its end; isTorn says
// which unfinished last line is a cut-short record, to be cut off first.
void OpenAppend(App& app, AppendChannel& ch, std::string_view name, TornRecordRule isTorn);
// Appends one record as one step; it is on the disk when this returns.
void WriteRecord(App& app, AppendChannel& ch, std::string_view bytes);
void CloseOutput(App& app, AppendChannel& ch);

// Deletes, renames (never over an existing name: 58) a file of the data folder.
void KillFile(App& app, std::string_view name);
void RenameFile(App& app, std::string_view from, std::string_view to);

// The printer (PARVELT_PRINTER, or the default device). When the open has failed (and the
// trap has told the operator), lines sent to the channel are dropped without a further report.
struct PrinterChannel {
  PrinterChannel();
  ~PrinterChannel();
  std::unique_ptr<PrinterDevice> device;
  bool openFailed = false;
  App* app = nullptr;  // whose openPrinter this device is while open
};
// The job says how a rendering queue lays the text out. While the printer keeps the program
// waiting, the screen is kept current and F9 is served.
void OpenPrinter(App& app, PrinterChannel& ch, PrintJob job = PrintJob::kLabels);
// Sends bytes as one step (one printed line, its CR LF included by the caller).
void PrintBytes(App& app, PrinterChannel& ch, std::string_view bytes);
// Ends a label (its lines sent by PrintBytes): a label printer's language prints it now, with its
// Ship-To postal code for the barcode; a printer of lines has printed it already.
void EndPrinterLabel(App& app, PrinterChannel& ch, std::string_view postalCode);
// The target of a job: the log printout's own printer (PARVELT_LOG_PRINTER) when one is set.
const std::string& PrinterTargetOf(const App& app, PrintJob job);
void ClosePrinter(App& app, PrinterChannel& ch);

}  // namespace parvelt

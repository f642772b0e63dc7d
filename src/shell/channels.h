// The program's file and printer channels. Each operation is one step: it begins with a check
// point, and a failure goes to ErrorTrap with its code; when the trap returns, the caller simply
// goes on with its next step. Channels are closed by their destructors too, so a routine abandoned
// by a jump to the main menu leaves nothing open.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace parvelt {

class TextReader;     // platform/files.h
class PrinterDevice;  // platform/printer.h

// A file opened for reading items (the format of from.shp and ship.shp).
struct InputChannel {
  InputChannel();
  ~InputChannel();
  std::unique_ptr<TextReader> reader;
};

// Opens a file of the data folder for reading, its name matched without regard to case (53 when
// it does not exist).
void OpenInput(App& app, InputChannel& ch, std::string_view name);
// Reads the next item into out (52 when the channel is not open, 62 past the end of the text).
void ReadItem(App& app, InputChannel& ch, std::string& out);
// Whether the text is at its end (physical end or Ctrl-Z); 52 and true when not open.
bool AtEnd(App& app, InputChannel& ch);
// Closing a channel that is not open does nothing.
void CloseInput(App& app, InputChannel& ch);

// Deletes, renames (never over an existing name: 58) a file of the data folder.
void KillFile(App& app, std::string_view name);
void RenameFile(App& app, std::string_view from, std::string_view to);

// The printer (PARVELT_PRINTER, or the default device).
struct PrinterChannel {
  PrinterChannel();
  ~PrinterChannel();
  std::unique_ptr<PrinterDevice> device;
};
void OpenPrinter(App& app, PrinterChannel& ch);
// Sends bytes as one step (one printed line, its CR LF included by the caller).
void PrintBytes(App& app, PrinterChannel& ch, std::string_view bytes);
void ClosePrinter(App& app, PrinterChannel& ch);

}  // namespace parvelt

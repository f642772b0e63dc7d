/*
 * Asks for the log job's print target and returns false with the screen untouched unless it is a
 * label language; then it explains the refusal and holds the screen until a key.
 */
#include "log/log_printer.h"

#include <string>

#include "entry/fields.h"
#include "printer/printer.h"
#include "shell/channels.h"

namespace parvelt {

bool LogPrinterRefused(App& app) {
  if (!IsLabelLanguageTarget(PrinterTargetOf(app, PrintJob::kLog))) return false;
  ClearScreen(app);
  Locate(app, 10, 10);
  WriteText(app, "The log cannot be printed on a label printer (zpl: or epl:).");
  Locate(app, 11, 10);
  WriteText(app, "Set PARVELT_LOG_PRINTER to the printer for the log.");
  Locate(app, 25, 30);
  WriteText(app, "Hit a key to continue.");
  std::string key;
  WaitKey(app, key);
  return true;
}

}  // namespace parvelt

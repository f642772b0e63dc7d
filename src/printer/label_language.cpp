// The label-language target: it keeps the lines of a label as they are written and, at the
// label's end, sends them to the target it wraps as one label of its language.
#include "printer/label_language.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <utility>

#include "base/errors.h"
#include "printer/targets.h"

namespace parvelt {

namespace {

enum class Language { kZpl, kEpl };

// A whole number from min to max, or false.
bool ParseNumber(std::string_view text, int min, int max, int& out) {
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (char ch : text) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    value = value * 10 + (ch - '0');
  }
  if (value < min || value > max) return false;
  out = value;
  return true;
}

std::string_view Setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// The lines written since the last label's end, without their line ends.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find("\r\n");
    lines.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

class LanguagePrinter : public PrinterDevice {
 public:
  LanguagePrinter(std::unique_ptr<PrinterDevice> inner, Language language, LabelStyle style)
      : inner_(std::move(inner)), language_(language), style_(style) {
    // The target it wraps waits as this one would.
    inner_->SetWait([this] { return wait_ ? wait_() : 100; });
  }
  bool JobAtEnd() const override { return inner_->JobAtEnd(); }

 private:
  ErrorCode Send(std::string_view bytes) override {
    kept_.append(bytes);
    return kOk;
  }
  ErrorCode LabelEnds(std::string_view postalCode) override {
    const std::vector<std::string> lines = SplitLines(kept_);
    kept_.clear();
    const std::string label = language_ == Language::kZpl ? ZplLabel(style_, lines, postalCode)
                                                          : EplLabel(style_, lines, postalCode);
    const ErrorCode code = inner_->Write(label);
    // What the wrapped target dropped is dropped here too: one report for the job.
    return code != kOk && inner_->Dropped() ? Drop(code) : code;
  }
  // Lines that never made a whole label (a run cut short) are not printed.
  ErrorCode End() override {
    kept_.clear();
    return inner_->Close();
  }

  std::unique_ptr<PrinterDevice> inner_;
  Language language_;
  LabelStyle style_;
  std::string kept_;
};

}  // namespace

bool IsLabelLanguageTarget(std::string_view target) {
  return target.rfind("zpl:", 0) == 0 || target.rfind("epl:", 0) == 0;
}

ErrorCode ReadLabelStyle(bool zpl, LabelStyle& out) {
  LabelStyle style;
  const std::string_view dpi = Setting("PARVELT_DPI");
  if (!dpi.empty() && dpi != "203" && dpi != "300") return kCommandNotStarted;
  style.dpi = dpi == "300" ? 300 : 203;
  const std::string_view size = Setting("PARVELT_LABEL");
  if (!size.empty() && size != "5x3" && size != "4x6") return kCommandNotStarted;
  style.fourBySix = size == "4x6";
  const std::string_view darkness = Setting("PARVELT_DARKNESS");
  if (!darkness.empty() && !ParseNumber(darkness, 0, zpl ? 30 : 15, style.darkness))
    return kCommandNotStarted;
  const std::string_view barcode = Setting("PARVELT_BARCODE");
  if (!barcode.empty() && barcode != "postal") return kCommandNotStarted;
  style.postalBarcode = barcode == "postal";
  out = style;
  return kOk;
}

int LabelGrid::ColumnX(int column) const { return (column - 1) * widthDots / kGridColumns; }

int LabelGrid::LineY(int line) const { return (line - 1) * dpi / kGridLinesPerInch; }

bool BeyondAscii(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    for (char ch : line) {
      if (static_cast<unsigned char>(ch) >= 0x80) return true;
    }
  }
  return false;
}

LabelGrid GridOf(const LabelStyle& style) {
  LabelGrid grid;
  grid.dpi = style.dpi;
  grid.widthDots = (style.fourBySix ? 4 : 5) * style.dpi;
  grid.lengthDots = (style.fourBySix ? 6 : 3) * style.dpi;
  return grid;
}

std::vector<LinePiece> LinePieces(std::string_view line) {
  std::vector<LinePiece> pieces;
  size_t at = 0;
  while (at < line.size()) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    size_t end = line.find("  ", at);
    if (end == std::string_view::npos) end = line.size();
    // A single blank before the end of the line belongs to no piece.
    size_t last = end;
    while (last > at && line[last - 1] == ' ') --last;
    pieces.push_back({static_cast<int>(at) + 1, line.substr(at, last - at)});
    at = end;
  }
  return pieces;
}

std::string PostalBarcodeCode(std::string_view postalCode) {
  std::string code;
  for (char ch : postalCode) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == ' ') continue;
    if (byte >= 0x80 || !std::isalnum(byte)) return {};
    code += static_cast<char>(std::toupper(byte));
  }
  return code.size() <= 20 ? code : std::string();
}

ErrorCode OpenLabelLanguage(const std::string& target, Clock& clock,
                            std::unique_ptr<PrinterDevice>& out, int stallLimitMs, PrintJob job,
                            const PrinterWait& wait) {
  const bool zpl = target.rfind("zpl:", 0) == 0;
  const std::string inner = target.substr(4);
  // A label printer takes labels only; a language in a language is no target.
  if (job != PrintJob::kLabels) return kDeviceUnavailable;
  if (IsLabelLanguageTarget(inner)) return kBadFileName;
  LabelStyle style;
  if (const ErrorCode code = ReadLabelStyle(zpl, style)) return code;
  std::unique_ptr<PrinterDevice> device;
  if (const ErrorCode code = PrinterDevice::Open(inner, clock, device, stallLimitMs, job, wait))
    return code;
  out = std::make_unique<LanguagePrinter>(std::move(device), zpl ? Language::kZpl : Language::kEpl,
                                          style);
  return kOk;
}

}  // namespace parvelt

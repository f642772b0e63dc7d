// The log printout over an arbitrary ship.shp, to a printer file: it must come back, no printed
// line may hold more than 136 printing columns however long a field is, and a log of plain
// fields gives one condensed-print code per record and a form feed before every 16th.
#include <algorithm>

#include "fuzz.h"
#include "log/printout.h"
#include "support/rig.h"

namespace parvelt::fuzz {

namespace {

bool Plain(const std::vector<ReferenceRecord>& records) {
  for (const ReferenceRecord& record : records) {
    for (const std::string& field : record.fields) {
      if (!std::all_of(field.begin(), field.end(), [](char ch) { return ch >= 32 && ch < 127; }))
        return false;
    }
  }
  return true;
}

// The widest line, in printing columns: control codes take none, and only a carriage return takes
// the print head back.
size_t WidestLine(std::string_view printed) {
  size_t widest = 0, columns = 0;
  for (char ch : printed) {
    if (ch == '\r') {
      columns = 0;
    } else if (static_cast<unsigned char>(ch) >= 32) {
      widest = std::max(widest, ++columns);
    }
  }
  return widest;
}

}  // namespace

int FuzzLogPrintout(const uint8_t* data, size_t size) {
  const std::string_view log(reinterpret_cast<const char*>(data), size);
  test::Session s;
  s.spareKeysAllowed = true;
  s.WriteFile("ship.shp", log);
  s.Type("\r\r\r\r");
  const bool returned = s.RunRoutine(PrintLog);
  Require(returned && !s.jumped, "the printout returns to the maintenance menu");
  const std::string printed = s.Printed();
  Require(WidestLine(printed) <= 136, "no printed line is wider than 136 columns");
  const std::vector<ReferenceRecord> records = ReferenceRecords(log);
  if (Plain(records)) {
    const size_t pages = records.empty() ? 1 : (records.size() + 14) / 15;
    Require(
        static_cast<size_t>(std::count(printed.begin(), printed.end(), '\x0F')) == records.size(),
        "one condensed-print code per record");
    Require(static_cast<size_t>(std::count(printed.begin(), printed.end(), '\x0C')) == pages - 1,
            "a form feed before every page but the first");
  }
  return 0;
}

}  // namespace parvelt::fuzz

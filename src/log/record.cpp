#include "log/record.h"

#include <algorithm>

#include "base/errors.h"
#include "files/record_line.h"

namespace parvelt {

RecordSlots SlotsOf(LogRecord& record, std::string* shipTo) {
  return {&record.date, &record.time, &record.labels, shipTo,    shipTo + 1,
          shipTo + 2,   shipTo + 3,   shipTo + 4,     shipTo + 5};
}

RecordSlots SlotsOf(LogRecord& record) { return SlotsOf(record, record.shipTo.data()); }

ErrorCode ReadRecord(TextReader& reader, const RecordSlots& slots, int& got) {
  for (got = 0; got < kRecordItems; ++got) {
    if (const ErrorCode code = reader.ReadItem(*slots[static_cast<size_t>(got)])) return code;
  }
  return kOk;
}

void ReadLogRecord(App& app, InputChannel& log, LogRecord& record) {
  std::string* const to = &app.ShipToLines[1];
  ReadItems(app, log, SlotsOf(record, to));
  std::copy(to, to + kShipToItems, record.shipTo.begin());
}

std::string RecordText(const LogRecord& record) {
  const std::array<std::string, kShipToItems>& to = record.shipTo;
  return RecordLine(
      {record.date, record.time, record.labels, to[0], to[1], to[2], to[3], to[4], to[5]});
}

namespace {

// The longest text of each item as the program writes it: the date, the time, the label count
// and the Ship-To lines at their entry limits.
constexpr std::array<size_t, kRecordItems> kItemLimits{10, 8, 2, 40, 40, 19, 19, 19, 42};

}  // namespace

// Only a line this program could have begun is cut: its items quoted, separated by single commas,
// none longer than the program writes it and no more of them than a record has. Any other
// unfinished line (a hand-edit, another program's notes) is kept.
bool IsTornRecord(std::string_view lastLine) {
  size_t item = 0;
  size_t at = 0;
  for (;;) {
    if (at == lastLine.size()) return item > 0;  // cut right after a separating comma
    if (lastLine[at] != '"' || item == kItemLimits.size()) return false;
    const size_t close = lastLine.find('"', at + 1);
    const size_t end = close == std::string_view::npos ? lastLine.size() : close;
    const std::string_view text = lastLine.substr(at + 1, end - at - 1);
    if (text.size() > kItemLimits[item]) return false;
    for (const char ch : text) {
      if (static_cast<unsigned char>(ch) < 32) return false;
    }
    if (close == std::string_view::npos) return true;  // cut inside this item
    ++item;
    at = close + 1;
    if (at == lastLine.size()) return item < kItemLimits.size();  // cut after a closing quote
    if (lastLine[at] != ',') return false;
    ++at;
  }
}

}  // namespace parvelt

#include "log/record.h"

#include <algorithm>

#include "platform/errors.h"

namespace parvelt {

RecordSlots SlotsOf(LogRecord& record, std::string* shipTo) {
  return {&record.date, &record.time, &record.labels, shipTo,    shipTo + 1,
          shipTo + 2,   shipTo + 3,   shipTo + 4,     shipTo + 5};
}

RecordSlots SlotsOf(LogRecord& record) { return SlotsOf(record, record.shipTo.data()); }

int ReadRecord(TextReader& reader, const RecordSlots& slots, int& got) {
  for (got = 0; got < kRecordItems; ++got) {
    if (int code = reader.ReadItem(*slots[static_cast<size_t>(got)])) return code;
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

bool IsTornRecord(std::string_view lastLine) {
  const LineItems items = ItemsOfLine(lastLine);
  const auto whole = static_cast<size_t>(kRecordItems);
  return lastLine.front() == '"' &&
         (items.count < whole || (items.count == whole && items.unclosed));
}

}  // namespace parvelt

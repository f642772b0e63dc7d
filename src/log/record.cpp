#include "log/record.h"

#include "platform/item_reader.h"

namespace parvelt {

bool IsTornRecord(std::string_view lastLine) {
  const LineItems items = ItemsOfLine(lastLine);
  const auto whole = static_cast<size_t>(kRecordItems);
  return lastLine.front() == '"' &&
         (items.count < whole || (items.count == whole && items.unclosed));
}

}  // namespace parvelt

// The count makes no step for the lines taken whole: a LinePasser reads the clock every 256
// records and makes a check point (BeginStep) when kBusyLookMs have passed, so F9, signals and the
// clock are still served during a long count; a line of any other shape is an ordinary SkipRecord
// step. B in the viewer so costs a seek and at most kStride - 1 lines while the log is unchanged;
// a changed log (another station appended, killed or archived it) is read from the start.
#include "log/record_index.h"

#include <algorithm>
#include <limits>

#include "base/errors.h"

namespace parvelt {

namespace {

// Passes over lines of the common shape, records that make no step of their own, with a check
// point when kBusyLookMs have passed since the last; the clock is read every kBatch records.
class LinePasser {
 public:
  explicit LinePasser(App& app) : app_(app), look_(app.clock, kBatch) {}
  long Pass(TextReader& reader, int fields, long max) {
    const long taken = reader.SkipLines(fields, std::min(max, kBatch));
    if (look_.Due(taken)) BeginStep(app_);
    return taken;
  }

 private:
  static constexpr long kBatch = 256;
  App& app_;
  BusyLook look_;
};

}  // namespace

long CountRecords(App& app, InputChannel& ch, int fields, RecordIndex* index) {
  if (index != nullptr) {
    index->starts.clear();
    index->stamp = ch.reader ? ch.reader->FileStamp() : TextReader::Stamp{};
  }
  LinePasser lines(app);
  long total = 0;
  for (;;) {
    long room = std::numeric_limits<long>::max();
    if (ch.reader && index != nullptr) {
      if (total % RecordIndex::kStride == 0 && !ch.reader->AtEnd())
        index->starts.push_back(ch.reader->Tell());
      room = RecordIndex::kStride - total % RecordIndex::kStride;
    }
    const long taken = ch.reader ? lines.Pass(*ch.reader, fields, room) : 0;
    total += taken;
    if (taken > 0) continue;
    if (!SkipRecord(app, ch, fields)) return total;
    ++total;
  }
}

void SkipToRecord(App& app, InputChannel& ch, int fields, long number, const RecordIndex& index) {
  long at = 1;  // the record the channel stands before
  if (ch.reader && number > 1 && !index.starts.empty() && ch.reader->FileStamp() == index.stamp) {
    const size_t nearest =
        std::min(static_cast<size_t>((number - 1) / RecordIndex::kStride), index.starts.size() - 1);
    if (nearest > 0 && ch.reader->Seek(index.starts[nearest]) == kOk)
      at = static_cast<long>(nearest) * RecordIndex::kStride + 1;
  }
  LinePasser lines(app);
  while (at < number) {
    const long taken = ch.reader ? lines.Pass(*ch.reader, fields, number - at) : 0;
    at += taken;
    if (taken > 0) continue;
    SkipItems(app, ch, fields);
    ++at;
  }
}

}  // namespace parvelt

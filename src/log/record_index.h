// The viewer's count of the log and its way back to a record: a counting pass notes where every
// kStride-th record starts, so that a later pass over the same log, unchanged, seeks to the nearest
// noted start instead of reading from the first record.
#pragma once

#include <cstdint>
#include <vector>

#include "files/text_reader.h"
#include "shell/app.h"
#include "shell/channels.h"

namespace parvelt {

// Where the records of a file start, every kStride-th, as a counting pass saw them, and the stamp
// of the file it counted.
struct RecordIndex {
  static constexpr long kStride = 1024;
  TextReader::Stamp stamp;
  std::vector<int64_t> starts;  // starts[k]: the offset of record k * kStride + 1
};

// Counts the records from the channel's position to the end, as SkipRecord steps until it gives
// false would: a record that is not the common shape is such a step, with its failures; the
// lines of the common shape in between are passed over whole, with a check point every few
// milliseconds instead of one a record. index, when given, is filled for SkipToRecord.
long CountRecords(App& app, InputChannel& ch, int fields, RecordIndex* index);
// Passes over the records before record number (1-based) of a channel just opened, as SkipItems
// steps of fields items each would: from the nearest start the index has when the file is the
// one it was made of, unchanged; else from the start.
void SkipToRecord(App& app, InputChannel& ch, int fields, long number, const RecordIndex& index);

}  // namespace parvelt

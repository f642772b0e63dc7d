// One record of the shipping log: one line a label run, nine quoted items in this order: the
// date ("mm-dd-yyyy") and time the labels were printed, the label count as typed, and the six
// Ship-To lines (company, address, city, province or state, postal or zip code, comment). Items
// are byte strings of code page 437; the writer turns a double quote into an apostrophe, since the
// format has no escape. A killed append can leave the last line short of its items: IsTornRecord
// is the rule the appender is given to cut such a line off before the next record.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "files/text_reader.h"
#include "shell/app.h"
#include "shell/channels.h"

namespace parvelt {

inline constexpr int kRecordItems = 9;
inline constexpr size_t kShipToItems = 6;

struct LogRecord {
  std::string date;
  std::string time;
  std::string labels;
  std::array<std::string, kShipToItems> shipTo;  // Ship-To lines 1 to 6
};

// Where each item of a record is read to, in the log's order: the record's date, time and label
// count, then six Ship-To lines from shipTo on (the record's own unless said otherwise).
using RecordSlots = std::array<std::string*, kRecordItems>;
RecordSlots SlotsOf(LogRecord& record, std::string* shipTo);
RecordSlots SlotsOf(LogRecord& record);

// Reads the items of one record into the slots, each stored as it is read; got says how many
// were read before a failure, whose code is returned (kReadPastEnd: the record is cut short).
[[nodiscard]] ErrorCode ReadRecord(TextReader& reader, const RecordSlots& slots, int& got);

// Reads the next record as one step of the program, a failure going to the trap once. The
// Ship-To lines are read into the program's own ShipToLines (slots 1 to 6) and copied to the
// record: the log screens always left the last record read there, so the Ship-To entry starts
// from it. Items the read does not reach keep their values.
void ReadLogRecord(App& app, InputChannel& log, LogRecord& record);

// The record as the log holds it, its line end included.
std::string RecordText(const LogRecord& record);

// Whether a last line without its line end is what a killed append left of a record: the start
// of a line this program writes (quoted items no longer than it writes them, joined by commas),
// with fewer items, or ending inside its quoted last item.
bool IsTornRecord(std::string_view lastLine);

}  // namespace parvelt

// One record of the shipping log: one line a label run, nine quoted items in this order: the
// date ("mm-dd-yyyy") and time the labels were printed, the label count as typed, and the six
// Ship-To lines (company, address, city, province or state, postal or zip code, comment). A killed
// append can leave the last line short of its items: IsTornRecord is the rule the appender is
// given to cut such a line off before the next record.
#pragma once

#include <string_view>

namespace parvelt {

inline constexpr int kRecordItems = 9;

// Whether a last line without its line end is what a killed append left of a record: it begins
// as records do and holds fewer items, or ends inside its quoted last item.
bool IsTornRecord(std::string_view lastLine);

}  // namespace parvelt

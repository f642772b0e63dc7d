// No double shipping: a row whose label count and six lines equal a record of the shipping log
// with today's date is a repeat of a label run already made. The log's records are compared as
// the log holds them (RecordText: a double quote kept as an apostrophe), each record standing for
// one row: a file that holds the same address twice, once logged, has one repeat.
//
// Only today's records are kept, as a 64-bit hash of the record after its date and time with
// the time it was logged, so the log may be of any size; the log is read in blocks, without its
// lock (a record being appended meanwhile is simply not seen yet).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "shell/app.h"

namespace parvelt {

class LoggedToday {
 public:
  // Reads today's records ("mm-dd-yyyy") of the folder's log; no log is none logged. False, with
  // the reason, when the log is there but cannot be read.
  bool Read(const std::string& dataDir, const std::string& today, std::string& why);
  // Whether a record of this row is logged today and not yet matched to an earlier row; time
  // then says when it was logged.
  bool Take(const std::string& labels, const Lines& shipTo, std::string& time);
  size_t Size() const { return entries_.size(); }

 private:
  void Note(std::string_view line, const std::string& datePrefix);
  struct Entry {
    std::string time;
    uint32_t count = 0;
  };
  std::unordered_map<uint64_t, Entry> entries_;
};

}  // namespace parvelt

/*
 * Finds batch rows that equal a record logged today, by hashing the text that follows a record's
 * date and time. Read comes first: it cuts the log into lines, and Note enters today's in a table
 * of hash to count and time. Take then builds the same text from a row and uses up one count of
 * its entry.
 */
#include "batch/repeats.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "files/io.h"
#include "files/names.h"
#include "log/logfile.h"
#include "log/record.h"

namespace parvelt {

namespace {

// The record's text after its date and time items, without its line end.
std::string RowTail(const std::string& labels, const Lines& shipTo) {
  LogRecord record;
  record.labels = labels;
  for (size_t i = 0; i < kShipToItems; ++i) record.shipTo[i] = shipTo[i + 1];
  std::string text = RecordText(record);  // "","",... with the date and time empty
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The empty date and time items with their commas are six characters; without them the text
  // starts at the quote Note's substr starts at, so both hash alike.
  return text.substr(6);
}

uint64_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

// A line "date","time",... of today's date is noted by the rest after its time.
void LoggedToday::Note(std::string_view line, const std::string& datePrefix) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.compare(0, datePrefix.size(), datePrefix) != 0) return;
  const size_t timeEnd = line.find("\",", datePrefix.size());
  if (timeEnd == std::string_view::npos) return;
  Entry& entry = entries_[Hash(line.substr(timeEnd + 2))];
  // An equal later record only raises the count, so every match reports the earliest time read.
  if (entry.count++ == 0)
    entry.time = std::string(line.substr(datePrefix.size(), timeEnd - datePrefix.size()));
}

bool LoggedToday::Read(const std::string& dataDir, const std::string& today, std::string& why) {
  const std::string name = FindName(dataDir, kLogName);
  if (name.empty()) return true;
  const int fd = open(DataPath(dataDir, name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    // A log that vanished since FindName counts as no log.
    return errno == ENOENT;
  }
  const std::string datePrefix = "\"" + today + "\",\"";
  std::string pending;
  char block[65536];
  ssize_t n = 0;
  while ((n = Restarted([&] { return read(fd, block, sizeof block); })) > 0) {
    pending.append(block, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end = pending.find('\n'); end != std::string::npos;
         end = pending.find('\n', start)) {
      Note(std::string_view(pending).substr(start, end - start), datePrefix);
      start = end + 1;
    }
    // What is left is a line cut by the block's end; the next block completes it.
    pending.erase(0, start);
  }
  if (n < 0) why = std::strerror(errno);
  close(fd);
  // A last line without a line end counts too.
  if (n == 0 && !pending.empty()) Note(pending, datePrefix);
  return n == 0;
}

bool LoggedToday::Take(const std::string& labels, const Lines& shipTo, std::string& time) {
  if (entries_.empty()) return false;
  const auto it = entries_.find(Hash(RowTail(labels, shipTo)));
  // A used-up entry stays in the table with count 0.
  if (it == entries_.end() || it->second.count == 0) return false;
  --it->second.count;
  time = it->second.time;
  return true;
}

}  // namespace parvelt

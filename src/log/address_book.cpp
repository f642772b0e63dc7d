// The archives are named by the day they were made, with a two-digit year: 80 to 99 are taken
// as 1980 to 1999 and 00 to 79 as 2000 to 2079, the range of the dates such a desk has kept. The
// log's lines of the common shape are taken whole (TextReader::TakeLine), and their six Ship-To
// items, which stand one after the other in the reader's buffer joined by `","`, are noted as
// they stand; any other record is read item by item and joined the same way.
#include "log/address_book.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "files/text_reader.h"
#include "log/logfile.h"
#include "log/record.h"

namespace parvelt {

namespace {

bool IsArchiveName(const std::string& lower) {
  static constexpr std::string_view kShape = "00-00-00.shp";
  if (lower.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(lower[i])) != 0;
    if (kShape[i] == '0' ? !digit : lower[i] != kShape[i]) return false;
  }
  return true;
}

// yyyymmdd of an archive's name, for the order of the days.
int DayOf(const std::string& name) {
  const int yy = std::stoi(name.substr(6, 2));
  const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
  return year * 10000 + std::stoi(name.substr(0, 2)) * 100 + std::stoi(name.substr(3, 2));
}

// The archives of the folder in lower case (the name rule finds any spelling), oldest first.
std::vector<std::string> Archives(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    std::string lower = it->path().filename().string();
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (IsArchiveName(lower)) names.push_back(lower);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return DayOf(a) != DayOf(b) ? DayOf(a) < DayOf(b) : a < b;
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string Joined(const std::array<std::string, kShipToItems>& lines) {
  std::string joined = lines[0];
  for (size_t k = 1; k < lines.size(); ++k) joined.append(kItemJoin).append(lines[k]);
  return joined;
}

// Notes every record of one file; false when it cannot be opened.
bool NoteFile(App& app, const std::string& name, AddressList& list, BusyLook& look) {
  std::unique_ptr<TextReader> reader;
  if (TextReader::Open(app.dataDir, name, reader) != kOk) return false;
  std::array<std::string_view, kRecordItems> items;
  LogRecord record;
  for (;;) {
    if (reader->TakeLine(kRecordItems, items.data())) {
      const char* first = items[3].data();
      list.Note({first, static_cast<size_t>(items[8].data() + items[8].size() - first)});
    } else {
      int got = 0;
      if (reader->AtEnd() || ReadRecord(*reader, SlotsOf(record), got) != kOk) break;
      list.Note(Joined(record.shipTo));
    }
    if (look.Due()) BeginStep(app);
  }
  return true;
}

}  // namespace

bool LoadLogAddresses(App& app, AddressList& list) {
  BusyLook look(app.clock, 256);
  bool any = false;
  for (const std::string& name : Archives(app.dataDir))
    any = NoteFile(app, name, list, look) || any;
  return NoteFile(app, kLogName, list, look) || any;
}

}  // namespace parvelt

// Fuzz targets: each entry takes arbitrary bytes as the contents of one of the program's files
// (and, for the screens, a few keys), runs the real code over them and checks what must hold for
// any input. A failed check aborts, so libFuzzer keeps the input; the corpus test installs its own
// handler instead. fuzz/main.cpp turns one entry into a libFuzzer executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parvelt::fuzz {

int FuzzItemReader(const uint8_t* data, size_t size);
int FuzzItemSkipper(const uint8_t* data, size_t size);
int FuzzFromAddress(const uint8_t* data, size_t size);
int FuzzLogViewer(const uint8_t* data, size_t size);
int FuzzLogPrintout(const uint8_t* data, size_t size);
int FuzzLogCsv(const uint8_t* data, size_t size);
int FuzzKeyDecoder(const uint8_t* data, size_t size);
int FuzzLabelFile(const uint8_t* data, size_t size);

struct Target {
  const char* name;  // also the folder of its seeds under fuzz/corpus/
  int (*entry)(const uint8_t*, size_t);
};
inline constexpr Target kTargets[] = {
    {"item_reader", FuzzItemReader},   {"item_skipper", FuzzItemSkipper},
    {"from_address", FuzzFromAddress}, {"log_viewer", FuzzLogViewer},
    {"log_printout", FuzzLogPrintout}, {"log_csv", FuzzLogCsv},
    {"key_decoder", FuzzKeyDecoder},   {"label_file", FuzzLabelFile},
};

using FailureHandler = void (*)(const char* what);
void SetFailureHandler(FailureHandler handler);
// Reports a broken property (and aborts unless a handler is set).
void Require(bool ok, const char* what);

// The reading rule of the program's files, written plainly over the whole text in memory, to
// check the buffered reader against: items separated by commas or line ends, a quoted item
// running to the next double quote, blanks before an item skipped, Ctrl-Z ending the text.
class ReferenceReader {
 public:
  static constexpr size_t kMaxItem = 64 * 1024;
  explicit ReferenceReader(std::string_view data);
  bool AtEnd() const { return pos_ >= text_.size(); }
  // False past the end (the program's code 62).
  bool ReadItem(std::string& out);

 private:
  bool IsStop(size_t at) const;
  std::string_view text_;
  size_t pos_ = 0;
};

// A record of the log: its items, and whether all of a record's items were there.
struct ReferenceRecord {
  std::vector<std::string> fields;
  bool whole = false;
};
// The records the program's readers see: while not at the end, read a record's items (stopping at
// the first that is missing).
std::vector<ReferenceRecord> ReferenceRecords(std::string_view data);

// A folder for this process's scratch files, removed at exit.
const std::string& ScratchDir();
void WriteScratch(const std::string& name, std::string_view bytes);

}  // namespace parvelt::fuzz

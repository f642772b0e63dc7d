// The buffered item reader of from.shp and ship.shp against the plain reference reading of the
// same bytes: the same items, the same end, and every call moves on (no endless loop); passing
// over items (1 to a record's items at a time, as the viewer does) stops where reading them
// would, and so does taking the lines of the common shape whole. A first byte of 0xF0 to 0xFF puts
// a long item in front, so that the block boundary of the reader (64 KiB) falls within the first 16
// fuzzed bytes; any other first byte is dropped.
#include <array>
#include <memory>
#include <string_view>

#include "base/errors.h"
#include "files/text_reader.h"
#include "fuzz.h"
#include "log/record.h"

namespace parvelt::fuzz {

namespace {

constexpr size_t kBlock = 64 * 1024;

std::string Padded(const uint8_t* data, size_t size) {
  std::string text;
  if (size > 0 && data[0] >= 0xF0) {
    const size_t pad = kBlock - (data[0] & 0x0F);
    text = "\"" + std::string(pad - 3, 'p') + "\",";
  }
  if (size > 0) text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  return text;
}

}  // namespace

int FuzzItemReader(const uint8_t* data, size_t size) {
  const std::string text = Padded(data, size);
  WriteScratch("items.shp", text);
  std::unique_ptr<TextReader> reader;
  Require(TextReader::Open(ScratchDir(), "ITEMS.SHP", reader) == kOk, "the file opens");
  if (!reader) return 0;
  ReferenceReader reference(text);
  std::string item, expected;
  // Every item the reader returns takes at least one byte of the text.
  for (size_t calls = 0; calls <= text.size() + 1; ++calls) {
    Require(reader->AtEnd() == reference.AtEnd(), "both at the end, or neither");
    const bool more = reference.ReadItem(expected);
    const int code = reader->ReadItem(item);
    Require(code == (more ? kOk : kReadPastEnd), "an item exactly when the reference has one");
    if (!more) {
      Require(reader->ReadItem(item) == kReadPastEnd && reader->AtEnd(), "the end stays the end");
      return 0;
    }
    Require(item == expected, "the same item as the reference");
  }
  Require(false, "the reader keeps returning items without moving on");
  return 0;
}

namespace {

void SkipLikeReading(const std::string& text) {
  std::unique_ptr<TextReader> reader;
  Require(TextReader::Open(ScratchDir(), "items.shp", reader) == kOk, "the file opens again");
  if (!reader) return;
  ReferenceReader reference(text);
  std::string expected;
  for (int count = 1;; count = count % kRecordItems + 1) {
    Require(reader->AtEnd() == reference.AtEnd(), "skipping: both at the end, or neither");
    int present = 0;
    while (present < count && reference.ReadItem(expected)) ++present;
    const int code = reader->SkipItems(count);
    Require(code == (present == count ? kOk : kReadPastEnd),
            "skipping fails exactly when an item is missing");
    if (present < count) {
      Require(reader->AtEnd(), "a failed skip leaves the reader at the end");
      return;
    }
  }
}

// Taking lines whole where they are the common shape, and reading items where not, gives the
// reference's items in turn; a line taken is never one the reference reads otherwise.
void LinesLikeReading(const std::string& text, int items) {
  std::unique_ptr<TextReader> reader;
  Require(TextReader::Open(ScratchDir(), "items.shp", reader) == kOk, "the file opens again");
  if (!reader) return;
  ReferenceReader reference(text);
  std::string expected, item;
  std::array<std::string_view, kRecordItems> line;
  for (size_t calls = 0; calls <= text.size() + 1; ++calls) {
    Require(reader->AtEnd() == reference.AtEnd(), "lines: both at the end, or neither");
    if (reader->TakeLine(items, line.data())) {
      for (int i = 0; i < items; ++i) {
        Require(reference.ReadItem(expected), "a line taken holds items the reference has");
        Require(line[static_cast<size_t>(i)] == expected, "a line taken: the reference's items");
      }
      continue;
    }
    const bool more = reference.ReadItem(expected);
    Require(reader->ReadItem(item) == (more ? kOk : kReadPastEnd), "lines: an item when due");
    if (!more) return;
    Require(item == expected, "lines: the same item as the reference");
  }
  Require(false, "the reader keeps taking lines without moving on");
}

}  // namespace

int FuzzItemSkipper(const uint8_t* data, size_t size) {
  const std::string text = Padded(data, size);
  WriteScratch("items.shp", text);
  SkipLikeReading(text);
  for (int items : {1, 3, kRecordItems}) LinesLikeReading(text, items);
  return 0;
}

}  // namespace parvelt::fuzz

/*
 * Gives the fuzz targets a check that reports or aborts, a plain reader that cuts input into
 * records of kRecordItems items, and a scratch directory. ReferenceRecords drives ReadItem until
 * the input ends. WriteScratch gets its folder from ScratchDir, which makes it on first use and
 * registers its removal at exit. The failure handler and the folder's name are process-wide and
 * used without a lock.
 */
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz.h"
#include "log/record.h"

namespace parvelt::fuzz {

namespace {

FailureHandler gHandler = nullptr;
std::string* gScratch = nullptr;

void RemoveScratch() {
  std::error_code ec;
  std::filesystem::remove_all(*gScratch, ec);
}

}  // namespace

void SetFailureHandler(FailureHandler handler) { gHandler = handler; }

void Require(bool ok, const char* what) {
  if (ok) return;
  // A handler that returns lets the caller run on after the failed check.
  if (gHandler != nullptr) return gHandler(what);
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

ReferenceReader::ReferenceReader(std::string_view data)
    : text_(data.substr(0, data.find('\x1A'))) {}

bool ReferenceReader::IsStop(size_t at) const {
  return at >= text_.size() || text_[at] == ',' || text_[at] == '\r' || text_[at] == '\n';
}

// A comma, CR, LF or CR LF ends one item, so an empty line yields an empty item. Text between a
// closing quote and the next separator is dropped: "ab"x,c gives ab, then c.
bool ReferenceReader::ReadItem(std::string& out) {
  while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  if (AtEnd()) return false;
  size_t begin = pos_;
  size_t end;
  if (text_[pos_] == '"') {
    begin = ++pos_;
    end = text_.find('"', begin);
    // An unclosed quote takes everything left, commas and line ends included.
    if (end == std::string_view::npos) end = text_.size();
    pos_ = end < text_.size() ? end + 1 : end;
    while (!IsStop(pos_)) ++pos_;
  } else {
    while (!IsStop(pos_)) ++pos_;
    end = pos_;
  }
  if (pos_ < text_.size() && text_[pos_] == '\r') {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  } else if (pos_ < text_.size()) {
    ++pos_;  // a comma or a line feed
  }
  out = std::string(text_.substr(begin, std::min(end - begin, kMaxItem)));
  return true;
}

std::vector<ReferenceRecord> ReferenceRecords(std::string_view data) {
  ReferenceReader reader(data);
  std::vector<ReferenceRecord> records;
  while (!reader.AtEnd()) {
    ReferenceRecord record;
    std::string item;
    const auto whole = static_cast<size_t>(kRecordItems);
    while (record.fields.size() < whole && reader.ReadItem(item)) record.fields.push_back(item);
    record.whole = record.fields.size() == whole;
    records.push_back(std::move(record));
  }
  return records;
}

const std::string& ScratchDir() {
  if (gScratch == nullptr) {
    std::string pattern = (std::filesystem::temp_directory_path() / "parvelt-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    // Never freed, so the name still exists when RemoveScratch runs at exit.
    gScratch = new std::string(pattern);
    std::atexit(RemoveScratch);
  }
  return *gScratch;
}

void WriteScratch(const std::string& name, std::string_view bytes) {
  std::ofstream out(ScratchDir() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace parvelt::fuzz

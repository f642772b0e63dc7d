// The CSV export reads the log with the program's own item reader: lines of the common shape
// straight from the reader's buffer (a checked run of them at a time where the processor's wide
// instructions serve), any other record as a LogRecord. The CSV goes
// into one output buffer written a megabyte at a time, so memory stays one read buffer and one
// output buffer whatever the size of the log. A log cut short in its last record (a crash while
// writing it, or a hand-edit) still gives every whole record before it.
//
// A line of the common shape (TextReader::TakeLineBytes; kLineSlack bytes after it are readable)
// is already its CSV but for its quotes: a quoted item of the log holds no double quote, and a
// printable one no line break. A printable line is copied into the output buffer without the
// quotes of items that hold no comma, and its date is rewritten in ISO order in place. With
// AVX-512 VBMI2 the lines are taken a checked run at a time (TextReader::TakeLines, up to 32,
// with where they stand in the block's bit maps): the quotes and the commas inside them come from
// the maps, the bytes outside " " to "~" are counted with two compares a 64-byte word (a run whose
// only such bytes are its lines' CR LF is printable), those words are copied with one byte
// compress each, and each line's date is then put in order where its CSV begins; a run with any
// other byte goes through the same conversion a line at a time, a line holding such a byte field
// by field. Else (AppendLine) one pass over the line's own words marks its quotes, the commas
// inside them and any other byte, and 16-byte copies do the rest. Any other line goes field by
// field through the code page conversion, so every rule and error stays where it was. To a
// descriptor (--log-csv) the output is written behind on a thread (files/write_behind.h); the
// stream overload (the tests, the batch's round trip) gathers into the same kind of buffer and
// writes it on the caller's thread, and the tests export every log both ways.
#include "log/csvexport.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "base/cp437.h"
#include "base/errors.h"
#include "files/block_scan.h"
#include "files/io.h"
#include "files/text_reader.h"
#include "files/write_behind.h"
#include "log/logfile.h"
#include "log/record.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace parvelt {

namespace {

constexpr std::string_view kHeader =
    "date,time,labels,company,address,city,province_state_country,postal_zip,comment\r\n";

struct Reason {
  int code;
  std::string_view text;
};

constexpr std::array<Reason, 8> kReasons{{
    {kFileNotFound, "no such file"},
    {kPermissionDenied, "permission denied"},
    {kPathAccessError, "not a readable file"},
    {kPathNotFound, "path not found"},
    {kBadFileName, "invalid file name"},
    {kTooManyFiles, "too many open files"},
    {kDeviceIoError, "input/output error"},
    {kDeviceUnavailable, "not a regular file"},
}};

std::string ReasonText(int code) {
  for (const Reason& reason : kReasons) {
    if (reason.code == code) return std::string(reason.text);
  }
  return "error " + std::to_string(code);
}

bool IsDigits(std::string_view text) {
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

bool NeedsQuotes(std::string_view text) {
  for (char ch : text) {
    if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n') return true;
  }
  return false;
}

void AppendCsvField(std::string& out, std::string_view text) {
  if (!NeedsQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

// The CSV as it is made, written a block at a time: to a stream, or to a file descriptor on a
// thread of its own (files/write_behind.h) so the writing runs beside the making.
class CsvOut {
 public:
  explicit CsvOut(std::ostream& out) : out_(&out), data_(kBlock + 2 * kMaxItem) {}
  explicit CsvOut(int fd) : behind_(std::make_unique<WriteBehind>(fd, kBlock)) {}
  // Room for size more bytes; Commit says where the writing ended.
  char* Room(size_t size) {
    if (behind_) return behind_->Room(size);
    if (used_ + size > data_.size()) {
      Flush();
      if (size > data_.size()) data_.resize(size);
    }
    return data_.data() + used_;
  }
  void Commit(const char* end) {
    if (behind_) return behind_->Commit(end);
    used_ = static_cast<size_t>(end - data_.data());
    if (used_ >= kBlock) Flush();
  }
  void Append(std::string_view bytes) {
    char* at = Room(bytes.size());
    std::memcpy(at, bytes.data(), bytes.size());
    Commit(at + bytes.size());
  }
  // Everything made so far is written (or has failed to be) when this returns.
  void Flush() {
    if (behind_) {
      behind_->Finish();
      return;
    }
    out_->write(data_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }
  // False once writing has been seen to fail; the stream's state, or the thread's at its last
  // block.
  bool Good() const { return behind_ ? behind_->Good() : static_cast<bool>(*out_); }

 private:
  static constexpr size_t kBlock = size_t{1} << 20;
  std::ostream* out_ = nullptr;
  std::unique_ptr<WriteBehind> behind_;
  std::vector<char> data_;
  size_t used_ = 0;
};

using RecordItems = std::array<std::string_view, kRecordItems>;

// One record's line of CSV, field by field through the code page conversion; text is a buffer
// kept from record to record.
void AppendRecord(std::string& line, std::string& text, const RecordItems& items) {
  line.clear();
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) line += ',';
    text.clear();
    AppendCp437AsUtf8(text, i == 0 ? std::string_view(IsoDate(items[0])) : items[i],
                      Cp437Controls::kAsGlyphs);
    AppendCsvField(line, text);
  }
  line += "\r\n";
}

// The items of a line of the common shape: between its quotes, taken in pairs (a quoted item holds
// no double quote).
RecordItems ItemsOf(std::string_view line) {
  RecordItems items;
  const char* at = line.data();
  for (std::string_view& item : items) {
    const char* open = static_cast<const char*>(std::memchr(at, '"', line.end() - at));
    const char* close = static_cast<const char*>(std::memchr(open + 1, '"', line.end() - open - 1));
    item = std::string_view(open + 1, static_cast<size_t>(close - open - 1));
    at = close + 1;
  }
  return items;
}

// The longest line whose bytes are marked; a longer one (no typed run makes one) goes field by
// field.
constexpr size_t kLookBytes = 256;
using LineBits = std::array<uint64_t, kLookBytes / 64>;

// A line's bytes, one bit a byte for its first kLookBytes: its double quotes, the commas inside
// its items, and whether every byte before its CR LF is printable ASCII.
struct LineMarks {
  LineBits quote{};
  LineBits commaInside{};
  bool ascii = true;
};

// The bits of the bytes before a line's CR LF (items of them) in word w.
inline uint64_t DataBits(size_t items, size_t w) {
  if (items >= 64 * (w + 1)) return ~uint64_t{0};
  return items > 64 * w ? (uint64_t{1} << (items - 64 * w)) - 1 : 0;
}

// The commas inside quotes from the line's quote and comma bits, the quotes cut to the data.
void MarkInside(LineMarks& marks, const LineBits& comma, size_t items) {
  uint64_t carry = 0;
  for (size_t w = 0; w < marks.quote.size(); ++w) {
    const uint64_t data = DataBits(items, w);
    marks.quote[w] &= data;
    const uint64_t inside = PrefixXor(marks.quote[w]) ^ carry;
    carry = static_cast<uint64_t>(-static_cast<int64_t>(inside >> 63));
    marks.commaInside[w] = comma[w] & inside & data;
  }
}

LineMarks MarkLine(const char* p, size_t size) {
  LineMarks marks;
  LineBits comma{}, bad{};
  const size_t items = size - 2;  // the CR LF is not looked at
#if defined(__x86_64__)
  const __m128i below = _mm_set1_epi8(0x20);  // signed: the bytes from 0x80 up are below it too
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i quoteByte = _mm_set1_epi8('"');
  const __m128i commaByte = _mm_set1_epi8(',');
  // Whole chunks of 16, reading into the slack after the line; the bits past it are cut below.
  for (size_t at = 0; at < items; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const auto bits = [&](__m128i found) {
      return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << (at % 64);
    };
    marks.quote[at / 64] |= bits(_mm_cmpeq_epi8(bytes, quoteByte));
    comma[at / 64] |= bits(_mm_cmpeq_epi8(bytes, commaByte));
    bad[at / 64] |= bits(_mm_or_si128(_mm_cmplt_epi8(bytes, below), _mm_cmpeq_epi8(bytes, del)));
  }
#else
  for (size_t at = 0; at < items; ++at) {
    const auto code = static_cast<unsigned char>(p[at]);
    const uint64_t bit = uint64_t{1} << (at % 64);
    if (code == '"') marks.quote[at / 64] |= bit;
    if (code == ',') comma[at / 64] |= bit;
    if (code < 0x20 || code > 0x7E) bad[at / 64] |= bit;
  }
#endif
  uint64_t anyBad = 0;
  for (size_t w = 0; w < bad.size(); ++w) anyBad |= bad[w] & DataBits(items, w);
  marks.ascii = anyBad == 0;
  MarkInside(marks, comma, items);
  return marks;
}

// The set bit of bits nearest before, and nearest after, bit at (there is one each way).
size_t BitBefore(const LineBits& bits, size_t at) {
  size_t w = at / 64;
  uint64_t word = bits[w] & ((uint64_t{1} << (at % 64)) - 1);
  while (word == 0) word = bits[--w];
  return w * 64 + 63 - static_cast<size_t>(__builtin_clzll(word));
}
size_t BitAfter(const LineBits& bits, size_t at) {
  size_t w = at / 64;
  uint64_t word = at % 64 == 63 ? 0 : bits[w] & (~uint64_t{1} << (at % 64));
  while (word == 0) word = bits[++w];
  return w * 64 + static_cast<size_t>(__builtin_ctzll(word));
}

// The quotes the CSV drops: all but those of the items that hold a comma.
LineBits DroppedQuotes(const LineMarks& marks) {
  LineBits dropped = marks.quote;
  for (size_t w = 0; w < marks.commaInside.size(); ++w) {
    for (uint64_t commas = marks.commaInside[w]; commas != 0; commas &= commas - 1) {
      const size_t comma = w * 64 + static_cast<size_t>(__builtin_ctzll(commas));
      const size_t open = BitBefore(marks.quote, comma);
      const size_t close = BitAfter(marks.quote, comma);
      dropped[open / 64] &= ~(uint64_t{1} << (open % 64));
      dropped[close / 64] &= ~(uint64_t{1} << (close % 64));
    }
  }
  return dropped;
}

// Copies size bytes in whole chunks of 16: the source has that much readable past its end, and
// the destination room; what is written past size is overwritten by the next copy or left unused.
inline char* CopyChunks(char* to, const char* from, size_t size) {
  for (size_t at = 0; at < size; at += 16) std::memcpy(to + at, from + at, 16);
  return to + size;
}

// The line's bytes but the dropped ones, to `to`; where they end.
char* Compact(char* to, const char* p, size_t size, const LineBits& dropped) {
  size_t from = 0;
  for (size_t w = 0; w < dropped.size(); ++w) {
    for (uint64_t quotes = dropped[w]; quotes != 0; quotes &= quotes - 1) {
      const size_t quote = w * 64 + static_cast<size_t>(__builtin_ctzll(quotes));
      to = CopyChunks(to, p + from, quote - from);
      from = quote + 1;
    }
  }
  return CopyChunks(to, p + from, size - from);
}

bool IsUsDate(const char* p) {
  return p[2] == '-' && p[5] == '-' && IsDigits(std::string_view(p, 2)) &&
         IsDigits(std::string_view(p + 3, 2)) && IsDigits(std::string_view(p + 6, 4));
}

// A line is at least nine empty items long, so its first twelve bytes are there: the date of the
// usual form in its first item, written at out as the line's CSV begins, in ISO order.
void FixDate(char* out, const char* p) {
  if (p[11] == '"' && p[12] == ',' && IsUsDate(p + 1)) {
    std::memcpy(out, p + 7, 4);
    out[4] = '-';
    std::memcpy(out + 5, p + 1, 2);
    out[7] = '-';
    std::memcpy(out + 8, p + 4, 2);
  }
}

#if defined(__x86_64__)

// With AVX-512 where the processor has its byte compress (VBMI2), a line is worked on by the
// reader's bit maps of its block, in the block's own 64-byte words: one compare a word for the
// printable check, and one compress a word for the copy.
#define PARVELT_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt")))

// The bits of word w for the bytes from `from` up to (not including) `to`.
inline uint64_t Span(size_t from, size_t to, size_t w) {
  const size_t base = 64 * w;
  const uint64_t below = to >= base + 64 ? ~uint64_t{0}
                         : to > base     ? (uint64_t{1} << (to - base)) - 1
                                         : 0;
  const uint64_t above = from <= base       ? ~uint64_t{0}
                         : from < base + 64 ? ~uint64_t{0} << (from - base)
                                            : 0;
  return below & above;
}

// The set bit of map nearest before, and nearest after, bit at (there is one each way).
size_t MapBitBefore(const uint64_t* map, size_t at) {
  size_t w = at / 64;
  uint64_t word = map[w] & ((uint64_t{1} << (at % 64)) - 1);
  while (word == 0) word = map[--w];
  return w * 64 + 63 - static_cast<size_t>(__builtin_clzll(word));
}
size_t MapBitAfter(const uint64_t* map, size_t at) {
  size_t w = at / 64;
  uint64_t word = at % 64 == 63 ? 0 : map[w] & (~uint64_t{1} << (at % 64));
  while (word == 0) word = map[++w];
  return w * 64 + static_cast<size_t>(__builtin_ctzll(word));
}

// A run of lines taken at once, each as AppendLine makes it, when every byte of the run but the
// lines' CR LF is printable ASCII (as many bytes outside " " to "~" as two a line): the run is
// copied in one pass over its words, without the quotes of the items that hold no comma, and each
// line's date is then put in ISO order where its CSV begins. Else false, and nothing is written.
PARVELT_WIDE bool ConvertRun(CsvOut& out, const TextReader::LineRun& run, size_t lines,
                             std::vector<uint64_t>& work) {
  const TextReader::LineMaps& maps = run.maps;
  const char* const block = maps.block;
  const size_t start = maps.start;
  const size_t end = run.ends[lines - 1];
  const size_t first = start / 64;
  const size_t words = (end - 1) / 64 + 1 - first;
  const __m512i below = _mm512_set1_epi8(0x20);
  const __m512i above = _mm512_set1_epi8(0x7E);
  // The run's words' kept bytes, then where each word's copy begins in the output.
  work.resize(2 * words);
  uint64_t* const keep = work.data();
  uint64_t* const outAt = keep + words;
  uint64_t odd = 0;
  for (size_t k = 0; k < words; ++k) {
    const size_t w = first + k;
    const __m512i bytes = _mm512_loadu_si512(block + 64 * w);
    const uint64_t in = Span(start, end, w);
    odd += static_cast<uint64_t>(__builtin_popcountll(
        (_mm512_cmplt_epu8_mask(bytes, below) | _mm512_cmpgt_epu8_mask(bytes, above)) & in));
    keep[k] = in & ~maps.quote[w];
  }
  if (odd != 2 * lines) return false;
  // The quotes of an item holding a comma stay.
  for (size_t k = 0; k < words; ++k) {
    const size_t w = first + k;
    uint64_t commas = maps.comma[w] & (maps.inside[w] ^ maps.flip) & Span(start, end, w);
    for (; commas != 0; commas &= commas - 1) {
      const size_t comma = 64 * w + static_cast<size_t>(__builtin_ctzll(commas));
      const size_t open = MapBitBefore(maps.quote, comma);
      const size_t close = MapBitAfter(maps.quote, comma);
      keep[open / 64 - first] |= uint64_t{1} << (open % 64);
      keep[close / 64 - first] |= uint64_t{1} << (close % 64);
    }
  }
  char* const begin = out.Room(end - start + 64);
  char* to = begin;
  for (size_t k = 0; k < words; ++k) {
    outAt[k] = static_cast<uint64_t>(to - begin);
    _mm512_storeu_si512(
        to, _mm512_maskz_compress_epi8(keep[k], _mm512_loadu_si512(block + 64 * (first + k))));
    to += __builtin_popcountll(keep[k]);
  }
  for (size_t i = 0, from = start; i < lines; from = run.ends[i++]) {
    const size_t k = from / 64 - first;
    const uint64_t before = keep[k] & ((uint64_t{1} << (from % 64)) - 1);
    FixDate(begin + outAt[k] + static_cast<size_t>(__builtin_popcountll(before)), block + from);
  }
  out.Commit(to);
  return true;
}

// The run converted at once where it can be; else a line at a time, a line holding a byte outside
// the printable range item by item.
PARVELT_WIDE void AppendRunWide(CsvOut& out, std::string& text, std::string& scratch,
                                const TextReader::LineRun& run, size_t lines,
                                std::vector<uint64_t>& work) {
  if (ConvertRun(out, run, lines, work)) return;
  for (size_t i = 0, from = run.maps.start; i < lines; from = run.ends[i++]) {
    TextReader::LineRun line = run;
    line.maps.start = from;
    line.ends = run.ends + i;
    if (!ConvertRun(out, line, 1, work)) {
      AppendRecord(scratch, text,
                   ItemsOf(std::string_view(run.maps.block + from, run.ends[i] - from)));
      out.Append(scratch);
    }
  }
}

#undef PARVELT_WIDE

bool UseWide() {
  static const bool wide = __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vbmi2");
  return wide && !PortableOnly();
}

#endif

// A line of the common shape as its CSV. The line is the CSV already but for its quotes: a
// quoted item of the log holds no double quote, and a printable ASCII item no line break, so only
// an item holding a comma keeps its quotes; the rest are dropped, and a date of the usual form is
// then put in ISO order where it stands. A line with other bytes, or longer than kLookBytes, goes
// item by item.
void AppendLine(CsvOut& out, std::string& text, std::string& scratch, std::string_view line) {
  const char* p = line.data();
  const size_t size = line.size();
  const auto byFields = [&] {
    AppendRecord(scratch, text, ItemsOf(line));
    out.Append(scratch);
  };
  if (size > kLookBytes) return byFields();
  const LineMarks marks = MarkLine(p, size);
  if (!marks.ascii) return byFields();
  const LineBits dropped = DroppedQuotes(marks);
  char* start = out.Room(size + 64);
  char* end = Compact(start, p, size, dropped);
  FixDate(start, p);
  out.Commit(end);
}

}  // namespace

std::string CsvField(std::string_view text) {
  std::string out;
  AppendCsvField(out, text);
  return out;
}

std::string IsoDate(std::string_view date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-' || !IsDigits(date.substr(0, 2)) ||
      !IsDigits(date.substr(3, 2)) || !IsDigits(date.substr(6, 4))) {
    return std::string(date);
  }
  return std::string(date.substr(6, 4)) + '-' + std::string(date.substr(0, 2)) + '-' +
         std::string(date.substr(3, 2));
}

namespace {

// One export of a log as CSV: the log's reader, the CSV as it is made, and the one-line message
// on err that ends an export early; out, when the CSV goes to a stream, is flushed before it.
class LogExport {
 public:
  LogExport(std::string_view path, CsvOut& csv, std::ostream* out, std::ostream& err)
      : path_(path.empty() ? std::string_view(kLogName) : path),
        csv_(csv),
        out_(out),
        err_(err),
        slots_(SlotsOf(record_)) {}
  // The exit status: 0, or 1 after the message.
  int Run() {
    std::unique_ptr<TextReader> reader;
    const PathParts parts = SplitPath(path_);
    if (const int code = TextReader::Open(parts.dir, parts.name, reader)) {
      err_ << "parvelt: " << path_ << ": " << ReasonText(code) << '\n';
      return 1;
    }
    csv_.Append(kHeader);
    const bool wide = UseWideLines();
    for (long number = 1; !reader->AtEnd() && csv_.Good(); ++number) {
      if (const size_t lines = AppendCommonLines(*reader, wide); lines > 0) {
        number += static_cast<long>(lines) - 1;
      } else if (!AppendReadRecord(*reader, number)) {
        return 1;
      }
    }
    return Finish(*reader);
  }

 private:
  static bool UseWideLines() {
#if defined(__x86_64__)
    return UseWide();
#else
    return false;
#endif
  }

  // Lines of the common shape straight from the reader's buffer: a checked run of them where the
  // processor's wide instructions serve, else one. How many records went; 0 when the next one is
  // of another shape.
  size_t AppendCommonLines(TextReader& reader, bool wide) {
#if defined(__x86_64__)
    if (wide) {
      const size_t lines = reader.TakeLines(kRecordItems, run_);
      if (lines > 0) AppendRunWide(csv_, text_, line_, run_, lines, work_);
      return lines;
    }
#endif
    const std::string_view whole = reader.TakeLineBytes(kRecordItems);
    if (whole.empty()) return 0;
    AppendLine(csv_, text_, line_, whole);
    return 1;
  }

  // A record of any other shape, as a LogRecord; false after the message of one that cannot be
  // read whole.
  bool AppendReadRecord(TextReader& reader, long number) {
    int got = 0;
    const int code = ReadRecord(reader, slots_, got);
    if (code != kOk) {
      Flush();
      err_ << "parvelt: " << path_ << ": record " << number;
      if (code == kReadPastEnd) {
        err_ << " is cut short after " << got << " of its " << kRecordItems
             << " fields; only the records before it were written\n";
      } else {
        err_ << ": " << ReasonText(code) << '\n';
      }
      return false;
    }
    if (reader.ItemCut()) {
      Flush();
      err_ << "parvelt: " << path_ << ": record " << number << " has a field longer than "
           << kMaxItem << " bytes; only the records before it were written\n";
      return false;
    }
    RecordItems items;
    for (size_t i = 0; i < items.size(); ++i) items[i] = *slots_[i];
    AppendRecord(line_, text_, items);
    csv_.Append(line_);
    return true;
  }

  // The end of a log read to its end, or of an export whose writing failed.
  int Finish(TextReader& reader) {
    const bool written = Flush();
    if (const int code = reader.TakeError()) {
      err_ << "parvelt: " << path_ << ": " << ReasonText(code)
           << " while reading; only the records before it were written\n";
      return 1;
    }
    if (!written) {
      err_ << "parvelt: cannot write the CSV to the output\n";
      return 1;
    }
    return 0;
  }

  // The CSV is gathered in one large buffer, written out a block at a time and before any message
  // on err, so that the message follows the records written.
  bool Flush() {
    csv_.Flush();
    if (out_ != nullptr) out_->flush();
    return csv_.Good();
  }

  std::string_view path_;
  CsvOut& csv_;
  std::ostream* out_;
  std::ostream& err_;
  LogRecord record_;
  const RecordSlots slots_;
  std::string line_, text_;  // kept from record to record
  TextReader::LineRun run_;
  std::vector<uint64_t> work_;
};

}  // namespace

int WriteLogCsv(std::string_view path, std::ostream& out, std::ostream& err) {
  CsvOut csv(out);
  return LogExport(path, csv, &out, err).Run();
}

int WriteLogCsv(std::string_view path, int fd, std::ostream& err) {
  CsvOut csv(fd);
  return LogExport(path, csv, nullptr, err).Run();
}

}  // namespace parvelt

// The buffer holds one block of the file (64 KiB, and 64 bytes more so the quote marking may read
// past the data), cut at a Ctrl-Z; pos_ is the next byte to take and len_ the end of the data. The
// reader reads the first few blocks after an open or a seek itself; when they were whole, a
// read-ahead thread reads the next ones, and its ring's slots become the buffer in turn.
// Reading takes a quoted item straight from the buffer when its separator is there too, and falls
// back to a byte-by-byte path across blocks; skipping walks a bit map of the block's quotes.
// TakeLine takes a line of the common shape whole by the block's bit maps (block_scan.h), made
// once a block, and checked a run of lines at a time (line_scan.h); Tell and Seek let a caller
// come back to a line it has seen.
//
// The five maps of a block lie one after the other in one vector. SkipLines is one run;
// TakeLine and TakeLineBytes take their lines from a run of up to 32 checked at once, kept while
// the reader goes on from the end of one of its lines to the next, and TakeLines hands such a run
// over whole. A line so taken has its items handed out as views of the buffer. Any other line
// gives false and the caller reads it item by item, so every rule and error of the reader stays
// where it was: ReadItems (one step), the viewer's count, the printout and the CSV export all try
// a line whole first.
#include "files/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "files/block_scan.h"
#include "files/io.h"
#include "files/line_scan.h"
#include "files/names.h"
#include "files/read_ahead.h"

namespace parvelt {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// SkipItems marks the quotes of a block 64 bytes at a time and may look past the data read.
constexpr size_t kScanWindow = 64;
static_assert(kBlockSize <= kMaxItem,
              "SkipItems takes a quoted item of one block as within the limit");
static_assert(kScanWindow >= kLineSlack, "a line's slack is within the buffer");

ErrorCode ReadErrorCode(int err) { return static_cast<ErrorCode>(FileErrorCode(err)); }

}  // namespace

TextReader::TextReader(int fd) : fd_(fd), own_(kBlockSize + kScanWindow), buffer_(own_) {}

// The worker reads the descriptor: it is stopped before the descriptor is closed.
TextReader::~TextReader() {
  ahead_.reset();
  close(fd_);
}

namespace {

// Only a regular file is read as text, or a device that is empty at once (/dev/null): anything
// else could block the open or a read for ever (a FIFO, a terminal) or never end (/dev/zero). The
// open does not wait (O_NONBLOCK), so a FIFO is refused as soon as it is seen.
ErrorCode CheckReadable(int fd, bool& empty) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return ReadErrorCode(errno);
  empty = false;
  if (S_ISREG(st.st_mode)) return kOk;
  if (S_ISDIR(st.st_mode)) return kPathAccessError;
  if (!S_ISCHR(st.st_mode)) return kDeviceUnavailable;
  char probe = 0;
  if (read(fd, &probe, 1) != 0) return kDeviceUnavailable;
  empty = true;
  return kOk;
}

}  // namespace

ErrorCode TextReader::Open(const std::string& dir, std::string_view name,
                           std::unique_ptr<TextReader>& out) {
  const std::string found = FindName(dir, name);
  if (found.empty()) return kFileNotFound;
  int fd = open(DataPath(dir, found).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ReadErrorCode(errno);
  bool empty = false;
  if (const ErrorCode code = CheckReadable(fd, empty)) {
    close(fd);
    return code;
  }
  out.reset(new TextReader(fd));
  out->ended_ = empty;
  out->regular_ = !empty;
  return kOk;
}

// A Ctrl-Z ends the text: the buffer is cut there once per block, so the scans below need not
// look for it byte by byte.
void TextReader::Fill() {
  pos_ = 0;
  len_ = 0;
  if (ended_) return;
  const ssize_t n = NextBlock();
  if (n > 0) {
    len_ = static_cast<size_t>(n);
    classified_ = false;
    if (const void* z = std::memchr(buffer_.data(), kCtrlZ, len_)) {
      len_ = static_cast<size_t>(static_cast<const char*>(z) - buffer_.data());
      finalBlock_ = true;
    }
    if (len_ == 0) ended_ = true;
  } else {
    if (n < 0) error_ = ReadErrorCode(errno);
    ended_ = true;
  }
}

ssize_t TextReader::ReadOwn() {
  buffer_ = own_;
  const ssize_t n = Restarted([this] { return read(fd_, own_.data(), kBlockSize); });
  wholeBlocks_ = n == static_cast<ssize_t>(kBlockSize) ? wholeBlocks_ + 1 : 0;
  return n;
}

// The next block as read(2) gives it (errno set on failure): from the worker once one runs, else
// read here. A small file (from.shp) never starts a thread, nor does a seek followed by a short
// read (the viewer's step back: a seek and up to 1024 records).
ssize_t TextReader::NextBlock() {
  if (wholeBlocks_ >= kReadAheadAfter && regular_ && !(ahead_ && ahead_->Running()) &&
      ReadAheadInUse()) {
    wholeBlocks_ = 0;
    if (!ahead_) ahead_ = std::make_unique<ReadAhead>(kBlockSize, kScanWindow);
    if (!ahead_->Start(fd_)) {
      ahead_.reset();
      regular_ = false;  // no thread to be had: this reader reads every block itself
    }
  }
  if (!ahead_ || !ahead_->Running()) return ReadOwn();
  const ReadAhead::Block block = ahead_->Next();
  if (block.bytes > 0) {
    buffer_ = std::span<char>(block.data, kBlockSize + kScanWindow);
    return block.bytes;
  }
  ahead_->Stop();
  if (block.bytes < 0) {
    errno = block.error;
    return -1;
  }
  // The worker met the end: read on from where it stopped, so that what another station has
  // appended since is seen as it would be without the worker.
  return ReadOwn();
}

int TextReader::Peek() {
  if (pos_ == len_) {
    if (finalBlock_) ended_ = true;
    if (!ended_) {
      blockStart_ += static_cast<int64_t>(len_);
      Fill();
    }
    if (ended_) return -1;
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool TextReader::AtEnd() { return Peek() < 0; }

ErrorCode TextReader::TakeError() {
  const ErrorCode code = error_;
  error_ = kOk;
  return code;
}

void TextReader::SkipSeparator() {
  const int ch = Peek();
  if (ch == ',' || ch == '\n') {
    Take();
  } else if (ch == '\r') {
    Take();
    if (Peek() == '\n') Take();
  }
}

namespace {

bool IsStop(int ch) { return ch < 0 || ch == ',' || ch == '\r' || ch == '\n'; }

// How far past a closing quote the next item begins when the separator follows it at once (three
// bytes readable from the quote): two for ',' or '\n', three for "\r\n"; 0 for anything else, a
// lone '\r' at the end of the buffer included, which ReadItem's byte-by-byte path reads.
inline size_t PastSeparator(const char* quote) {
  const char sep = quote[1];
  if (sep == ',' || sep == '\n') return 2;
  return sep == '\r' && quote[2] == '\n' ? 3 : 0;
}

}  // namespace

// Keeps a run of the buffer as part of the item, up to the item limit.
void TextReader::Keep(size_t from, size_t to) {
  const size_t room = kMaxItem - std::min(kMaxItem, item_.size());
  if (to - from > room) itemCut_ = true;
  item_.append(buffer_.data() + from, std::min(room, to - from));
}

// The text up to the next double quote, the quote itself not taken.
void TextReader::ScanQuoted() {
  while (Peek() >= 0) {
    const char* at = buffer_.data() + pos_;
    const void* quote = std::memchr(at, '"', len_ - pos_);
    const size_t stop =
        quote ? static_cast<size_t>(static_cast<const char*>(quote) - buffer_.data()) : len_;
    Keep(pos_, stop);
    pos_ = stop;
    if (quote) return;
  }
}

// The text up to the next comma or line end.
void TextReader::ScanBare() {
  while (Peek() >= 0) {
    size_t stop = pos_;
    while (stop < len_ && !IsStop(static_cast<unsigned char>(buffer_[stop]))) ++stop;
    Keep(pos_, stop);
    pos_ = stop;
    if (stop < len_) return;
  }
}

// The common case in one pass over the buffer: a quoted item whose separator is in the buffer.
inline bool TextReader::ReadQuotedFast(std::string& out) {
  const char* p = buffer_.data() + pos_;
  const char* end = buffer_.data() + len_;
  if (p == end || *p != '"') return false;
  const char* quote = static_cast<const char*>(std::memchr(p + 1, '"', end - p - 1));
  if (quote == nullptr || end - quote < 3) return false;
  const size_t length = static_cast<size_t>(quote - p - 1);
  const size_t next = PastSeparator(quote);
  if (next == 0 || length > kMaxItem) return false;
  out.assign(p + 1, length);
  pos_ = static_cast<size_t>(quote + next - buffer_.data());
  return true;
}

ErrorCode TextReader::ReadItem(std::string& out) {
  while (Peek() == ' ') Take();
  if (ReadQuotedFast(out)) return kOk;
  if (Peek() < 0) return error_ ? TakeError() : kReadPastEnd;
  item_.clear();
  if (Peek() == '"') {
    Take();
    ScanQuoted();
    if (Peek() == '"') Take();
    // Blanks (and anything else) after the closing quote up to the separator are not part of it.
    while (!IsStop(Peek())) Take();
  } else {
    ScanBare();
  }
  SkipSeparator();
  if (error_) return TakeError();
  out.assign(item_);
  return kOk;
}

namespace {

constexpr size_t kMaps = 5;

LineBits BitsOf(const std::vector<uint64_t>& maps) {
  const size_t words = maps.size() / kMaps;
  const uint64_t* p = maps.data();
  return {p, p + words, p + 2 * words, p + 3 * words, p + 4 * words, words};
}

}  // namespace

void TextReader::Classify() {
  const size_t words = (len_ + kScanWindow - 1) / kScanWindow;
  bits_.resize(kMaps * words);
  uint64_t* p = bits_.data();
  const BlockBits maps{p, p + words, p + 2 * words, p + 3 * words, p + 4 * words};
  ClassifyBlock(buffer_.data(), words, maps);
  if (const size_t rest = len_ % kScanWindow) {
    const uint64_t data = (uint64_t{1} << rest) - 1;
    for (uint64_t* map : {maps.quote, maps.comma, maps.lf, maps.cr}) map[words - 1] &= data;
  }
  classified_ = true;
  runCount_ = 0;
}

size_t TextReader::CommonLineEnd(int items) {
  if (items < 1 || Peek() != '"') return 0;
  if (!classified_) Classify();
  // The lines are checked a run at a time; the run in hand serves while the reader goes on from
  // the end of one of its lines to the next.
  const size_t next = runAt_ == 0 ? runStart_ : runEnds_[runAt_ - 1];
  if (runItems_ != items || runAt_ == runCount_ || pos_ != next) {
    size_t end = 0;
    runItems_ = items;
    runStart_ = pos_;
    runAt_ = 0;
    runCount_ = static_cast<size_t>(RunOfLines(BitsOf(bits_), pos_, static_cast<unsigned>(items),
                                               kRunLines, runEnds_.data(), end));
    if (runCount_ == 0) return 0;
  }
  return runEnds_[runAt_++] - 1;
}

std::string_view TextReader::TakeLineBytes(int items) {
  const size_t end = CommonLineEnd(items);
  if (end == 0) return {};
  const std::string_view line(buffer_.data() + pos_, end + 1 - pos_);
  pos_ = end + 1;
  return line;
}

size_t TextReader::TakeLines(int items, LineRun& run) {
  if (CommonLineEnd(items) == 0) return 0;
  const LineBits bits = BitsOf(bits_);
  run.maps = {buffer_.data(), pos_, bits.quote, bits.comma, bits.inside, RunFlip(bits, pos_)};
  // CommonLineEnd has counted the first line as taken: the run's rest go with it.
  run.ends = runEnds_.data() + runAt_ - 1;
  const size_t lines = runCount_ - runAt_ + 1;
  pos_ = runEnds_[runCount_ - 1];
  runAt_ = runCount_;
  return lines;
}

bool TextReader::TakeLine(int items, std::string_view* out) {
  const size_t end = CommonLineEnd(items);
  if (end == 0) return false;
  const auto wanted = static_cast<unsigned>(items);
  if (out != nullptr) {
    // The quotes of the line in turn: each item runs from one to the next.
    size_t word = pos_ / kScanWindow;
    const uint64_t* const marks = bits_.data();  // the quotes' map comes first
    uint64_t quotes = marks[word] & (~uint64_t{0} << (pos_ % kScanWindow));
    const auto nextQuote = [&]() {
      while (quotes == 0) quotes = marks[++word];
      const size_t at = word * kScanWindow + static_cast<size_t>(__builtin_ctzll(quotes));
      quotes &= quotes - 1;
      return at;
    };
    for (unsigned i = 0; i < wanted; ++i) {
      const size_t open = nextQuote();
      const size_t close = nextQuote();
      out[i] = std::string_view(buffer_.data() + open + 1, close - open - 1);
    }
  }
  pos_ = end + 1;
  return true;
}

long TextReader::SkipLines(int items, long max) {
  if (items < 1 || max < 1 || Peek() != '"') return 0;
  if (!classified_) Classify();
  size_t end = pos_;
  const long taken =
      RunOfLines(BitsOf(bits_), pos_, static_cast<unsigned>(items), max, nullptr, end);
  pos_ = end;
  return taken;
}

ErrorCode TextReader::Seek(int64_t offset) {
  const bool ahead = ahead_ && ahead_->Running();
  if (ahead) ahead_->Stop();
  wholeBlocks_ = 0;
  if (lseek(fd_, offset, SEEK_SET) < 0) {
    const ErrorCode code = ReadErrorCode(errno);
    // The worker had read past the block in hand: the reader goes on from the block after it.
    if (ahead && !finalBlock_) lseek(fd_, blockStart_ + static_cast<int64_t>(len_), SEEK_SET);
    return code;
  }
  blockStart_ = offset;
  pos_ = 0;
  len_ = 0;
  ended_ = false;
  finalBlock_ = false;
  return kOk;
}

TextReader::Stamp TextReader::FileStamp() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A log is mostly quoted items back to back: those are passed over by walking the quotes of the
// block, marked once per block, by the rules of ReadQuotedFast; anything else goes to ReadItem.
ErrorCode TextReader::SkipItems(int count) {
  while (count > 0) {
    if (Peek() < 0) return error_ ? TakeError() : kReadPastEnd;
    if (!classified_) Classify();
    const char* buffer = buffer_.data();
    const uint64_t* marks = bits_.data();  // the quotes' map comes first
    const size_t words = bits_.size() / kMaps;
    const size_t len = len_;
    size_t word = pos_ / kScanWindow;
    uint64_t bits = marks[word] & (~uint64_t{0} << (pos_ % kScanWindow));
    // The first quote at or after the last one taken, else len.
    const auto nextQuote = [&]() -> size_t {
      while (bits == 0) {
        if (++word == words) return len;
        bits = marks[word];
      }
      const size_t at = word * kScanWindow + static_cast<size_t>(__builtin_ctzll(bits));
      bits &= bits - 1;
      return at;
    };
    size_t p = pos_;
    // Between one item's closing quote and the next item only its separator stands, so the quote
    // at p is always the next one in the walk. An item cannot outgrow kMaxItem within a block.
    while (count > 0 && buffer[p] == '"') {
      nextQuote();
      const size_t quote = nextQuote();
      if (len - quote < 3) break;
      const size_t next = PastSeparator(buffer + quote);
      if (next == 0) break;
      p = quote + next;
      --count;
      if (p == len) break;
    }
    pos_ = p;
    if (count == 0) break;
    if (p == len_) continue;
    if (const ErrorCode code = ReadItem(item_)) return code;
    --count;
  }
  return kOk;
}

}  // namespace parvelt

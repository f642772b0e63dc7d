// The buffer holds one block of the file (64 KiB, and 64 bytes more so the quote marking may read
// past the data), cut at a Ctrl-Z; pos_ is the next byte to take and len_ the end of the data.
// Reading takes a quoted item straight from the buffer when its separator is there too, and falls
// back to a byte-by-byte path across blocks; skipping walks a bit map of the block's quotes.
#include "files/item_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "files/io.h"
#include "files/names.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace parvelt {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// SkipItems marks the quotes of a block 64 bytes at a time and may look past the data read.
constexpr size_t kScanWindow = 64;
static_assert(kBlockSize <= kMaxItem,
              "SkipItems takes a quoted item of one block as within the limit");

}  // namespace

TextReader::TextReader(int fd) : fd_(fd), buffer_(kBlockSize + kScanWindow) {}

TextReader::~TextReader() { close(fd_); }

namespace {

// Only a regular file is read as text, or a device that is empty at once (/dev/null): anything
// else could block the open or a read for ever (a FIFO, a terminal) or never end (/dev/zero). The
// open does not wait (O_NONBLOCK), so a FIFO is refused as soon as it is seen.
int CheckReadable(int fd, bool& empty) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return FileErrorCode(errno);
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

int TextReader::Open(const std::string& dir, std::string_view name,
                     std::unique_ptr<TextReader>& out) {
  const std::string found = FindName(dir, name);
  if (found.empty()) return kFileNotFound;
  int fd = open(DataPath(dir, found).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileErrorCode(errno);
  bool empty = false;
  if (const int code = CheckReadable(fd, empty)) {
    close(fd);
    return code;
  }
  out.reset(new TextReader(fd));
  out->ended_ = empty;
  return kOk;
}

// A Ctrl-Z ends the text: the buffer is cut there once per block, so the scans below need not
// look for it byte by byte.
void TextReader::Fill() {
  pos_ = 0;
  len_ = 0;
  if (ended_) return;
  const ssize_t n = Restarted([this] { return read(fd_, buffer_.data(), kBlockSize); });
  if (n > 0) {
    len_ = static_cast<size_t>(n);
    quotesMarked_ = false;
    if (const void* z = std::memchr(buffer_.data(), kCtrlZ, len_)) {
      len_ = static_cast<size_t>(static_cast<const char*>(z) - buffer_.data());
      finalBlock_ = true;
    }
    if (len_ == 0) ended_ = true;
  } else {
    if (n < 0) error_ = FileErrorCode(errno);
    ended_ = true;
  }
}

int TextReader::Peek() {
  if (pos_ == len_) {
    if (finalBlock_) ended_ = true;
    if (!ended_) Fill();
    if (ended_) return -1;
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool TextReader::AtEnd() { return Peek() < 0; }

int TextReader::TakeError() {
  const int code = error_;
  error_ = 0;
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

int TextReader::ReadItem(std::string& out) {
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

// The double quotes of words * 64 bytes at p, one bit a byte: bit i of out[w] for p[64 * w + i].
void MarkQuoteWords(const char* p, size_t words, uint64_t* out) {
#if defined(__x86_64__)
  const __m128i quote = _mm_set1_epi8('"');
  for (size_t w = 0; w < words; ++w, p += kScanWindow) {
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const auto found = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)));
      bits |= static_cast<uint64_t>(found) << (16 * i);
    }
    out[w] = bits;
  }
#else
  for (size_t w = 0; w < words; ++w, p += kScanWindow) {
    uint64_t bits = 0;
    for (size_t i = 0; i < kScanWindow; ++i) bits |= static_cast<uint64_t>(p[i] == '"') << i;
    out[w] = bits;
  }
#endif
}

#if defined(__x86_64__)
// The same with 32 bytes a compare, on the processors that have them.
__attribute__((target("avx2"))) void MarkQuoteWordsAvx2(const char* p, size_t words,
                                                        uint64_t* out) {
  const __m256i quote = _mm256_set1_epi8('"');
  for (size_t w = 0; w < words; ++w, p += kScanWindow) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const auto lowBits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, quote)));
    const auto highBits =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, quote)));
    out[w] = lowBits | static_cast<uint64_t>(highBits) << 32;
  }
}
#endif

}  // namespace

void TextReader::MarkQuotes() {
  const size_t words = (len_ + kScanWindow - 1) / kScanWindow;
  quoteBits_.resize(words);
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    MarkQuoteWordsAvx2(buffer_.data(), words, quoteBits_.data());
  } else {
    MarkQuoteWords(buffer_.data(), words, quoteBits_.data());
  }
#else
  MarkQuoteWords(buffer_.data(), words, quoteBits_.data());
#endif
  if (const size_t rest = len_ % kScanWindow) quoteBits_[words - 1] &= (uint64_t{1} << rest) - 1;
  quotesMarked_ = true;
}

// A log is mostly quoted items back to back: those are passed over by walking the quotes of the
// block, marked once per block, by the rules of ReadQuotedFast; anything else goes to ReadItem.
int TextReader::SkipItems(int count) {
  while (count > 0) {
    if (Peek() < 0) return error_ ? TakeError() : kReadPastEnd;
    if (!quotesMarked_) MarkQuotes();
    const char* buffer = buffer_.data();
    const uint64_t* marks = quoteBits_.data();
    const size_t words = quoteBits_.size();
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
    if (int code = ReadItem(item_)) return code;
    --count;
  }
  return kOk;
}

}  // namespace parvelt

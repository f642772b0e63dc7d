#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

#include "platform/errors.h"
#endif

namespace parvelt {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kMaxItem = 64 * 1024;  // a damaged file cannot make one item eat the memory
constexpr off_t kTailWindow = 128;
// SkipItems marks the quotes of a block 64 bytes at a time and may look past the data read.
constexpr size_t kScanWindow = 64;
static_assert(kBlockSize <= kMaxItem,
              "SkipItems takes a quoted item of one block as within the limit");

char Lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string Join(const std::string& dir, std::string_view name) {
  return dir + "/" + std::string(name);
}

// Writes all bytes at the offset; returns how many made it, errno set when short.
size_t WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileErrorCode(errno);
    done += static_cast<size_t>(n);
  }
  return 0;
}

// The items of a line by the readers' rule, and whether the last one is a quoted item that never
// got its closing quote.
struct LineItems {
  size_t count = 0;
  bool unclosed = false;
};

LineItems ItemsOf(std::string_view line) {
  LineItems items;
  size_t at = 0;
  for (;;) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) return items;
    ++items.count;
    if (line[at] == '"') {
      at = line.find('"', at + 1);
      if (at == std::string_view::npos) {
        items.unclosed = true;
        return items;
      }
    }
    at = line.find_first_of(",\r", at);
    if (at == std::string_view::npos) return items;
    ++at;
  }
}

// Where an append goes and what must be done first.
struct AppendPlan {
  off_t position;    // the first Ctrl-Z of the last 128 bytes, else the end
  std::string tail;  // the bytes from there to the end
  bool cut = false;  // the text ends in a record cut short: position is the start of its line
  std::string lead;  // a line end the record needs before it
};

// Every record ends with CR LF, so text that does not is either a line written outside the program
// or what is left of an append that was killed half-way: a write is copied into the file a page at
// a time, and SIGKILL or a power cut can fall between pages. Glued to that, the new record would
// become part of the old line and every later record would be read some fields off. A line that
// begins as records do and holds fewer than a record's nine items, or ends inside its quoted last
// item, is such a remnant and is cut off; any other line is kept and the record goes on a new line.
AppendPlan PlanAppend(int fd, off_t size) {
  constexpr off_t kLineWindow = 4096;  // far longer than any record the program writes
  const off_t start = std::max<off_t>(0, size - kLineWindow);
  std::string window(static_cast<size_t>(size - start), '\0');
  ssize_t n = pread(fd, window.data(), window.size(), start);
  window.resize(n > 0 ? static_cast<size_t>(n) : 0);
  AppendPlan plan;
  plan.position = start + static_cast<off_t>(window.size());
  const size_t searchFrom = window.size() - std::min<size_t>(window.size(), kTailWindow);
  size_t end = window.find(kCtrlZ, searchFrom);
  if (end != std::string::npos) {
    plan.tail = window.substr(end);
    plan.position = start + static_cast<off_t>(end);
  } else {
    end = window.size();
  }
  const std::string_view text = std::string_view(window).substr(0, end);
  if (text.empty() || text.back() == '\n') return plan;
  const size_t lineEnd = text.rfind('\n');
  if (lineEnd == std::string_view::npos && start > 0) {
    plan.lead = "\r\n";  // a line longer than any record: not one of ours
    return plan;
  }
  const size_t lineStart = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
  const std::string_view line = text.substr(lineStart);
  if (line.find(kCtrlZ) != std::string_view::npos) return plan;  // past the readers' end anyway
  const LineItems items = ItemsOf(line);
  if (line.front() == '"' && (items.count < 9 || (items.count == 9 && items.unclosed))) {
    plan.cut = true;
    plan.position = start + static_cast<off_t>(lineStart);
    plan.tail.clear();
  } else {
    plan.lead = line.back() == '\r' ? "\n" : "\r\n";
  }
  return plan;
}

}  // namespace

std::string FindName(const std::string& dir, std::string_view name) {
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return {};
  std::string found;
  while (dirent* entry = readdir(folder)) {
    std::string_view candidate = entry->d_name;
    if (!SameName(candidate, name)) continue;
    if (candidate == name) {
      found = candidate;
      break;
    }
    if (found.empty() || candidate < found) found = candidate;
  }
  closedir(folder);
  return found;
}

// ---- Reading

TextReader::TextReader(int fd) : fd_(fd), buffer_(kBlockSize + kScanWindow) {}

TextReader::~TextReader() { close(fd_); }

int TextReader::Open(const std::string& dir, std::string_view name,
                     std::unique_ptr<TextReader>& out) {
  const std::string found = FindName(dir, name);
  if (found.empty()) return 53;
  int fd = open(Join(dir, found).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileErrorCode(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return 75;
  }
  out.reset(new TextReader(fd));
  return 0;
}

// A Ctrl-Z ends the text: the buffer is cut there once per block, so the scans below need not
// look for it byte by byte.
void TextReader::Fill() {
  pos_ = 0;
  len_ = 0;
  if (ended_) return;
  for (;;) {
    ssize_t n = read(fd_, buffer_.data(), kBlockSize);
    if (n < 0 && errno == EINTR) continue;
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
    return;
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
  if (ReadQuotedFast(out)) return 0;
  if (Peek() < 0) return error_ ? error_ : 62;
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
  if (error_) return error_;
  out.assign(item_);
  return 0;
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
    if (Peek() < 0) return error_ ? error_ : 62;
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
  return 0;
}

// ---- Writing

TextWriter::TextWriter(int fd, std::string dir, std::string temp, std::string target,
                       off_t position)
    : fd_(fd),
      dir_(std::move(dir)),
      temp_(std::move(temp)),
      target_(std::move(target)),
      position_(position) {}

TextWriter::~TextWriter() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(Join(dir_, temp_).c_str());
}

int TextWriter::OpenReplace(const std::string& dir, std::string_view name,
                            std::unique_ptr<TextWriter>& out) {
  std::string target = FindName(dir, name);
  if (target.empty()) target = name;
  const std::string temp = target + ".tmp";
  int fd =
      open(Join(dir, temp).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return FileErrorCode(errno);
  out.reset(new TextWriter(fd, dir, temp, target, 0));
  return 0;
}

int TextWriter::OpenAppend(const std::string& dir, std::string_view name,
                           std::unique_ptr<TextWriter>& out) {
  std::string target = FindName(dir, name);
  if (target.empty()) target = name;
  int fd = open(Join(dir, target).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return FileErrorCode(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int code = FileErrorCode(errno);
    close(fd);
    return code;
  }
  off_t size = S_ISREG(st.st_mode) ? st.st_size : 0;
  AppendPlan plan = PlanAppend(fd, size);
  if (plan.cut) {
    if (ftruncate(fd, plan.position) != 0 || fsync(fd) != 0) {
      const int code = FileErrorCode(errno);
      close(fd);
      return code;
    }
    size = plan.position;
  }
  out.reset(new TextWriter(fd, dir, "", "", plan.position));
  out->originalSize_ = size;
  out->tail_ = std::move(plan.tail);
  out->lead_ = std::move(plan.lead);
  return 0;
}

int TextWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return 52;
  if (!temp_.empty()) {
    const int code = WriteAll(fd_, bytes);
    if (code != 0) {
      // A save that failed half-way must not replace the old file.
      unlink(Join(dir_, temp_).c_str());
      temp_.clear();
      close(fd_);
      fd_ = -1;
    }
    return code;
  }
  // The line end an unfinished last line needs goes in the same write as the record.
  const std::string joined = lead_.empty() ? std::string() : lead_ + std::string(bytes);
  if (!lead_.empty()) bytes = joined;
  const size_t written = WriteAllAt(fd_, bytes, position_);
  if (written < bytes.size() || fsync(fd_) != 0) return UndoAppend(written);
  lead_.clear();
  position_ += static_cast<off_t>(written);
  originalSize_ = std::max(originalSize_, position_);
  tail_.erase(0, std::min(tail_.size(), written));
  return 0;
}

// Puts back what a failed append overwrote and drops what it added beyond the old end.
int TextWriter::UndoAppend(size_t written) {
  const int code = FileErrorCode(errno);
  struct stat st;
  if (written > 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    WriteAllAt(fd_, std::string_view(tail_).substr(0, std::min(written, tail_.size())), position_);
    if (position_ + static_cast<off_t>(written) > originalSize_) {
      if (ftruncate(fd_, originalSize_) != 0) return code;
    }
    fsync(fd_);
  }
  return code;
}

int TextWriter::Close() {
  if (fd_ < 0) return 0;
  int code = 0;
  if (!temp_.empty() && fsync(fd_) != 0) code = FileErrorCode(errno);
  if (close(fd_) != 0 && code == 0) code = FileErrorCode(errno);
  fd_ = -1;
  if (temp_.empty() || code != 0) return code;
  if (rename(Join(dir_, temp_).c_str(), Join(dir_, target_).c_str()) != 0) {
    return FileErrorCode(errno);  // the destructor removes the temporary file
  }
  temp_.clear();
  int folder = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return 0;
}

// ---- Deleting and renaming

int DeleteDataFile(const std::string& dir, std::string_view name) {
  const std::string found = FindName(dir, name);
  if (found.empty()) return 53;
  if (unlink(Join(dir, found).c_str()) != 0) return FileErrorCode(errno);
  return 0;
}

int RenameDataFile(const std::string& dir, std::string_view from, std::string_view to) {
  const std::string source = FindName(dir, from);
  if (source.empty()) return 53;
  const std::string existing = FindName(dir, to);
  if (!existing.empty() && existing != source) return 58;
  const std::string src = Join(dir, source);
  const std::string dst = Join(dir, to);
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return FileErrorCode(errno);
  // A file system without the no-replace rename: a hard link fails on an existing name too.
  if (link(src.c_str(), dst.c_str()) != 0) return FileErrorCode(errno);
  unlink(src.c_str());
  return 0;
}

}  // namespace parvelt

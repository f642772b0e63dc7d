// The reader of the items of the program's own text files (from.shp, ship.shp).
//
// The files hold items separated by commas or line ends (CR LF, or a lone LF or CR); blanks
// before an item are skipped; an item is either a quoted text, which runs to the next double quote
// (anything after the closing quote up to the separator is dropped), or a bare text, which runs to
// the next comma or line end. A Ctrl-Z byte (26) ends the text wherever it stands. The reader holds
// one block of the file at a time, and of a file longer than a block a thread reads the next few
// ahead (files/read_ahead.h), so a file of any size costs the same few buffers; an item is cut at
// 64 KiB so a damaged file cannot make one item eat the memory (ItemCut tells). A failed read of
// the file ends the text and is reported once, by the read that meets it or by TakeError. Only a
// regular file, or a device that reads as empty at once (/dev/null), is opened. Nothing here
// throws for a failed operation: every call returns kOk or a code of base/errors.h.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace parvelt {

class ReadAhead;

inline constexpr char kCtrlZ = '\x1A';
// The longest item kept whole: a damaged file cannot make one item eat the memory.
inline constexpr size_t kMaxItem = 64 * 1024;
// What may be read past the end of a line TakeLineBytes gives.
inline constexpr size_t kLineSlack = 64;

class TextReader {
 public:
  // Opens a file of the folder, its name matched without regard to case; a folder gives
  // kPathAccessError, a FIFO, a socket or a device with data kDeviceUnavailable, at once.
  [[nodiscard]] static ErrorCode Open(const std::string& dir, std::string_view name,
                                      std::unique_ptr<TextReader>& out);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next item, its separator consumed; kReadPastEnd when the text has ended before the item
  // began, and out is then left as it was.
  [[nodiscard]] ErrorCode ReadItem(std::string& out);
  // Passes over items as ReadItem would read them, without keeping them.
  ErrorCode SkipItems(int count);
  // The next line whole when it has the common shape of the program's own files: exactly `items`
  // quoted items, each followed by one comma but the last, which is followed by CR LF, the whole
  // line within the block in hand. Its items then go to out (views into the reader's buffer, good
  // until the next call on the reader; out may be null) and the reader stands after the line;
  // else nothing moves and false says the line is for ReadItem. Taking it is reading its items.
  bool TakeLine(int items, std::string_view* out);
  // The same line taken whole as its bytes, from its first quote to its LF, good until the next
  // call on the reader; empty when the line is for ReadItem. The kLineSlack bytes after it may be
  // read too (they are within the buffer, though none of the line's), so a caller may copy it in
  // whole words; so may the items TakeLine gives.
  std::string_view TakeLineBytes(int items);
  // The lines of that shape that follow, taken at once: as many as the reader has checked ahead
  // (at most kRunLines), the first from maps.start and each one after the end of the one before,
  // ends[i] the offset in maps.block after the LF of line i; how many, 0 when the next line is for
  // ReadItem. The kLineSlack bytes after the last may be read. maps says where the lines stand in
  // the block's bit maps (files/block_scan.h), for a caller that works on them by those: bit i of
  // word w of each map is for byte 64 * w + i of block, and the inside of the lines' quotes is
  // inside ^ flip. Good until the next call on the reader.
  struct LineMaps {
    const char* block = nullptr;
    size_t start = 0;  // the first line's first byte in block
    const uint64_t* quote = nullptr;
    const uint64_t* comma = nullptr;
    const uint64_t* inside = nullptr;
    uint64_t flip = 0;
  };
  struct LineRun {
    LineMaps maps;
    const size_t* ends = nullptr;
  };
  static constexpr long kRunLines = 32;
  size_t TakeLines(int items, LineRun& run);
  // Takes up to max lines of that shape one after the other (out null), stopping at any other
  // line or where the block in hand ends; how many it took.
  long SkipLines(int items, long max);
  // True when only the physical end or a Ctrl-Z remains, or a read of the file has failed.
  bool AtEnd();
  // The offset in the file of the next byte to take, and a return to such an offset of this file
  // (kOk, or the code of a failed seek).
  int64_t Tell() const { return blockStart_ + static_cast<int64_t>(pos_); }
  [[nodiscard]] ErrorCode Seek(int64_t offset);
  // What tells this file from a changed one: its identity, size and time of last change.
  struct Stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t changedNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp FileStamp() const;
  // The code of a failed read not yet reported (and now reported), else kOk.
  [[nodiscard]] ErrorCode TakeError();
  // Whether an item read so far was longer than the limit and cut.
  bool ItemCut() const { return itemCut_; }

 private:
  explicit TextReader(int fd);
  int Peek();  // the next byte, or -1 at the end of the text
  void Take() { ++pos_; }
  void Fill();
  ssize_t NextBlock();
  ssize_t ReadOwn();
  void SkipSeparator();
  void Keep(size_t from, size_t to);
  void ScanQuoted();
  void ScanBare();
  bool ReadQuotedFast(std::string& out);
  void Classify();
  size_t CommonLineEnd(int items);  // the LF of the next line when it is TakeLine's, else 0

  int fd_;
  std::vector<char> own_;  // the block the reader reads itself
  // The block in hand: own_, or a slot of the read-ahead's ring, which it holds until the next
  // Fill.
  std::span<char> buffer_;
  // Blocks after a whole one are read by a worker thread of a regular file (files/read_ahead.h).
  std::unique_ptr<ReadAhead> ahead_;
  bool regular_ = false;
  int wholeBlocks_ = 0;  // whole blocks read here in a row since the open, a seek or the worker
  size_t pos_ = 0;
  size_t len_ = 0;
  bool ended_ = false;       // physical end or Ctrl-Z reached
  bool finalBlock_ = false;  // the buffer was cut at a Ctrl-Z: nothing is read after it
  std::string item_;         // the item being read, its capacity kept from item to item
  int64_t blockStart_ = 0;   // the file offset of buffer_[0]
  // The block classified 64 bytes a word (files/block_scan.h): its quotes, commas, LFs, CRs and
  // which bytes stand inside quotes counting from the start of the block, map after map.
  std::vector<uint64_t> bits_;
  bool classified_ = false;  // the bit maps are of the block in the buffer
  // A run of lines of the common shape of runItems_ items checked at once from runStart_, the
  // offset after each one's LF, and the next to take.
  int runItems_ = 0;
  size_t runStart_ = 0;
  size_t runCount_ = 0;
  size_t runAt_ = 0;
  std::array<size_t, kRunLines + 8> runEnds_{};  // 8 more that a run may write past its last
  ErrorCode error_ = kOk;                        // a failed read, reported by the next ReadItem
  bool itemCut_ = false;                         // an item was longer than kMaxItem
};

}  // namespace parvelt

// The file system adapter: the program's own text files in the data folder.
//
// Names are matched without regard to case, as on the system the files come from: opening
// "FROM.shp" finds from.shp or FROM.SHP, and writing goes to the existing file's own name. The
// files hold items separated by commas or line ends (CR LF, or a lone LF or CR); an item is either
// a quoted text, which runs to the next double quote, or a bare text, which runs to the next comma
// or line end. A Ctrl-Z byte (26) ends the text for readers wherever it stands. Nothing here
// throws for a failed operation: every call returns 0 or an error code of the program's table.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parvelt {

inline constexpr char kCtrlZ = '\x1A';

// The name under which a file of the folder exists, matched without regard to case (an exact
// match wins); empty when there is none.
std::string FindName(const std::string& dir, std::string_view name);

// Reads items in blocks, so a file of any size costs one buffer.
class TextReader {
 public:
  static int Open(const std::string& dir, std::string_view name, std::unique_ptr<TextReader>& out);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next item, its separator consumed; 62 when the text has ended before the item began.
  int ReadItem(std::string& out);
  // Passes over items as ReadItem would read them, without keeping them.
  int SkipItems(int count);
  // True when only the physical end or a Ctrl-Z remains.
  bool AtEnd();

 private:
  explicit TextReader(int fd);
  int Peek();  // the next byte, or -1 at the end of the text
  void Take() { ++pos_; }
  void Fill();
  void SkipSeparator();
  void Keep(size_t from, size_t to);
  void ScanQuoted();
  void ScanBare();
  bool ReadQuotedFast(std::string& out);
  void MarkQuotes();

  int fd_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool ended_ = false;               // physical end or Ctrl-Z reached
  bool finalBlock_ = false;          // the buffer was cut at a Ctrl-Z: nothing is read after it
  std::string item_;                 // the item being read, its capacity kept from item to item
  std::vector<uint64_t> quoteBits_;  // SkipItems: bit i of word w is a quote at 64 * w + i
  bool quotesMarked_ = false;        // quoteBits_ is of the block in the buffer
  int error_ = 0;                    // a failed read, reported by the next ReadItem
};

// A file being written: either replacing the whole file (a temporary file beside it, renamed
// over it by Close, so a failed save leaves the old file whole) or appending to the log.
class TextWriter {
 public:
  static int OpenReplace(const std::string& dir, std::string_view name,
                         std::unique_ptr<TextWriter>& out);
  // The write position is a Ctrl-Z found in the last 128 bytes, else the end; the file is
  // created when missing. A last line cut short by a killed append is cut off first; any other
  // last line without its line end gets one before the first record.
  static int OpenAppend(const std::string& dir, std::string_view name,
                        std::unique_ptr<TextWriter>& out);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Replacing: writes into the temporary file. Appending: one positioned write, then fsync; a
  // failure puts the overwritten bytes back, so the log never keeps half a record.
  int Write(std::string_view bytes);
  // Replacing: fsync and rename over the old file. Appending: just closes.
  int Close();

 private:
  TextWriter(int fd, std::string dir, std::string temp, std::string target, off_t position);
  int UndoAppend(size_t written);

  int fd_;
  std::string dir_;
  std::string temp_;    // replacing only
  std::string target_;  // replacing only
  off_t position_;      // appending: where the next write goes
  off_t originalSize_ = 0;
  std::string tail_;  // appending: the bytes from position_ to the old end, for an undo
  std::string
      lead_;  // appending: a line end the old last line lacks, written with the first record
};

// Deletes a file (53 when there is none).
int DeleteDataFile(const std::string& dir, std::string_view name);
// Renames a file; never over an existing name, whatever its case (58).
int RenameDataFile(const std::string& dir, std::string_view from, std::string_view to);

}  // namespace parvelt

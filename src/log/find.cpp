// A find reads the log as the viewer's count does: the lines of the common shape a checked run
// at a time (TextReader::TakeLines), any other record item by item. A run's lines stand one after
// the other in the reader's block, so the text is looked for in the whole run at once and a hit
// is given to its line by the run's line ends. Such a line's items hold no double quote, comma
// run or line end that could join two of them: between two items stands `","`, so a text without
// a double quote that stands in the line stands inside one item, and a text with one stands in
// none. The look for the text takes 16 bytes at a time: a place is tried only where the first and
// the last byte of the text both stand, each with bit 5 set (which makes letters one case); the
// try compares the whole text with letters folded.
#include "log/find.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "entry/fields.h"
#include "files/text_reader.h"
#include "log/logfile.h"
#include "log/record.h"

namespace parvelt {

namespace {

char Lower(char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); }

bool FoldedAt(const char* at, std::string_view needle) {
  for (size_t i = 0; i < needle.size(); ++i) {
    if (Lower(at[i]) != needle[i]) return false;
  }
  return true;
}

bool ItemsHold(const LogRecord& record, std::string_view needle) {
  auto holds = [&](const std::string& item) {
    return FindFolded(item.data(), item.data() + item.size(), needle) != nullptr;
  };
  if (holds(record.date) || holds(record.time) || holds(record.labels)) return true;
  return std::any_of(record.shipTo.begin(), record.shipTo.end(), holds);
}

// Reads records from..to (1-based, within the log) and gives the first that holds the needle,
// or with last the last one; 0 when none does.
class RangeScan {
 public:
  RangeScan(App& app, std::string_view needle, bool last)
      : app_(app), needle_(needle), last_(last), look_(app.clock, 1) {}

  long Scan(long from, long to, const RecordIndex& index) {
    if (from > to) return 0;
    InputChannel log;
    OpenInput(app_, log, kLogName);
    SkipToRecord(app_, log, kRecordItems, from, index);
    long found = 0;
    for (long at = from; at <= to && log.reader;) {
      const long taken = Lines(*log.reader, at, to, found);
      if (taken < 0) break;
      if (taken == 0) {
        if (AtEnd(app_, log)) break;
        ReadItems(app_, log, SlotsOf(record_));
        if (ItemsHold(record_, needle_)) found = at;
        ++at;
      } else {
        at += taken;
      }
      if (found != 0 && !last_) break;
      if (look_.Due()) BeginStep(app_);
    }
    CloseInput(app_, log);
    return found;
  }

 private:
  // The lines of one checked run from record at on, up to record to: how many were taken, with
  // the one found noted; 0 for a record that is not of the common shape.
  long Lines(TextReader& reader, long at, long to, long& found) {
    TextReader::LineRun run;
    const long lines =
        std::min(static_cast<long>(reader.TakeLines(kRecordItems, run)), to - at + 1);
    if (lines == 0 || needle_.find('"') != std::string_view::npos) return lines;
    const char* block = run.maps.block;
    const char* from = block + run.maps.start;
    const char* end = block + run.ends[lines - 1];
    long line = 0;
    while (const char* hit = FindFolded(from, end, needle_)) {
      while (block + run.ends[line] <= hit) ++line;
      found = at + line;
      if (!last_ || line + 1 == lines) break;
      from = block + run.ends[line];
    }
    return lines;
  }

  App& app_;
  std::string needle_;
  bool last_;
  BusyLook look_;
  LogRecord record_;
};

}  // namespace

const char* FindFolded(const char* from, const char* end, std::string_view needle) {
  const size_t m = needle.size();
  if (m == 0 || end - from < static_cast<ptrdiff_t>(m)) return nullptr;
  const char* const lastStart = end - m;  // the last place the text may begin
  const char* p = from;
#if defined(__SSE2__)
  const __m128i bit5 = _mm_set1_epi8(0x20);
  const __m128i first = _mm_set1_epi8(static_cast<char>(needle.front() | 0x20));
  const __m128i final = _mm_set1_epi8(static_cast<char>(needle.back() | 0x20));
  for (; p + 16 <= lastStart + 1; p += 16) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), bit5);
    const __m128i b =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1)), bit5);
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
    while (mask != 0) {
      const char* at = p + __builtin_ctz(mask);
      if (FoldedAt(at, needle)) return at;
      mask &= mask - 1;
    }
  }
#endif
  for (; p <= lastStart; ++p) {
    if (FoldedAt(p, needle)) return p;
  }
  return nullptr;
}

FindResult FindRecord(App& app, std::string_view text, FindWay way, long current, long total,
                      const RecordIndex& index) {
  std::string needle;
  for (char ch : text) needle += Lower(ch);
  if (needle.empty() || total < 1) return {};
  current = std::clamp(current, 1L, total);
  if (way == FindWay::kForward) {
    RangeScan scan(app, needle, false);
    if (const long found = scan.Scan(current + 1, total, index)) return {found, false};
    return {scan.Scan(1, current, index), true};
  }
  RangeScan scan(app, needle, true);
  if (const long found = scan.Scan(1, current - 1, index)) return {found, false};
  return {scan.Scan(current, total, index), true};
}

}  // namespace parvelt

namespace parvelt {

void ClearViewerRow(App& app) {
  SetColors(app, Role::kFormValue);
  Locate(app, 24, 1);
  WriteText(app, std::string(79, ' '));
}

void ViewerNote(App& app, std::string_view text) {
  ClearViewerRow(app);
  SetColors(app, Role::kFindNote);
  Locate(app, 24, 7);
  WriteText(app, text);
  SetColors(app, Role::kFormValue);
}

long FindFromViewer(App& app, FindWay way, std::string& lastFind, long current, long total,
                    const RecordIndex& index) {
  ClearViewerRow(app);
  SetColors(app, Role::kFindPrompt);
  Locate(app, 24, 7);
  WriteText(app, way == FindWay::kForward ? "Find: " : "Find backward: ");
  SetColors(app, Role::kFormValue);
  FieldOptions options;
  options.mayBeEmpty = true;
  options.escapeLeaves = true;
  options.endsLine = false;
  std::string text;
  if (EditLineWith(app, 40, app.FillChar, text, options) == FieldEnd::kEscape) {
    ClearViewerRow(app);
    return 0;
  }
  if (text.empty()) text = lastFind;
  if (text.empty()) {
    ViewerNote(app, "No text to find.");
    return 0;
  }
  lastFind = text;
  const FindResult found = FindRecord(app, text, way, current, total, index);
  if (found.record == 0) {
    ViewerNote(app, "Not found: " + text);
  } else if (found.wrapped) {
    ViewerNote(app, way == FindWay::kForward ? "Went on from the first record."
                                             : "Went on from the last record.");
  } else {
    ClearViewerRow(app);
  }
  return found.record;
}

}  // namespace parvelt

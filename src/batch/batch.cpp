/*
 * Checks a whole label file before any of it prints, then goes through it again to list or print
 * the rows. RunLabelBatch gathers the problems of the log, the rows and the return address and
 * goes on only when there are none; what the first pass found reaches the second in a CheckedRows.
 * LoadColumns fills the column map from a built-in mapping or a small file.
 */
#include "batch/batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "base/errors.h"
#include "batch/passes.h"
#include "batch/shown.h"
#include "batch/spool.h"
#include "entry/fromaddress.h"
#include "files/io.h"
#include "shell/errortrap.h"

namespace parvelt {

namespace {

// The most a --columns file may hold: a mapping is a few lines.
constexpr size_t kColumnsFileMost = 64 * 1024;

// The return address as start-up reads it; a batch without one is refused.
bool ReturnAddress(const BatchSettings& settings, Lines& from, std::ostream& err) {
  const int code = ReadFromAddress(settings.dataDir, from);
  if (code == kOk) return true;
  if (code == kFileNotFound) {
    err << "parvelt: no from.shp here: a batch needs the return address (R at the main menu "
           "saves it)\n";
  } else {
    err << "parvelt: from.shp: " << TrapText(code) << '\n';
  }
  return false;
}

// why must be empty on entry, since an empty why at the end is what counts as success.
bool ReadSmallFile(const std::string& path, std::string& text, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  char block[4096];
  ssize_t n = 0;
  // The loop goes on at exactly the limit, so that one more read tells a file of 65536 bytes,
  // accepted, from one of 65537, refused.
  while (text.size() <= kColumnsFileMost &&
         (n = Restarted([&] { return read(fd, block, sizeof block); })) > 0) {
    text.append(block, static_cast<size_t>(n));
  }
  // Taken before close, which may change errno.
  if (n < 0) why = std::strerror(errno);
  close(fd);
  if (text.size() > kColumnsFileMost) why = "longer than 64 KB, more than a mapping needs";
  return why.empty();
}

}  // namespace

bool LoadColumns(const std::string& source, ColumnMap& map, std::string& why) {
  if (std::optional<ColumnMap> shop = ShopMapping(source)) {
    // A built-in mapping replaces the whole map, assignments made before included; a file's lines
    // below replace only the fields they name.
    map = std::move(*shop);
    return true;
  }
  std::string text;
  if (!ReadSmallFile(source, text, why)) {
    why = "--columns " + Shown(source) + ": " + why + " (the built-in ones are " +
          ShopMappingNames() + ")";
    return false;
  }
  map.name = source;
  return map.AddLines(text, Shown(source), why);
}

int RunLabelBatch(const BatchSettings& settings, Clock& clock, BatchStreams& streams,
                  int (*stopSignal)()) {
  const std::string shown = settings.file == "-" ? "(standard input)" : Shown(settings.file);
  BatchInput input;
  std::string why;
  if (!input.Open(settings.file, streams.in, streams.inFd, stopSignal, why)) {
    streams.err << "parvelt: " << shown << ": " << why << '\n';
    return kBatchRefused;
  }
  Problems problems(&streams.err);
  LoggedToday logged;
  // The read stands first in the condition so that it runs in every mode: with kAllow a failure is
  // let pass, but repeats found are still marked in the listing.
  if (!logged.Read(settings.dataDir, clock.DateText(), why) &&
      settings.repeats != Repeats::kAllow) {
    problems.Add("parvelt: ship.shp: " + why + ": the repeats of today's records cannot be found");
  }
  CheckedRows checked;
  CheckRows(settings, shown, input, logged, problems, checked);
  problems.SayUnlisted(shown);
  // Asked before the problems, because a stopped input was not checked to its end. SIGINT (2)
  // gives status 130.
  if (const int sig = input.StoppedBy()) {
    streams.err << "parvelt: " << shown << ": nothing printed or logged\n";
    return 128 + sig;
  }
  Lines from{};
  // Read before the test below, so that a missing return address is reported in the same run as
  // the bad rows.
  const bool haveFrom = ReturnAddress(settings, from, streams.err);
  if (problems.Any() || !haveFrom) {
    streams.err << "parvelt: " << shown << ": nothing printed or logged\n";
    return kBatchRefused;
  }
  if (!input.Rewind(why)) {
    streams.err << "parvelt: " << shown << ": " << why << "; nothing printed or logged\n";
    return kBatchRefused;
  }
  if (settings.check) return ListRows(settings, shown, input, checked, streams.out);
  return PrintRows(settings, shown, input, checked, clock, streams, stopSignal, from);
}

}  // namespace parvelt

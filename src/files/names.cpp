#include "files/names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/errors.h"
#include "files/file_lock.h"

namespace parvelt {

namespace {

// ASCII only: the names the program uses are ASCII, and other bytes must match as they are.
char Lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// A rename that never replaces an existing name.
ErrorCode RenameNoReplace(const std::string& src, const std::string& dst) {
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return kOk;
  if (errno != EINVAL && errno != ENOSYS) return FileErrorCode(errno);
  // A file system without the no-replace rename: a hard link fails on an existing name too.
  if (link(src.c_str(), dst.c_str()) != 0) return FileErrorCode(errno);
  unlink(src.c_str());
  return kOk;
}

}  // namespace

// The one name rule of every data file and every operation on it (reading, writing, appending,
// deleting, renaming): the name in lower case when a file has it, else the first name in byte
// order that matches without regard to case. Two spellings of one name therefore always reach the
// same file, whichever spelling a routine asks for.
std::string FindName(const std::string& dir, std::string_view name) {
  std::string lower(name);
  for (char& ch : lower) ch = Lower(ch);
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) {
    // A folder that may not be listed can still hold the file under the name as asked: it is
    // then reached by that name, so that opening it says why it cannot be had (or reads it),
    // rather than that there is no such file.
    for (const std::string& exact : {lower, std::string(name)}) {
      struct stat st {};
      if (lstat(DataPath(dir, exact).c_str(), &st) == 0 || errno == EACCES) return exact;
    }
    return {};
  }
  std::string found;
  while (dirent* entry = readdir(folder)) {
    std::string_view candidate = entry->d_name;
    if (!SameName(candidate, name)) continue;
    if (candidate == lower) {
      found = candidate;
      break;
    }
    if (found.empty() || candidate < found) found = candidate;
  }
  closedir(folder);
  return found;
}

std::string DataPath(const std::string& dir, std::string_view name) {
  return dir + "/" + std::string(name);
}

// Another station may be appending to the file: the deletion waits for its lock, and a file
// renamed meanwhile is looked up again by its name.
ErrorCode DeleteDataFile(const std::string& dir, std::string_view name, Clock& clock) {
  const std::string found = FindName(dir, name);
  if (found.empty()) return kFileNotFound;
  const std::string path = DataPath(dir, found);
  int held = -1;
  if (const ErrorCode code = OpenLocked(path, clock, held)) return code;
  const ErrorCode code = unlink(path.c_str()) == 0 ? kOk : FileErrorCode(errno);
  close(held);
  return code;
}

ErrorCode RenameDataFile(const std::string& dir, std::string_view from, std::string_view to,
                         Clock& clock) {
  const std::string source = FindName(dir, from);
  if (source.empty()) return kFileNotFound;
  const std::string existing = FindName(dir, to);
  if (!existing.empty() && existing != source) return kNameExists;
  const std::string src = DataPath(dir, source);
  const std::string dst = DataPath(dir, to);
  int held = -1;
  if (const ErrorCode code = OpenLocked(src, clock, held)) return code;
  const ErrorCode code = RenameNoReplace(src, dst);
  close(held);
  return code;
}

}  // namespace parvelt

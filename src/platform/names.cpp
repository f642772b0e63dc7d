/*
 * Looks files up in a folder without regard to ASCII case, and deletes or renames them through
 * that lookup. FindName turns the caller's spelling into the one on the disk, and DataPath joins a
 * name to the folder for the system call. Nothing is remembered between calls, so each lookup
 * scans the folder again.
 */
#include "platform/names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/errors.h"

namespace parvelt {

namespace {

// ASCII only: the names the program uses are ASCII, and other bytes must match as they are.
char Lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

// An exact match wins at once; otherwise the lowest spelling in byte order, so the order readdir
// gives does not matter: with Log.txt and LOG.TXT there, log.txt finds LOG.TXT. Empty when nothing
// matches or the folder cannot be opened.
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

std::string DataPath(const std::string& dir, std::string_view name) {
  return dir + "/" + std::string(name);
}

int DeleteDataFile(const std::string& dir, std::string_view name) {
  const std::string found = FindName(dir, name);
  if (found.empty()) return kFileNotFound;
  if (unlink(DataPath(dir, found).c_str()) != 0) return FileErrorCode(errno);
  return kOk;
}

int RenameDataFile(const std::string& dir, std::string_view from, std::string_view to) {
  const std::string source = FindName(dir, from);
  if (source.empty()) return kFileNotFound;
  const std::string existing = FindName(dir, to);
  // A match that is the source itself passes, so log.txt can become LOG.TXT.
  if (!existing.empty() && existing != source) return kNameExists;
  const std::string src = DataPath(dir, source);
  const std::string dst = DataPath(dir, to);
  // The kernel refuses an existing target here, which catches one created since the scan.
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return kOk;
  if (errno != EINVAL && errno != ENOSYS) return FileErrorCode(errno);
  // A file system without the no-replace rename: a hard link fails on an existing name too.
  if (link(src.c_str(), dst.c_str()) != 0) return FileErrorCode(errno);
  unlink(src.c_str());
  return kOk;
}

}  // namespace parvelt

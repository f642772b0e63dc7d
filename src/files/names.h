// Names of the data folder's files, matched without regard to case, as on the system the files
// come from: "FROM.shp" finds from.shp, FROM.SHP or From.Shp, the lower-case name winning over
// another spelling. A name is a bare file name inside one folder (dir), never a path of its own.
// Nothing here throws for a failed operation: every call returns kOk or a code of
// base/errors.h.
#pragma once

#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/errors.h"

namespace parvelt {

// The mode every data file (and a printer file) is created with, under the umask as every Unix
// tool does: with umask 002 in a setgid folder shared by one group, a log that one station's
// account made is one the others may append to.
inline constexpr unsigned kNewFileMode = 0666;

// The name under which a file of the folder exists (the lower-case name when there is such a
// file, else the first match in byte order); empty when there is none. Every open, delete and
// rename of a data file goes through this rule.
std::string FindName(const std::string& dir, std::string_view name);

// The path of a name in the folder.
std::string DataPath(const std::string& dir, std::string_view name);

// Deletes a file (kFileNotFound when there is none), holding its lock (files/file_lock.h).
[[nodiscard]] ErrorCode DeleteDataFile(const std::string& dir, std::string_view name, Clock& clock);
// Renames a file, holding its lock; never over an existing name, whatever its case (kNameExists).
[[nodiscard]] ErrorCode RenameDataFile(const std::string& dir, std::string_view from,
                                       std::string_view to, Clock& clock);

}  // namespace parvelt

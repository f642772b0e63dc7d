// Running the real program (or a helper executable) as a child process from a test: arguments,
// working folder and extra environment in, exit status and the two output streams out. The child
// runs in a process group of its own; every run is bounded by a time limit after which that group
// is killed, and when the child has ended, whatever is left in its group is killed too.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace parvelt::test {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + the signal that ended it
  bool timedOut = false;
  std::string out;
  std::string err;
  long maxRssKb = 0;  // the child's peak resident memory
};

struct ProcessSetup {
  std::vector<std::string> args;                         // args[0] is the program's path
  std::string cwd;                                       // empty: the test's own
  std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) ours
  std::string input;                                     // fed on standard input
  std::string inputFile;  // when set, standard input is this file (/dev/null) instead of `input`
  int timeoutMs = 30'000;
};

ProcessResult RunProcess(const ProcessSetup& setup);
// For a child that a test forked into a process group of its own (setpgid(0, 0) in the child):
// waits for it to end, kills what is left in its group (a process it started), then reaps it.
// Its wait status, or -1 when it is no child of ours.
int ReapGroup(pid_t leader);
// Whether a process that is not a zombie runs with this id, or in the group with this id.
bool ProcessAlive(pid_t pid);
bool GroupAlive(pid_t group);
// Mounts a tmpfs of the size ("4k") at folder in a mount namespace of this process's own, so that
// no other process sees it and it goes with this one; the programs it starts from then on see it.
// False, with the reason, when that cannot be had (not root). For a disk that fills up.
bool MountSmallDisk(const std::string& folder, const char* size, std::string& why);
// The usual case: a program with its arguments in a folder, with extra environment.
ProcessResult RunIn(const std::string& cwd, std::vector<std::string> args,
                    std::vector<std::pair<std::string, std::string>> env = {});

// A fresh temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace parvelt::test

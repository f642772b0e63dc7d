#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace parvelt::test {

namespace {

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

// Everything the child needs, made before the fork: a test that runs programs from several
// threads (the stations test) must not let the child allocate, since another thread may hold the
// allocator's lock at the fork (the sanitizers' allocator has no fork handler), and the child would
// hang before its exec.
struct ChildPlan {
  std::vector<std::string> envText;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

ChildPlan PlanChild(const ProcessSetup& setup) {
  ChildPlan plan;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& pair : setup.env) replaced = replaced || pair.first == name;
    if (!replaced) plan.envText.emplace_back(text);
  }
  for (const auto& [name, value] : setup.env)
    plan.envText.emplace_back(name).append("=").append(value);
  for (const std::string& arg : setup.args) plan.argv.push_back(const_cast<char*>(arg.c_str()));
  plan.argv.push_back(nullptr);
  for (std::string& text : plan.envText) plan.envp.push_back(text.data());
  plan.envp.push_back(nullptr);
  return plan;
}

// Only async-signal-safe calls from here to the exec.
[[noreturn]] void ExecChild(const ProcessSetup& setup, const ChildPlan& plan, int in, int out,
                            int err) {
  // A group of its own, so that what the program leaves behind (a sanitizer's tracer, a helper it
  // started) goes with it.
  setpgid(0, 0);
  if (!setup.inputFile.empty()) {
    in = open(setup.inputFile.c_str(), O_RDONLY);
    if (in < 0) _exit(126);
  }
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(126);
  execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  _exit(127);
}

// Moves what is ready between the pipes and the strings; false when all pipes are done.
bool Pump(int& inFd, std::string_view& input, int fds[2], std::string* outs[2], int waitMs) {
  pollfd polls[3];
  int n = 0;
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) polls[n++] = {fds[i], POLLIN, 0};
  }
  if (inFd >= 0) polls[n++] = {inFd, POLLOUT, 0};
  if (n == 0) return false;
  if (poll(polls, static_cast<nfds_t>(n), waitMs) <= 0) return true;
  for (int p = 0; p < n; ++p) {
    if (polls[p].revents == 0) continue;
    if (polls[p].fd == inFd) {
      ssize_t w = write(inFd, input.data(), input.size());
      if (w > 0) input.remove_prefix(static_cast<size_t>(w));
      if (w < 0 || input.empty()) {
        close(inFd);
        inFd = -1;
      }
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (polls[p].fd != fds[i]) continue;
      char buf[65536];
      ssize_t r = read(fds[i], buf, sizeof buf);
      if (r > 0) {
        outs[i]->append(buf, static_cast<size_t>(r));
      } else {
        close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  return true;
}

}  // namespace

ProcessResult RunProcess(const ProcessSetup& setup) {
  ProcessResult result;
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
      pipe2(errPipe, O_CLOEXEC) != 0) {
    return result;
  }
  const ChildPlan plan = PlanChild(setup);
  const pid_t pid = fork();
  if (pid == 0) ExecChild(setup, plan, inPipe[0], outPipe[1], errPipe[1]);
  setpgid(pid, pid);  // also here, so that the group exists whichever of the two runs first
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  signal(SIGPIPE, SIG_IGN);
  int inFd = inPipe[1];
  if (setup.input.empty()) {
    close(inFd);
    inFd = -1;
  }
  std::string_view input = setup.input;
  int fds[2] = {outPipe[0], errPipe[0]};
  std::string* outs[2] = {&result.out, &result.err};
  const int64_t deadline = NowMs() + setup.timeoutMs;
  while (Pump(inFd, input, fds, outs, 50)) {
    if (NowMs() > deadline) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
      break;
    }
  }
  for (int fd : {inFd, fds[0], fds[1]}) {
    if (fd >= 0) close(fd);
  }
  // The child is waited for but left unreaped (WNOWAIT) until its group is killed: while it is a
  // zombie its process id, and so the group id, cannot be given to another process.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0) {
    if (!result.timedOut && NowMs() > deadline) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
    }
    usleep(2000);
  }
  kill(-pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.maxRssKb = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

namespace {

// The state and process group of /proc/PID/stat; false when there is no such process.
bool ReadStat(const std::string& pid, char& state, pid_t& group) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  // The name in parentheses may hold blanks and parentheses: the fields follow the last ')'.
  std::istringstream fields(text.substr(text.rfind(')') + 1));
  pid_t parent = 0;
  return static_cast<bool>(fields >> state >> parent >> group);
}

}  // namespace

int ReapGroup(pid_t leader) {
  // Left a zombie (WNOWAIT) until the group is killed, so that its id cannot be reused meanwhile.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return -1;
  }
  kill(-leader, SIGKILL);
  int status = 0;
  return waitpid(leader, &status, 0) == leader ? status : -1;
}

bool ProcessAlive(pid_t pid) {
  char state = 0;
  pid_t group = 0;
  return ReadStat(std::to_string(pid), state, group) && state != 'Z' && state != 'X';
}

bool GroupAlive(pid_t group) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    pid_t its = 0;
    if (ReadStat(name, state, its) && its == group && state != 'Z' && state != 'X') return true;
  }
  return false;
}

ProcessResult RunIn(const std::string& cwd, std::vector<std::string> args,
                    std::vector<std::pair<std::string, std::string>> env) {
  ProcessSetup setup;
  setup.args = std::move(args);
  setup.cwd = cwd;
  setup.env = std::move(env);
  return RunProcess(setup);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "parvelt-run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool MountSmallDisk(const std::string& folder, const char* size, std::string& why) {
  const std::string options = std::string("size=") + size;
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace parvelt::test

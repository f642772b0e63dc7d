// The CUPS queues: "lp" / "lp:QUEUE" is fed the printer's own bytes through `lp -o raw`, and
// "cups" / "cups:QUEUE" gets them as text (rendered_text.cpp) with the options of a page a label,
// or of the log's landscape pages, for a queue that renders the text itself. lp is started for
// each job and takes it on its standard input: a socket rather than a pipe, so that a vanished lp
// is an error code and not a SIGPIPE, and the send is the non-blocking loop every target uses
// (printer.cpp). lp's standard error is kept, with its messages in English, to tell its failures
// apart (lp_messages.cpp); once lp has failed, the rest of the job is dropped without a further
// word. A queue takes the job whole at its end: a job that failed has printed nothing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/errors.h"
#include "files/io.h"
#include "printer/printer.h"
#include "printer/targets.h"

extern char** environ;

namespace parvelt {

namespace {

// The environment lp runs in: the caller's, with lp's messages in English, so that they can be
// told apart.
std::vector<std::string> LpEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.rfind("LC_", 0) == 0 || text.rfind("LANG=", 0) == 0 || text.rfind("LANGUAGE=", 0) == 0)
      continue;
    env.emplace_back(text);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

// The null-ended list of C strings posix_spawn takes.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

class LpPrinter : public PrinterDevice {
 public:
  LpPrinter(Clock& clock, int fd, int errFd, pid_t pid, int stallLimitMs, bool renders)
      : clock_(clock),
        fd_(fd),
        errFd_(errFd),
        pid_(pid),
        stallLimitMs_(stallLimitMs),
        queueRequest_(QueueRequest(fd)),
        renders_(renders) {}
  bool JobAtEnd() const override { return true; }
  ~LpPrinter() override {
    // An abandoned job is cancelled, not sent half-printed.
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    if (errFd_ >= 0) close(errFd_);
  }

 private:
  ErrorCode Send(std::string_view bytes) override {
    const std::string text = renders_ ? RenderableText(bytes) : std::string();
    const std::string_view job = renders_ ? std::string_view(text) : bytes;
    const int err = SendAll(
        clock_, fd_, queueRequest_, job, stallLimitMs_, wait_,
        [this](const char* data, size_t size) { return send(fd_, data, size, MSG_NOSIGNAL); });
    if (err == 0) {
      wrote_ = wrote_ || !job.empty();
      return kOk;
    }
    const ErrorCode code = PrinterErrorCode(err);
    if (code != kPrinterFault) return code;
    // lp has gone: what it said tells why, and the rest of the job has nowhere to go.
    return Drop(Finish());
  }
  ErrorCode End() override { return Dropped() ? kOk : Finish(); }

  // Ends the job and waits for lp; its exit and its message give the code.
  ErrorCode Finish() {
    close(fd_);
    fd_ = -1;
    int status = 0;
    const int64_t start = clock_.NowMs();
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (clock_.NowMs() - start > stallLimitMs_) return kPrinterTimeout;  // the destructor ends it
      DrainErrors();
      clock_.Poll(nullptr, 0, WaitSlice(wait_, 5));
    }
    pid_ = -1;
    DrainErrors();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return kOk;
    return LpFailureCode(errors_, wrote_);
  }
  void DrainErrors() {
    char buffer[512];
    ssize_t n = 0;
    while (errors_.size() < 4096 &&
           (n = Restarted([&] { return read(errFd_, buffer, sizeof buffer); })) > 0)
      errors_.append(buffer, static_cast<size_t>(n));
  }

  Clock& clock_;
  int fd_;
  int errFd_;
  pid_t pid_;
  int stallLimitMs_;
  unsigned long queueRequest_;
  bool renders_;
  bool wrote_ = false;
  std::string errors_;
};

// Starts lp for the job, its standard input jobFd and its standard error errFd; posix_spawnp's
// result (0, or the errno of a start that failed).
int SpawnLp(const std::string& target, PrintJob job, int jobFd, int errFd, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, jobFd, 0);
  // lp's "request id is ..." must not land on the program's screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  std::vector<std::string> args = LpArguments(target, job);
  std::vector<char*> argv = Pointers(args);
  std::vector<std::string> env = LpEnvironment();
  std::vector<char*> envp = Pointers(env);
  // The program ignores SIGPIPE; lp gets the usual disposition back.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const int rc = posix_spawnp(&pid, "lp", &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// The -o options of a job: the printer's bytes as they are, or a rendering queue's page.
std::vector<std::string> LpOptions(bool renders, PrintJob job) {
  if (!renders) return {"raw"};
  if (job == PrintJob::kLabels) {
    // One label a 5 x 3 inch page: 18 lines at 6 an inch, 49 columns at 10 an inch, no margins.
    return {"document-format=text/plain",
            "media=Custom.5x3in",
            "cpi=10",
            "lpi=6",
            "page-left=0",
            "page-right=0",
            "page-top=0",
            "page-bottom=0"};
  }
  // The 136-column condensed printout: 17 characters an inch across a landscape letter page.
  return {"document-format=text/plain", "media=Letter", "landscape", "cpi=17", "lpi=8"};
}

}  // namespace

ErrorCode OpenLp(const std::string& target, PrintJob job, Clock& clock,
                 std::unique_ptr<PrinterDevice>& out, int stallLimitMs) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return kDeviceUnavailable;
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(sv[0]);
    close(sv[1]);
    return kDeviceUnavailable;
  }
  pid_t pid = 0;
  const int rc = SpawnLp(target, job, sv[1], err[1], pid);
  close(sv[1]);
  close(err[1]);
  if (rc != 0) {
    close(sv[0]);
    close(err[0]);
    // No lp on the PATH is no printer; one that may not be run is not allowed.
    return PrinterErrorCode(rc);
  }
  fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  fcntl(err[0], F_SETFL, fcntl(err[0], F_GETFL) | O_NONBLOCK);
  out = std::make_unique<LpPrinter>(clock, sv[0], err[0], pid, stallLimitMs,
                                    target.rfind("cups", 0) == 0);
  return kOk;
}

bool IsQueueTarget(const std::string& target, std::string_view kind) {
  if (target.rfind(kind, 0) != 0) return false;
  return target.size() == kind.size() || target[kind.size()] == ':';
}

std::vector<std::string> LpArguments(const std::string& target, PrintJob job) {
  const size_t colon = target.find(':');
  const std::string queue = colon == std::string::npos ? "" : target.substr(colon + 1);
  std::vector<std::string> args{"lp"};
  if (!queue.empty()) args.insert(args.end(), {"-d", queue});
  for (const std::string& option : LpOptions(IsQueueTarget(target, "cups"), job))
    args.insert(args.end(), {"-o", option});
  return args;
}

}  // namespace parvelt

#include "base/signals.h"

#include <pthread.h>

#include <csignal>
#include <cstring>
#include <initializer_list>
#include <system_error>

namespace parvelt {

namespace {
volatile sig_atomic_t gSignal = 0;
volatile sig_atomic_t gStopRequested = 0;
volatile sig_atomic_t gBatchStop = 0;
void OnSignal(int sig) { gSignal = sig; }
void OnStop(int /*sig*/) { gStopRequested = 1; }

// signal() and raise() are async-signal-safe: the second request dies of its own signal.
void OnBatchSignal(int sig) {
  if (gBatchStop == 0) {
    gBatchStop = sig;
    return;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}
}  // namespace

int PendingSignal() { return gSignal; }

// Without SA_RESTART, so that a blocked read returns and the program can unwind. SIGINT only comes
// from outside: the terminal is in raw mode, so Ctrl-C arrives as a key.
void InstallSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Every signal whose default ends the program without a core, so that none of them leaves the
  // terminal raw and in the alternate screen (a stray kill -USR1, an alarm from a wrapper).
  for (int sig :
       {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL}) {
    sigaction(sig, &sa, nullptr);
  }
  // Ours rather than ncurses' (it installs one only where none is set), so that the keypad mode
  // we set is taken back too before the stop.
  sa.sa_handler = OnStop;
  sigaction(SIGTSTP, &sa, nullptr);
  // A printer whose reader has gone (a FIFO, a pipe) is a write that fails with EPIPE, reported
  // like any printer fault, not the end of the program.
  signal(SIGPIPE, SIG_IGN);
}

void InstallBatchSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnBatchSignal;
  sa.sa_flags = SA_RESTART;  // the batch goes on with the row it is on
  // Each blocks the others while it is handled, so that of two sent at once the first to be
  // delivered is the request and the second ends the process.
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int BatchStopSignal() { return gBatchStop; }

void NoteHangUp() { NoteSignal(SIGHUP); }

void NoteSignal(int sig) {
  if (gSignal == 0) gSignal = sig;
}

bool TakeStopRequest() {
  if (gStopRequested == 0) return false;
  gStopRequested = 0;
  return true;
}

// SIGSTOP rather than SIGTSTP again: a process group without a job-control shell above it (a
// service, a tmux pane's command) would have the default SIGTSTP thrown away and not stop.
void StopUntilContinued() { std::raise(SIGSTOP); }

bool StartQuietThread(std::thread& thread, std::function<void()> body, bool withSigpipe) {
  // The new thread takes the mask of the thread that makes it.
  sigset_t all, old;
  sigfillset(&all);
  if (withSigpipe) sigdelset(&all, SIGPIPE);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  bool made = true;
  try {
    thread = std::thread(std::move(body));
  } catch (const std::system_error&) {
    made = false;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return made;
}

}  // namespace parvelt

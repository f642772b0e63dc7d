#include "platform/signals.h"

#include <csignal>
#include <cstring>
#include <initializer_list>

namespace parvelt {

namespace {
volatile sig_atomic_t gSignal = 0;
void OnSignal(int sig) { gSignal = sig; }
}  // namespace

int PendingSignal() { return gSignal; }

// Without SA_RESTART, so that a blocked read returns and the program can unwind.
void InstallSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
  // A printer whose reader has gone (a FIFO, a pipe) is a write that fails with EPIPE, reported
  // like any printer fault, not the end of the program.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace parvelt

// The signals that end or stop the program. The handlers only note the signal; the program sees it
// at its next check point (a blocked read returns), unwinds and exits with 128 + the signal. A stop
// request (SIGTSTP) is served by the terminal, which must give the screen back before stopping.
#pragma once

#include <functional>
#include <thread>

namespace parvelt {

// The signal that asked the program to end, or 0.
int PendingSignal();
// Also ignores SIGPIPE, so that a printer's vanished reader is an error code.
void InstallSignalHandlers();
// Ends the program as a hang-up would: the terminal went away without one.
void NoteHangUp();
// Ends the program as the signal would have, unless another came first (Ctrl-C at the size
// notice, where no screen can take it as a key).
void NoteSignal(int sig);
// Whether a SIGTSTP arrived since the last call.
bool TakeStopRequest();
// Stops the process until a SIGCONT.
void StopUntilContinued();

// For a batch, which has no screen to give back: the first SIGINT, SIGTERM or SIGHUP asks it to
// stop after the row it is on (BatchStopSignal), a second one ends the process at once, as the
// signal's default would. SIGPIPE is ignored as above.
void InstallBatchSignalHandlers();
// The signal that asked the batch to stop, or 0. It is kept apart from PendingSignal, so that a
// wait for the log's lock goes on to log the row being finished.
int BatchStopSignal();

// Starts body on a thread of its own that blocks every signal from its first instruction, so that
// the program's handlers and timers (the lock wait's ticker, a resize, an interrupt) all stay with
// the thread that set them. withSigpipe leaves SIGPIPE open: a write to a pipe whose reader has
// gone raises it in the thread that wrote, and it must have the program's disposition there
// (ignored, or the end of the program, as `parvelt --log-csv | head` expects). False, and nothing
// started, when no thread can be made.
bool StartQuietThread(std::thread& thread, std::function<void()> body, bool withSigpipe = false);

}  // namespace parvelt

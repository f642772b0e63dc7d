// The signals that end or stop the program. The handlers only note the signal; the program sees it
// at its next check point (a blocked read returns), unwinds and exits with 128 + the signal. A stop
// request (SIGTSTP) is served by the terminal, which must give the screen back before stopping.
#pragma once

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

}  // namespace parvelt

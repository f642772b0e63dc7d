// The signals that end the program. The handlers only note the signal; the program sees it at its
// next check point (a blocked read returns), unwinds and exits with 128 + the signal.
#pragma once

namespace parvelt {

// The signal that asked the program to end, or 0.
int PendingSignal();
// Also ignores SIGPIPE, so that a printer's vanished reader is an error code.
void InstallSignalHandlers();

}  // namespace parvelt

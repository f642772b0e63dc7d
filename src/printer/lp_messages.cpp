// What lp's failures mean for the operator. CUPS' lp ends with exit status 1 whatever went wrong,
// so its failures are told apart by the message it leaves on standard error, read in English (lp
// runs with LC_ALL=C, lp_queue.cpp). A message not in the table is a refusal of the queue's own
// (68); an empty job refused for having no file is no failure.
#include <array>

#include "base/errors.h"
#include "printer/printer.h"

namespace parvelt {

namespace {

struct LpMessage {
  std::string_view text;
  ErrorCode code;
};

constexpr std::array<LpMessage, 5> kLpMessages{{
    // A queue that does not exist, or no scheduler to ask.
    {"The printer or class does not exist.", kPathNotFound},
    {"No default destination.", kPathNotFound},
    {"is not accepting jobs.", kDeviceUnavailable},
    {"Not allowed to print.", kPermissionDenied},
    {"No file in print request.", kDeviceUnavailable},
}};

}  // namespace

ErrorCode LpFailureCode(std::string_view message, bool wroteAnything) {
  if (!wroteAnything && message.find("No file in print request.") != std::string_view::npos)
    return kOk;
  for (const LpMessage& known : kLpMessages) {
    if (message.find(known.text) != std::string_view::npos) return known.code;
  }
  return kDeviceUnavailable;
}

}  // namespace parvelt

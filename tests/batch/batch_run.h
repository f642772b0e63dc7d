// A batch run in a session's folder, as the batch tests drive it: its input from a string, its
// standard output and error kept, and the log read back without the date and time.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "support/rig.h"

namespace parvelt::test {

inline int NoSignal() { return 0; }

struct BatchRun {
  int status = -1;
  std::string out, err;
};

// RunLabelBatch with settings, input on its standard input, on the session's clock.
inline BatchRun RunBatchWith(Session& s, const BatchSettings& settings,
                             const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  BatchStreams streams(in, out, err, false);
  BatchRun run;
  run.status = RunLabelBatch(settings, s.clock, streams, NoSignal);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The log's records without their date and time (the first 25 bytes of a line).
inline std::vector<std::string> RecordTails(const std::string& log) {
  std::vector<std::string> tails;
  for (size_t start = 0; start < log.size();) {
    const size_t end = log.find("\r\n", start);
    tails.push_back(log.substr(start + 25, end - start - 25));
    start = end == std::string::npos ? log.size() : end + 2;
  }
  return tails;
}

}  // namespace parvelt::test

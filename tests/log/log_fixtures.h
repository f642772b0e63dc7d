// Shipping logs for the viewer and maintenance tests, written the way the log's writer lays them
// out: nine quoted fields, commas between, CR LF at the end.
#pragma once

#include <string>
#include <vector>

namespace parvelt::test {

inline std::string LogLine(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "\"" : ",\"") + field + "\"";
  return line + "\r\n";
}

// Record n (1-based) of a made-up log; its company is "Company n".
inline std::vector<std::string> NumberedFields(int n) {
  const std::string k = std::to_string(n);
  return {"12-14-1990",   "09:05:27",          std::to_string(n % 100),
          "Company " + k, k + " Harbour Road", "Halifax",
          "Nova Scotia",  "B3H 1A1",           "Comment " + k};
}

inline std::string NumberedLog(int records) {
  std::string log;
  for (int n = 1; n <= records; ++n) log += LogLine(NumberedFields(n));
  return log;
}

}  // namespace parvelt::test

// The log viewer over an arbitrary ship.shp, browsed with keys the input chooses: the first byte
// gives how many of the next bytes are keys (forward, back, an extended key, Enter), the rest is
// the log. Q keys after them end the viewer and any error report. The viewer must come
// back, and a log of short plain records shows its true record count.
#include <array>

#include "fuzz.h"
#include "log/viewer.h"
#include "support/rig.h"

namespace parvelt::fuzz {

namespace {

const std::array<Key, 5> kKeys{Key{'x', 0}, Key{'B', 0}, Key{'b', 0}, test::kEnter, test::kDown};

// Whether every field fits its place on the form and holds no cursor-moving code.
bool ShortAndPlain(const std::vector<ReferenceRecord>& records) {
  for (const ReferenceRecord& record : records) {
    for (const std::string& field : record.fields) {
      if (field.size() > 19) return false;
      for (char ch : field) {
        if (ch < 32 || ch > 126) return false;
      }
    }
  }
  return true;
}

}  // namespace

int FuzzLogViewer(const uint8_t* data, size_t size) {
  const size_t keyCount = size == 0 ? 0 : std::min<size_t>(data[0] % 16, size - 1);
  const std::string_view log(reinterpret_cast<const char*>(data) + 1 + keyCount,
                             size == 0 ? 0 : size - 1 - keyCount);
  test::Session s;
  s.spareKeysAllowed = true;
  s.WriteFile("ship.shp", log);
  for (size_t i = 0; i < keyCount; ++i) s.Press(kKeys[data[1 + i] % kKeys.size()]);
  s.Type("QQQQQQQQ");
  const bool returned = s.RunRoutine(ViewLog);
  Require(returned && !s.jumped, "the viewer returns to the maintenance menu");
  const std::vector<ReferenceRecord> records = ReferenceRecords(log);
  if (ShortAndPlain(records) && (records.empty() || records.back().whole)) {
    const std::string total = " " + std::to_string(records.size()) + " ";
    Require(
        s.Text(22, 22, 24 + static_cast<int>(total.size())) == "Total Number of Records " + total,
        "the total is the number of records");
  }
  return 0;
}

}  // namespace parvelt::fuzz

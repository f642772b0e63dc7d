// Loading the return address from an arbitrary from.shp, in the test rig: each of slots 1 to 6
// gets the file's item in its turn, or keeps what it held when the file ran out first; whatever
// the error trap shows is answered with keys, so the run always ends.
#include "entry/fromaddress.h"
#include "fuzz.h"
#include "support/rig.h"

namespace parvelt::fuzz {

namespace {

Lines Defaults() {
  test::Session s;
  s.RunRoutine([](App& app) { LoadFromAddress(app, app.FromLines); });
  return s.app.FromLines;
}

}  // namespace

int FuzzFromAddress(const uint8_t* data, size_t size) {
  static const Lines kDefaults = Defaults();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  test::Session s;
  s.spareKeysAllowed = true;
  s.WriteFile("from.shp", bytes);
  s.Type(std::string(4, '\r'));
  s.app.FromLines[6] = "kept";
  const bool returned = s.RunRoutine([](App& app) { LoadFromAddress(app, app.FromLines); });
  Require(returned && !s.jumped, "the load returns to its caller");
  ReferenceReader reference(bytes);
  std::string item;
  bool more = true;
  for (int slot = 1; slot <= 6; ++slot) {
    more = more && reference.ReadItem(item);
    const std::string& want = more ? item : slot == 6 ? std::string("kept") : kDefaults[slot];
    Require(s.app.FromLines[slot] == want, "a slot holds the file's item or what it had");
  }
  return 0;
}

}  // namespace parvelt::fuzz

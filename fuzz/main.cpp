// One fuzz target as a libFuzzer executable; the build names its entry in PARVELT_FUZZ_ENTRY.
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return parvelt::fuzz::PARVELT_FUZZ_ENTRY(data, size);
}

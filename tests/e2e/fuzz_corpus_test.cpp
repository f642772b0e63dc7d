// Every fuzz entry over its committed seeds, so an ordinary test run checks what the fuzzers
// found worth keeping (and that the entries build with the normal compiler).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz.h"

namespace parvelt::test {
namespace {

std::string gInput;  // the seed being run, for the failure message

void ReportFailure(const char* what) { ADD_FAILURE() << gInput << ": " << what; }

TEST(FuzzCorpus, EveryEntryHoldsOverItsSeeds) {
  fuzz::SetFailureHandler(ReportFailure);
  for (const fuzz::Target& target : fuzz::kTargets) {
    const std::filesystem::path folder = std::filesystem::path(PARVELT_FUZZ_CORPUS) / target.name;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      gInput = entry.path().string();
      target.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++seeds;
    }
    EXPECT_GE(seeds, 3) << target.name;
  }
  fuzz::SetFailureHandler(nullptr);
}

}  // namespace
}  // namespace parvelt::test

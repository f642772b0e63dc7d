// Makes a scripted run that leaves part of its script unused fail the test that ran it: a check
// scheduled after the program ended would otherwise pass without checking anything.
#include <gtest/gtest.h>

#include "support/rig.h"

namespace parvelt::test {
namespace {

void FailTheTest(const std::string& what) { ADD_FAILURE() << what; }

const bool kInstalled = [] {
  UnusedScriptReporter = FailTheTest;
  return true;
}();

}  // namespace
}  // namespace parvelt::test

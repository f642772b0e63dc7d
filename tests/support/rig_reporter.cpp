// Makes a scripted run that leaves part of its script unused fail the test that ran it: a check
// scheduled after the program ended would otherwise pass without checking anything.
#include <gtest/gtest.h>

#include "support/rig.h"

namespace parvelt::test {
namespace {

void FailTheTest(const std::string& what) { ADD_FAILURE() << what; }

// UnusedScriptReporter is a plain pointer, constant-initialized to null before any dynamic
// initializer runs, so the order of the two files' initializers does not matter.
const bool kInstalled = [] {  // NOLINT(cppcoreguidelines-interfaces-global-init)
  UnusedScriptReporter = FailTheTest;
  return true;
}();

}  // namespace
}  // namespace parvelt::test

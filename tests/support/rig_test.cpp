// The rig's own promise: a session that leaves part of its script unused says what, so a check
// scheduled after the program ended cannot pass without checking.
#include "support/rig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace parvelt::test {
namespace {

std::vector<std::string> reported;

void Record(const std::string& what) { reported.push_back(what); }

// The reports of one session, built and run by script and destroyed here.
std::vector<std::string> ReportsOf(const std::function<void(Session&)>& script) {
  void (*const before)(const std::string&) = UnusedScriptReporter;
  UnusedScriptReporter = Record;
  reported.clear();
  {
    Session s;
    s.WithReturnAddress();
    script(s);
  }
  UnusedScriptReporter = before;
  return reported;
}

TEST(Rig, ReportsWhatTheRunLeftUnused) {
  struct Case {
    const char* what;
    std::function<void(Session&)> script;
    const char* report;  // nullptr: nothing to report
  };
  const Case cases[] = {
      {"all used", [](Session& s) { s.At(10).Type("q").Run(); }, nullptr},
      {"a check after the end",
       [](Session& s) {
         s.At(10).Type("q");
         s.At(20).Check([] { ADD_FAILURE() << "ran after the program ended"; });
         s.Run();
       },
       "the run ended with the script unused: a check at 20.000 s"},
      {"keys after the end",
       [](Session& s) {
         s.At(10).Type("q");
         s.At(12.5).Type("xy");
         s.Run();
       },
       "the run ended with the script unused: 2 key(s) at 12.500 s"},
      {"keys taken in, never read",
       [](Session& s) {
         s.At(10).Type("qzz");
         s.Run();
       },
       "the run ended with the script unused: 2 key(s) taken in but never read"},
      {"left keys taken by the test",
       [](Session& s) {
         s.At(10).Type("qzz");
         s.Run();
         EXPECT_EQ(s.TakeLeftKeys(), (std::vector<Key>{CharKey('z'), CharKey('z')}));
       },
       nullptr},
      {"spare keys allowed",
       [](Session& s) {
         s.spareKeysAllowed = true;
         s.At(10).Type("qzz");
         s.At(20).Type("x");
         s.Run();
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> reports = ReportsOf(c.script);
    if (c.report == nullptr) {
      EXPECT_TRUE(reports.empty());
    } else {
      EXPECT_EQ(reports, std::vector<std::string>{c.report});
    }
  }
}

}  // namespace
}  // namespace parvelt::test

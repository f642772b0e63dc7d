#include "log/record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_fixtures.h"

namespace parvelt::test {
namespace {

const std::vector<std::string> kShipped{
    "12-14-1990", "09:05:27",    "2",       "Northern Supply Ltd.", "45 Harbour Road",
    "Halifax",    "Nova Scotia", "B3H 1A1", "Fragile, this side up"};

TEST(IsTornRecord, WhatAKilledAppendLeaves) {
  const std::string whole = LogLine(kShipped).substr(0, LogLine(kShipped).size() - 2);
  struct Case {
    const char* name;
    std::string line;
    bool torn;
  };
  const Case cases[] = {
      {"cut in the fourth item", whole.substr(0, 50), true},
      {"cut after a closing quote", whole.substr(0, 36), true},
      {"cut inside the last item", whole.substr(0, whole.size() - 3), true},
      {"only an opening quote", "\"", true},
      {"eight items", LogLine({"a", "b", "c", "d", "e", "f", "g", "h"}).substr(0, 31), true},
      {"whole but for CR LF", whole, false},
      {"whole but for LF", whole + "\r", false},
      {"ten items", LogLine({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}).substr(0, 39),
       false},
      {"a line not of the program", "notes, 3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTornRecord(c.line), c.torn) << c.name;
}

}  // namespace
}  // namespace parvelt::test

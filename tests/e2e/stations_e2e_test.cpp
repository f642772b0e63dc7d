// Three copies of the real program making label runs in one folder while two others save the
// return address, each in tmux: every run is logged once and whole, and from.shp, watched all the
// while, is always one whole saved address.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/tmux.h"

namespace parvelt::test {
namespace {

constexpr int kRunsEach = 20;
constexpr int kSavesEach = 4;

std::string AddressLine(const std::string& company) {
  return "\"" + company +
         "\",\"9 Dock Road\",\"Saint John\",\"New Brunswick\",\"E2L 4L1\",\"\"\r\n";
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Line(const TmuxProgram& tmux, const std::string& text) {
  tmux.Type(text);
  tmux.Keys({"Enter"});
}

// What a station was waiting for when it did not come, with its screen; empty when all came.
std::string Missed(const TmuxProgram& tmux, const std::string& what) {
  return "no " + what + " on the screen:\n" + tmux.Screen();
}

// Sample-label runs of one label each.
std::string MakeRuns(const TmuxProgram& tmux) {
  for (int run = 0; run < kRunsEach; ++run) {
    tmux.Keys({"s"});
    if (!tmux.WaitForText("How Many Labels?")) return Missed(tmux, "label count question");
    Line(tmux, "1");
    if (!tmux.WaitFor([&] { return tmux.MenuShown(); })) return Missed(tmux, "menu after a run");
  }
  return {};
}

std::string SaveAddresses(const TmuxProgram& tmux, const std::string& station) {
  for (int save = 0; save < kSavesEach; ++save) {
    tmux.Keys({"r"});
    if (!tmux.WaitForText("Is this the Right RETURN Address ?")) {
      return Missed(tmux, "return address question");
    }
    tmux.Keys({"n"});
    if (!tmux.WaitForText(" From Address ")) return Missed(tmux, "address form");
    Line(tmux, station + " save " + std::to_string(save));
    Line(tmux, "9 Dock Road");
    Line(tmux, "Saint John");
    Line(tmux, "New Brunswick");
    Line(tmux, "E2L 4L1");
    if (!tmux.WaitForText("Is This FROM Address Right (Y/N)?")) {
      return Missed(tmux, "address confirmation");
    }
    tmux.Keys({"y"});
    if (!tmux.WaitForText("Do you want this Address Saved (Y/N)?")) {
      return Missed(tmux, "save question");
    }
    tmux.Keys({"y"});
    if (!tmux.WaitFor([&] { return tmux.MenuShown(); })) return Missed(tmux, "menu after a save");
  }
  return {};
}

TEST(StationsEndToEnd, LabelRunsAndSavesInOneFolder) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir folder;
  folder.Write("from.shp", AddressLine("Initial Co"));
  std::set<std::string> allowed{AddressLine("Initial Co")};
  const std::vector<std::string> savers{"Station D", "Station E"};
  for (const std::string& station : savers) {
    for (int save = 0; save < kSavesEach; ++save) {
      allowed.insert(AddressLine(station + " save " + std::to_string(save)));
    }
  }

  std::vector<std::unique_ptr<TmuxProgram>> stations;
  for (int i = 0; i < 5; ++i) {
    stations.push_back(std::make_unique<TmuxProgram>());
    TmuxOptions options;
    options.folder = folder.path();
    options.printer = stations.back()->dir().Path("printer.prn");
    ASSERT_TRUE(stations.back()->Start(options));
  }
  for (const auto& station : stations) ASSERT_TRUE(station->ReachMenu()) << station->Screen();

  std::atomic<bool> done{false};
  std::atomic<long> reads{0};
  std::vector<std::string> wrong;
  std::thread watcher([&] {
    while (!done) {
      const std::string text = Slurp(folder.Path("from.shp"));
      ++reads;
      if (allowed.count(text) == 0 && wrong.size() < 5) wrong.push_back(text);
    }
  });
  std::vector<std::thread> drivers;
  std::vector<std::string> missed(5);  // each driver writes only its own
  for (int i = 0; i < 3; ++i) {
    drivers.emplace_back([&, i] { missed[i] = MakeRuns(*stations[i]); });
  }
  for (int i = 0; i < 2; ++i) {
    drivers.emplace_back([&, i] { missed[3 + i] = SaveAddresses(*stations[3 + i], savers[i]); });
  }
  for (std::thread& driver : drivers) driver.join();
  done = true;
  watcher.join();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(missed[i], "") << "station " << i;
  EXPECT_GT(reads, 100);
  EXPECT_TRUE(wrong.empty()) << "from.shp read as \"" << wrong.front() << "\"";

  const std::string log = folder.Read("ship.shp");
  const std::regex record(
      "\"\\d\\d-\\d\\d-\\d{4}\",\"\\d\\d:\\d\\d:\\d\\d\",\"1\","
      "\"1234567890123456789012345678901234567890\",\"xxxxxxxxxxxxxx TEST LABEL xxxxxxxxxxxxxx\","
      "\"XXXXXXXXXXXXXXXXXXX\",\"XXXXXXXXXXXXXXXXXXX\",\"1234567890123456789\","
      "\"XXXXXX       Comment Line         XXXXXX\"\r\n");
  int records = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line + "\n", record)) << line;
    ++records;
  }
  EXPECT_EQ(records, 3 * kRunsEach);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stations[i]->dir().Read("printer.prn").find("Your Company Name"), std::string::npos);
  }
  for (const auto& station : stations) station->Keys({"q"});
  for (const auto& station : stations) EXPECT_EQ(station->WaitForExit(), 0) << station->Screen();
}

}  // namespace
}  // namespace parvelt::test

// Three copies of the real program making label runs in one folder while two others save the
// return address, each in tmux: every run is logged once and whole, and from.shp, watched all the
// while, is always one whole saved address.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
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
std::string MakeRuns(const TmuxProgram& tmux, int runs = kRunsEach) {
  for (int run = 0; run < runs; ++run) {
    tmux.Keys({"s"});
    if (!tmux.WaitForText("How Many Labels?")) return Missed(tmux, "label count question");
    Line(tmux, "1");
    if (!tmux.WaitFor([&] { return tmux.MenuShown(); })) return Missed(tmux, "menu after a run");
  }
  return {};
}

std::string SaveAddresses(const TmuxProgram& tmux, const std::string& station,
                          int saves = kSavesEach) {
  for (int save = 0; save < saves; ++save) {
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

// The log holds this many records, each the sample label's, whole.
void ExpectSampleLabelRecords(const std::string& log, int count) {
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
  EXPECT_EQ(records, count);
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
      if (!allowed.contains(text) && wrong.size() < 5) wrong.push_back(text);
    }
  });
  std::vector<std::thread> drivers;
  drivers.reserve(5);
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

  ExpectSampleLabelRecords(folder.Read("ship.shp"), 3 * kRunsEach);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stations[i]->dir().Read("printer.prn").find("Your Company Name"), std::string::npos);
  }
  for (const auto& station : stations) station->Keys({"q"});
  for (const auto& station : stations) EXPECT_EQ(station->WaitForExit(), 0) << station->Screen();
}

struct FileInfo {
  mode_t permissions = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

FileInfo InfoOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The archives of the folder (every *.shp but the log and the return address).
std::vector<std::string> Archives(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".shp" && name != "ship.shp" &&
        name != "from.shp")
      names.push_back(name);
  }
  if (dir) closedir(dir);
  return names;
}

// The prefix that runs a station as the account, in the group only, with umask 002 as a shared
// folder wants.
std::string AsAccount(uid_t account, gid_t group) {
  return "/usr/bin/setpriv --reuid=" + std::to_string(account) +
         " --regid=" + std::to_string(group) +
         " --clear-groups /bin/sh -c 'umask 002; exec \"$0\"'";
}

// Archives the log from the main menu (Ctrl-A, A, a key) and comes back to the menu.
std::string ArchiveLog(const TmuxProgram& tmux) {
  tmux.Keys({"C-a"});
  if (!tmux.WaitForText("Shipping Log Maintance")) return Missed(tmux, "log maintenance menu");
  tmux.Keys({"a"});
  if (!tmux.WaitForText("Hit a key to continue.")) return Missed(tmux, "archive's key prompt");
  tmux.Keys({"x"});
  if (!tmux.WaitFor([&] { return tmux.Screen().find("Hit a key") == std::string::npos; })) {
    return Missed(tmux, "change from the key prompt");
  }
  tmux.Keys({"q"});
  if (!tmux.WaitFor([&] { return tmux.MenuShown(); }))
    return Missed(tmux, "menu after the archive");
  return {};
}

// A file of the shared folder: the account's that made it, the group's, group-writable.
void ExpectSharedFile(const std::string& path, uid_t owner, gid_t group) {
  const FileInfo info = InfoOf(path);
  EXPECT_EQ(info.permissions, 0664U) << path;
  EXPECT_EQ(info.owner, owner) << path;
  EXPECT_EQ(info.group, group) << path;
}

// Two stations run by two accounts of one group in a setgid folder, with umask 002 as a shared
// folder wants: each may append to the log the other began, before and after an archive, and
// replace the return address the other saved. Every file stays the group's and group-writable.
TEST(StationsEndToEnd, TwoAccountsOfOneGroupInASetgidFolder) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the two stations as two accounts";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to take the accounts";
  constexpr gid_t kGroup = 60100;
  const uid_t accounts[2] = {60101, 60102};
  TempDir folder;
  ASSERT_EQ(chown(folder.path().c_str(), 0, kGroup), 0);
  ASSERT_EQ(chmod(folder.path().c_str(), 02775), 0);
  TempDir printers;
  ASSERT_EQ(chmod(printers.path().c_str(), 0777), 0);
  // A copy of the program where the accounts can run it: the build folder may be in one that only
  // root may enter (a clone in a folder of mktemp's).
  TempDir programs;
  ASSERT_EQ(chmod(programs.path().c_str(), 0755), 0);
  const std::string program = programs.Path("parvelt");
  std::filesystem::copy_file(PARVELT_BINARY, program);
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  TmuxProgram stations[2];
  for (int i = 0; i < 2; ++i) {
    TmuxOptions options;
    options.folder = folder.path();
    options.printer = printers.Path("station" + std::to_string(i) + ".prn");
    options.program = program;
    options.prefix = AsAccount(accounts[i], kGroup);
    ASSERT_TRUE(stations[i].Start(options));
  }
  for (const TmuxProgram& station : stations) ASSERT_TRUE(station.ReachMenu()) << station.Screen();
  TmuxProgram& a = stations[0];
  TmuxProgram& b = stations[1];

  ASSERT_EQ(SaveAddresses(a, "Station A", 1), "");  // from.shp is A's
  ASSERT_EQ(MakeRuns(a, 2), "");                    // and so is the log
  ASSERT_EQ(MakeRuns(b, 2), "");
  ASSERT_EQ(SaveAddresses(b, "Station B", 1), "");
  EXPECT_EQ(CountLines(folder.Read("ship.shp")), 4);
  // A archives the log; B begins the new one and A appends to it.
  ASSERT_EQ(ArchiveLog(a), "");
  ASSERT_EQ(MakeRuns(b, 1), "");
  ASSERT_EQ(MakeRuns(a, 1), "");

  const std::vector<std::string> archives = Archives(folder.path());
  ASSERT_EQ(archives.size(), 1U);
  EXPECT_EQ(CountLines(folder.Read(archives[0])), 4);
  EXPECT_EQ(CountLines(folder.Read("ship.shp")), 2);
  EXPECT_EQ(folder.Read("from.shp"), AddressLine("Station B save 0"));
  struct Expected {
    std::string name;
    uid_t owner;
  };
  const Expected files[] = {
      {archives[0], accounts[0]}, {"ship.shp", accounts[1]}, {"from.shp", accounts[1]}};
  for (const Expected& file : files) ExpectSharedFile(folder.Path(file.name), file.owner, kGroup);
  for (const TmuxProgram& station : stations) station.Keys({"q"});
  for (const TmuxProgram& station : stations)
    EXPECT_EQ(station.WaitForExit(), 0) << station.Screen();
}

}  // namespace
}  // namespace parvelt::test

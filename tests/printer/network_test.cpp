// Printers on the network: a fake printer on a local socket that takes the job, stops reading,
// resets the connection or refuses it, and the names and addresses that reach no printer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "labels/printing.h"
#include "log/log_fixtures.h"
#include "log/printout.h"
#include "printer/fake_network_printer.h"
#include "printer/printer.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

const Lines kFrom{"", "Acme Shipping Ltd.", "12 Dock Road", "Halifax", "Nova Scotia", "B3H 1A1"};

// A sample-label run of count labels, to the session's printer.
void PrintSampleLabels(Session& s, const std::string& count) {
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.FromLines = kFrom;
    FillSampleLabel(app.ShipToLines);
    SetColors(app, 2, 0);
    PrintLabels(app, count);
  }));
}

TEST(NetworkPrinter, ALabelRunArrivesAsAPrinterFileGetsIt) {
  Session file;
  PrintSampleLabels(file, "3");
  FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::kTake);
  Session s;
  s.app.printerTarget = printer.Target();
  PrintSampleLabels(s, "3");
  ASSERT_TRUE(printer.WaitForJobs(1));
  EXPECT_EQ(printer.Bytes(), file.Printed());
  EXPECT_EQ(printer.Connections(), 1);  // one job, one connection
}

TEST(NetworkPrinter, TheLogPrintoutArrivesAsAPrinterFileGetsIt) {
  Session file;
  file.WriteFile("ship.shp", NumberedLog(40));
  ASSERT_TRUE(file.RunRoutine([](App& app) { PrintLog(app); }));
  FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::kTake);
  Session s;
  s.WriteFile("ship.shp", NumberedLog(40));
  s.app.printerTarget = printer.Target();
  ASSERT_TRUE(s.RunRoutine([](App& app) { PrintLog(app); }));
  ASSERT_TRUE(printer.WaitForJobs(1));
  ASSERT_NE(file.Printed().find("Company 40"), std::string::npos);
  EXPECT_EQ(printer.Bytes(), file.Printed());
}

// The log printout has a printer of its own when one is set; the labels keep theirs.
TEST(NetworkPrinter, TheLogPrinterTakesThePrintoutAndOnlyIt) {
  FakeNetworkPrinter logPrinter(FakeNetworkPrinter::Mode::kTake);
  Session s;
  s.WriteFile("ship.shp", NumberedLog(3));
  s.app.logPrinterTarget = logPrinter.Target();
  ASSERT_TRUE(s.RunRoutine([](App& app) { PrintLog(app); }));
  ASSERT_TRUE(logPrinter.WaitForJobs(1));
  EXPECT_NE(logPrinter.Bytes().find("Company 3"), std::string::npos);
  EXPECT_FALSE(s.PrinterExists());
  PrintSampleLabels(s, "1");
  EXPECT_NE(s.Printed().find("TEST LABEL"), std::string::npos);
  EXPECT_EQ(logPrinter.Connections(), 1);
}

// The faults of opening a job: each is one report, on the screen the trap shows for its code, and
// the run goes on to its end without a further word (one key is all the script has).
struct OpenFault {
  const char* name;
  std::string target;
  std::string row1;
  double shownBy = 1;  // seconds into the run
};

void ExpectOneReport(const OpenFault& fault) {
  SCOPED_TRACE(fault.name);
  Session s;
  s.app.printerTarget = fault.target;
  s.At(fault.shownBy).Check([&] { EXPECT_EQ(s.Row(1).substr(0, fault.row1.size()), fault.row1); });
  s.At(fault.shownBy).Type("k");
  PrintSampleLabels(s, "2");
  EXPECT_EQ(s.Text(8, 17, 23), "Printing Label no.  2  ");
  EXPECT_TRUE(s.app.keys.empty());
}

const std::string kNotFound =
    "Printer Not Found, Check if printer is on & that cables are connected";

TEST(NetworkPrinter, ARefusedConnectionIsADeviceUnavailable) {
  FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::kRefuse);
  ExpectOneReport({"refused", printer.Target(), "Error  68  has occured"});
}

// A printer that answers no connection: the connect gives up at the stall limit, a time-out,
// and calls the program back while it waits.
TEST(NetworkPrinter, NoConnectionWithinTheStallLimitIsATimeOut) {
  FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::kSilent);
  if (!printer.Silent()) GTEST_SKIP() << "this kernel answers a listener with a full queue";
  FakeClock clock;
  std::unique_ptr<PrinterDevice> device;
  int waits = 0;
  const PrinterWait wait = [&] {
    ++waits;
    return 40;
  };
  EXPECT_EQ(PrinterDevice::Open(printer.Target(), clock, device, kPrinterStallMs, PrintJob::kLabels,
                                wait),
            kPrinterTimeout);
  EXPECT_GE(clock.NowMs(), kPrinterStallMs);
  EXPECT_LE(clock.NowMs(), kPrinterStallMs + 40);
  EXPECT_EQ(device, nullptr);
  EXPECT_GE(waits, kPrinterStallMs / 40);
  ExpectOneReport({"no answer", printer.Target(), "Error  24  has occured", 11});
  ExpectOneReport({"no answer, zpl", "zpl:" + printer.Target(), "Error  24  has occured", 11});
}

// While a printer is being connected to, F9 is served at once and the screen is shown, as while a
// printer stops reading.
TEST(NetworkPrinter, F9WhileAPrinterIsBeingConnectedToIsServedAtOnce) {
  FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::kSilent);
  if (!printer.Silent()) GTEST_SKIP() << "this kernel answers a listener with a full queue";
  for (const std::string& target : {printer.Target(), "zpl:" + printer.Target()}) {
    SCOPED_TRACE(target);
    Session s;
    s.app.printerTarget = target;
    int shows = 0;
    s.At(2).Check([&] {
      shows = s.terminal.shows;
      EXPECT_EQ(s.Text(25, 55, 24), std::string(24, ' '));
    });
    s.At(2).Press(F(9));
    s.At(3).Check([&] {
      EXPECT_LT(s.Now(), 4.0) << "not called back while connecting";
      EXPECT_EQ(s.Text(25, 55, 24), "Package Numbering is OFF");
      EXPECT_GT(s.terminal.shows, shows) << "the screen was not shown";
      EXPECT_EQ(s.Row(1), std::string(80, ' ')) << "given up before the stall limit";
    });
    s.At(11).Check([&] { EXPECT_EQ(s.Row(1).substr(0, 22), "Error  24  has occured"); });
    s.At(11).Type("k");
    PrintSampleLabels(s, "2");
    EXPECT_FALSE(s.app.PackageNumbering);
    EXPECT_TRUE(s.app.keys.empty());
  }
}

TEST(NetworkPrinter, AnUnknownHostIsAPrinterNotFound) {
  // A name under .invalid never resolves; a resolver that cannot be asked says so too, but one
  // that waits long for an answer would make this a test of the network.
  addrinfo* found = nullptr;
  const int rc = getaddrinfo("parvelt-printer.invalid", "9100", nullptr, &found);
  if (found != nullptr) freeaddrinfo(found);
  if (rc == 0) GTEST_SKIP() << "this resolver answers for .invalid";
  ExpectOneReport({"unknown host", "socket://parvelt-printer.invalid", kNotFound});
  ExpectOneReport({"unknown host, port", "zpl:socket://parvelt-printer.invalid:9100", kNotFound});
}

TEST(NetworkPrinter, AnUnreachableNetworkIsAPrinterNotFound) {
  // TCP to the broadcast address has no route on Linux: the kernel says so at once.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(9100);
  address.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  const bool unreachable =
      connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      errno == ENETUNREACH;
  close(probe);
  if (!unreachable) GTEST_SKIP() << "this machine does not refuse TCP to 255.255.255.255";
  ExpectOneReport({"unreachable", "socket://255.255.255.255", kNotFound});
}

TEST(NetworkPrinter, ATargetThatNamesNoPrinterIsABadName) {
  for (const char* target : {"socket://", "socket://:9100", "socket://host:0",
                             "socket://host:65536", "socket://host:91x", "socket://[::1"}) {
    SCOPED_TRACE(target);
    SystemClock clock;
    std::unique_ptr<PrinterDevice> device;
    EXPECT_EQ(PrinterDevice::Open(target, clock, device), kBadFileName);
  }
}

// A printer that resets the connection mid-job has gone for this job: one report (the
// gone-reader rule), the rest of the job dropped, and the run goes on to its end.
TEST(NetworkPrinter, AResetMidJobIsOnePrinterFaultAndTheRestIsDropped) {
  signal(SIGPIPE, SIG_IGN);
  FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::kReset, 2000);
  Session s;
  s.app.printerTarget = printer.Target();
  bool reported = false;
  s.At(1).Check([&] { reported = s.Row(1).rfind("Error  25  has occured", 0) == 0; });
  s.At(1).Type("k");
  ASSERT_TRUE(s.RunRoutine([&](App& app) {
    app.FromLines = kFrom;
    FillSampleLabel(app.ShipToLines);
    SetColors(app, 2, 0);
    PrintLabels(app, "99");
  }));
  EXPECT_TRUE(reported) << s.Screen();
  EXPECT_EQ(s.Text(8, 17, 24), "Printing Label no.  99  ");
  EXPECT_TRUE(s.app.keys.empty());
  EXPECT_LT(printer.Bytes().size(), 99U * 700U);
}

// A printer that stops reading: the stall rule of a slow device. Every write it stops is a
// time-out after the stall limit, the job is not dropped (the printer may be mended), and the
// end of the job waits for it too.
TEST(NetworkPrinter, APrinterThatStopsReadingIsATimeOutOnEveryWriteItStops) {
  FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::kStall);
  FakeClock clock;
  std::unique_ptr<PrinterDevice> device;
  ASSERT_EQ(PrinterDevice::Open(printer.Target(), clock, device), kOk);
  const std::string block(64 * 1024, 'x');
  int code = kOk;
  int blocks = 0;
  while (code == kOk && blocks < 64) {
    code = device->Write(block);
    ++blocks;
  }
  ASSERT_EQ(code, kPrinterTimeout) << blocks << " blocks taken";
  EXPECT_LT(blocks, 16);  // a small send buffer: the stall is seen soon
  const int64_t before = clock.NowMs();
  EXPECT_EQ(device->Write("next\r\n"), kPrinterTimeout);
  EXPECT_GE(clock.NowMs() - before, kPrinterStallMs);
  EXPECT_FALSE(device->Dropped());
  EXPECT_EQ(device->Close(), kPrinterTimeout);
}

}  // namespace
}  // namespace parvelt::test

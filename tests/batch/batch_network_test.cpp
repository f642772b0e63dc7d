// A batch of labels to a ZPL printer on the network is logged exactly as one to a printer file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "batch/batch.h"
#include "batch/batch_run.h"
#include "printer/fake_network_printer.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

const std::string kRows =
    "company,address,city,province_state_country,postal_zip,comment,labels\r\n"
    "Northern Supply Ltd.,45 Harbour Road,Halifax,Nova Scotia,B3H 1A1,Fragile,2\r\n"
    "K\xC3\xB6ln Spedition,Stra\xC3\x9F"
    "e 1,K\xC3\xB6ln,NRW,50667,x,3\r\n"
    "Empty Co,1 Road,Town,State,,none,0\r\n";

struct Outcome {
  int status = -1;
  std::string report;
  std::string log;  // ship.shp without each record's date and time
};

Outcome RunTo(const std::string& target) {
  Session s;
  s.WithReturnAddress();
  s.WriteFile("labels.csv", kRows);
  BatchSettings settings;
  settings.file = s.Path("labels.csv");
  settings.dataDir = s.dir;
  settings.printerTarget = target.empty() ? s.Path("printer.prn") : target;
  std::istringstream in;
  std::ostringstream out, err;
  BatchStreams streams{in, out, err, false};
  Outcome outcome;
  outcome.status = RunLabelBatch(settings, s.clock, streams, NoSignal);
  outcome.report = err.str();
  const std::string log = s.ReadFile("ship.shp");
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find("\r\n", at);
    outcome.log += log.substr(at + 25, end + 2 - at - 25);  // the date and time are the clock's
    at = end + 2;
  }
  const std::string folder = s.dir;
  size_t place;
  while ((place = outcome.report.find(folder)) != std::string::npos)
    outcome.report.replace(place, folder.size(), "DIR");
  return outcome;
}

TEST(LabelBatchOnTheNetwork, IsLoggedAsToAPrinterFile) {
  const Outcome file = RunTo("");
  ASSERT_EQ(file.status, kBatchDone) << file.report;
  FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::kTake);
  const Outcome zpl = RunTo("zpl:" + printer.Target());
  EXPECT_EQ(zpl.status, kBatchDone);
  EXPECT_EQ(zpl.report, file.report);
  EXPECT_EQ(zpl.log, file.log);
  EXPECT_NE(zpl.log.find("\"Northern Supply Ltd.\""), std::string::npos);
  // One job a row: three connections, five labels of ZPL (the row of none opens and closes).
  ASSERT_TRUE(printer.WaitForJobs(3));
  const std::string bytes = printer.Bytes();
  size_t labels = 0;
  for (size_t at = bytes.find("^XA"); at != std::string::npos; at = bytes.find("^XA", at + 1))
    ++labels;
  EXPECT_EQ(labels, 5U);
  EXPECT_NE(bytes.find("^FDNorthern Supply Ltd.^FS"), std::string::npos);
}

// A printer that refuses the connection: the first row fails and nothing is logged, as for a
// printer file that cannot be opened.
TEST(LabelBatchOnTheNetwork, ARefusedPrinterLogsNothing) {
  FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::kRefuse);
  const Outcome zpl = RunTo("zpl:" + printer.Target());
  EXPECT_EQ(zpl.status, kBatchPrinterFault);
  EXPECT_NE(zpl.report.find("Error  68  has occured"), std::string::npos) << zpl.report;
  EXPECT_EQ(zpl.log, "");
}

}  // namespace
}  // namespace parvelt::test

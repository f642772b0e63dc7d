// Times a batch of labels from a file (parvelt --labels) into a file printer against the same
// number of log appends alone. Every row of a batch ends with an fsync of the log, so the appends
// are its floor; the goal is a batch at most 1.2 times that. The two are run in turn, so that
// whatever else the machine does falls on both alike, and the medians are compared.
// Usage: batch [rows] [runs] [folder]; 100,000 rows, 3 runs each, a fresh folder in /tmp that is
// removed afterwards.
#include "batch/batch.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "log/logfile.h"

namespace {

using Seconds = std::chrono::duration<double>;

int NoSignal() { return 0; }

const parvelt::Lines kShipTo{
    "",        "Northern Supply Ltd.", "45 Harbour Road", "Halifax", "Nova Scotia",
    "B3H 1A1", "Fragile, this side up"};

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh folder with a return address; the old one of that name removed first.
std::string Fresh(const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Write(dir + "/from.shp", "\"Acme\",\"12 Dock Road\",\"Truro\",\"NS\",\"B2N 1A1\",\"\"\r\n");
  return dir;
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double TimeBatch(const std::string& dir, const std::string& file, int rows, bool mapped = false) {
  parvelt::SystemClock clock;
  parvelt::BatchSettings settings;
  if (mapped) {
    std::string why;
    for (const char* c :
         {"company=Firm|Person", "address=Street+Unit", "city=Town",
          "province_state_country=Region+Country", "postal_zip=Zip", "comment=Note"}) {
      settings.format.columns.Add(c, why);
    }
  }
  settings.file = file;
  settings.dataDir = Fresh(dir);
  settings.printerTarget = dir + "/printer.prn";
  std::istringstream in;
  std::ostringstream out, err;
  parvelt::BatchStreams streams{in, out, err, false};
  const auto start = std::chrono::steady_clock::now();
  const int status = parvelt::RunLabelBatch(settings, clock, streams, NoSignal);
  const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  if (status != 0) {
    std::fprintf(stderr, "batch: the batch failed: %s", err.str().c_str());
    std::exit(2);
  }
  if (std::filesystem::file_size(dir + "/ship.shp") == 0 || rows == 0) std::exit(3);
  return seconds;
}

double TimeAppends(const std::string& dir, int rows) {
  parvelt::SystemClock clock;
  Fresh(dir);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rows; ++i) {
    if (parvelt::AppendLogRecord(dir, clock, parvelt::RunRecord(clock, "1", kShipTo)) !=
        parvelt::kOk) {
      std::fprintf(stderr, "batch: an append failed\n");
      std::exit(2);
    }
  }
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100'000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string dir = argc > 3 ? argv[3] : "";
  const bool ownDir = dir.empty();
  if (ownDir) {
    std::string pattern = "/tmp/parvelt-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 3;
    dir = pattern;
  }
  std::string csv = "company,address,city,province_state_country,postal_zip,comment,labels\r\n";
  for (int i = 0; i < rows; ++i) {
    csv +=
        "Northern Supply Ltd.,45 Harbour Road,Halifax,Nova Scotia,B3H 1A1,"
        "\"Fragile, this side up\",1\r\n";
  }
  const std::string file = dir + "/labels.csv";
  Write(file, csv);
  // The same rows as a shop's export: other columns around them, the address in two, a mapping.
  csv = "Order,Email,Firm,Person,Street,Unit,Town,Region,Country,Zip,Note,Total\r\n";
  for (int i = 0; i < rows; ++i) {
    csv += "#" + std::to_string(1000 + i) +
           ",a@example.com,Northern Supply Ltd.,Jane Doe,45 Harbour Road,,Halifax,Nova Scotia,,"
           "B3H 1A1,\"Fragile, this side up\",12.50\r\n";
  }
  const std::string shop = dir + "/shop.csv";
  Write(shop, csv);
  csv = std::string();
  std::vector<double> batch, mapped, appends;
  long peakBefore = PeakKb(), peakMapped = 0;
  for (int i = 0; i < runs; ++i) {
    batch.push_back(TimeBatch(dir + "/batch", file, rows));
    mapped.push_back(TimeBatch(dir + "/mapped", shop, rows, true));
    peakMapped = std::max(peakMapped, PeakKb());
    appends.push_back(TimeAppends(dir + "/appends", rows));
  }
  if (ownDir) std::filesystem::remove_all(dir);
  const double b = Median(batch), m = Median(mapped), a = Median(appends);
  std::printf(
      "Batch of %d rows into a file printer against %d log appends alone, medians of %d runs "
      "in turn: %.2f s / %.2f s, ratio %.2f (goal <= 1.2)\n",
      rows, rows, runs, b, a, b / a);
  std::printf(
      "The same rows as a shop's export with a mapping: %.2f s / %.2f s, ratio %.2f (goal <= "
      "1.2); peak memory %ld kB, %ld kB more than before the batches\n",
      m, a, m / a, peakMapped, peakMapped - peakBefore);
  return b / a <= 1.2 && m / a <= 1.2 ? 0 : 1;
}

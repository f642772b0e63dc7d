/*
 * Checks the turning of a shipping log into CSV at three levels: single fields and dates, whole
 * logs inside the test process, and the built binary run with --log-csv. The whole-log tests write
 * a log into a temporary folder, pass it to Export and hold the returned status, CSV and messages
 * against literal texts. Export converts the log twice, so these tests also show that the two
 * outputs agree. The parameterized suite flips a classifier switch that lives outside the fixture
 * and has to be put back after each run.
 */
#include "log/csvexport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "files/block_scan.h"
#include "support/process.h"

namespace parvelt::test {
namespace {

// Nine names for the nine items of a record, ended by CR LF as the records are, so a full export
// has one line more than the log has records.
constexpr const char* kHeader =
    "date,time,labels,company,address,city,province_state_country,postal_zip,comment\r\n";

// A log line as the program writes it.
std::string LogLine(const std::string& date, const std::string& company,
                    const std::string& comment = "Fragile") {
  // The arguments go in unescaped, so they must hold no double quote: it would stand inside a
  // quoted item. Each raw string closes the item before it and opens the one after.
  return "\"" + date + R"(","09:05:27","2",")" + company +
         R"(","45 Harbour Road","Halifax","Nova Scotia","B3H 1A1",")" + comment + "\"\r\n";
}

struct CsvRun {
  int status;
  std::string out;
  std::string err;
};

// Through a stream, and through a file descriptor (the program's way, written on a thread of its
// own once the CSV is longer than a block): the same status, bytes and messages.
CsvRun Export(const std::string& path) {
  std::ostringstream out, err;
  const int status = WriteLogCsv(path, out, err);
  TempDir dir;
  const int fd = open(dir.Path("out.csv").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  std::ostringstream fdErr;
  // The descriptor stays the caller's to close. Since it is closed on the next line and the file
  // then read back, every byte must be written by the time the call returns.
  EXPECT_EQ(WriteLogCsv(path, fd, fdErr), status) << path;
  close(fd);
  // Comparing inside EXPECT_TRUE prints only the path on a mismatch; EXPECT_EQ would print both
  // texts, about a megabyte each for the largest log here.
  EXPECT_TRUE(dir.Read("out.csv") == out.str()) << path;
  EXPECT_EQ(fdErr.str(), err.str()) << path;
  return {status, out.str(), err.str()};
}

TEST(LogCsv, FieldQuotingByRfc4180) {
  // A comma, a double quote, CR or LF puts the field in quotes, and quotes inside are doubled. A
  // leading blank does not, and an empty field stays empty rather than becoming a pair of quotes.
  const std::pair<const char*, const char*> cases[] = {
      {"plain text", "plain text"},
      {"", ""},
      {"Fragile, this side up", "\"Fragile, this side up\""},
      {"say \"hi\"", R"("say ""hi""")"},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lf\nonly", "\"lf\nonly\""},
      {" leading blank", " leading blank"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CsvField(in), want) << in;
}

TEST(LogCsv, DatesBecomeIsoOthersStayAsTheyAre) {
  // Month-day-year turns into year-month-day only in the full shape of two, two and four digits
  // with hyphens. One-digit parts, slashes, a short year or letters leave the text untouched.
  const std::pair<const char*, const char*> cases[] = {
      {"12-14-1990", "1990-12-14"},
      {"01-02-2027", "2027-01-02"},
      {"1-2-2027", "1-2-2027"},
      {"12/14/1990", "12/14/1990"},
      {"12-14-90", "12-14-90"},
      {"ab-cd-efgh", "ab-cd-efgh"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(IsoDate(in), want) << in;
}

TEST(LogCsv, WholeLogWithHeaderIsoDatesAndQuoting) {
  TempDir dir;
  // Byte 82 hex is e acute in code page 437 and must come out as the UTF-8 pair C3 A9.
  dir.Write("ship.shp", LogLine("12-14-1990", "Northern Supply Ltd.", "Fragile, this side up") +
                            LogLine("01-02-2027", "Caf\x82 Ren\x82") +
                            // hand-edited: bare items, a quote inside one
                            "03-04-2027,10:11:12,07,Say \"Hi\" Inc,a,b,c,d,e\r\n");
  const CsvRun run = Export(dir.Path("ship.shp"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, std::string(kHeader) +
                         "1990-12-14,09:05:27,2,Northern Supply Ltd.,45 Harbour Road,Halifax,"
                         "Nova Scotia,B3H 1A1,\"Fragile, this side up\"\r\n"
                         "2027-01-02,09:05:27,2,Caf\xC3\xA9 Ren\xC3\xA9,45 Harbour Road,Halifax,"
                         "Nova Scotia,B3H 1A1,Fragile\r\n"
                         "2027-03-04,10:11:12,07,\"Say \"\"Hi\"\" Inc\",a,b,c,d,e\r\n");
}

// Records of the common shape, each as its nine items and its CSV line, written in a log many
// times over with a filler line of growing length before each, so that every record meets the
// 64-byte words and the 64 KiB blocks of the reader at many offsets. Each line is whole, its items
// quoted: those are the lines the export takes whole. Run with the processor's wide instructions
// and without them.
class LinesTakenWhole : public ::testing::TestWithParam<bool> {
  void SetUp() override { UsePortableClassifier(GetParam()); }
  // Puts the wide classifier back even after a failed assertion, so that later tests do not run
  // with the portable one.
  void TearDown() override { UsePortableClassifier(false); }
};

TEST_P(LinesTakenWhole, KeepEveryQuotingAndDateRule) {
  // The items are raw code page 437 text without their quotes, and must hold no double quote
  // because the loop below wraps them as they are; csv is the expected UTF-8 line.
  struct Case {
    std::vector<std::string> items;
    std::string csv;
  };
  const std::string sixty(60, 'x');
  // Wherever they start, 300 bytes cover at least three whole 64-byte words that hold no comma or
  // quote.
  const std::string wide(300, 'w');
  // Commas inside items must not split them, and a first item that is not a date keeps its text.
  // Control bytes 1F and 7F become glyphs of three UTF-8 bytes, while tab and LF pass through; of
  // those two only LF calls for quotes.
  const std::vector<Case> cases = {
      {{"12-14-1990", "09:05:27", "2", "A", "B", "C", "D", "E", "F"},
       "1990-12-14,09:05:27,2,A,B,C,D,E,F\r\n"},
      {{"", "", "", "", "", "", "", "", ""}, ",,,,,,,,\r\n"},
      {{"1,2-2027", "a,", ",b", ",", "x,,y", "", "q", "r,s,t", ","},
       "\"1,2-2027\",\"a,\",\",b\",\",\",\"x,,y\",,q,\"r,s,t\",\",\"\r\n"},
      {{"12-14-199x", "t", "3", sixty + ",", sixty, "," + sixty, sixty + "," + sixty, "h", "i"},
       "12-14-199x,t,3,\"" + sixty + ",\"," + sixty + ",\"," + sixty + "\",\"" + sixty + "," +
           sixty + "\",h,i\r\n"},
      {{"01-02-2027", "t", "3", wide + ",", "a", "b", "c", "d", "e"},
       "2027-01-02,t,3,\"" + wide + ",\",a,b,c,d,e\r\n"},
      {{"01-02-2027", "Caf\x82, Ren\x82", "3", "a", "b", "c", "d", "e", "f"},
       "2027-01-02,\"Caf\xC3\xA9, Ren\xC3\xA9\",3,a,b,c,d,e,f\r\n"},
      {{"01-02-2027", "two\nlines", "3", "tab\there", "b", "c", "d", "e", "\x7F~"},
       "2027-01-02,\"two\nlines\",3,tab\there,b,c,d,e,\xE2\x8C\x82~\r\n"},
      {{"01-02-2027", "t", "3", "a", "b", "c", "d", "e", "del\x7F"},
       "2027-01-02,t,3,a,b,c,d,e,del\xE2\x8C\x82\r\n"},
      {{"01-02-2027", "t", "3", "a", "b", "c", "d", "e", "unit\x1F"},
       "2027-01-02,t,3,a,b,c,d,e,unit\xE2\x96\xBC\r\n"},
      {{"01-02-2027", "'single'", "3", " lead", "trail ", "c", "d", "e", "~ !"},
       "2027-01-02,'single',3, lead,trail ,c,d,e,~ !\r\n"},
  };
  std::string log, want(kHeader);
  // Past a megabyte of CSV, so the writing goes to a thread in turn.
  for (int round = 0; log.size() < 1300 * 1024; ++round) {
    for (const Case& c : cases) {
      // The filler: a record of the common shape whose first item sets the offset of the next.
      const std::string filler = std::string(static_cast<size_t>(round % 97), 'f');
      log += "\"" + filler + "\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
      want += filler + ",,,,,,,,\r\n";
      std::string line, fields;
      for (size_t i = 0; i < c.items.size(); ++i) {
        line += (i > 0 ? ",\"" : "\"") + c.items[i] + "\"";
        // The order matters: the date is rearranged first, and for the first item only, then the
        // text becomes UTF-8, and quoting comes last, on the final text.
        fields +=
            (i > 0 ? "," : "") + CsvField(Cp437ToUtf8(i == 0 ? IsoDate(c.items[0]) : c.items[i],
                                                      Cp437Controls::kAsGlyphs));
      }
      log += line + "\r\n";
      // The literal line and the one made field by field agree, and the export gives both.
      ASSERT_EQ(fields + "\r\n", c.csv) << line;
      want += c.csv;
    }
  }
  TempDir dir;
  dir.Write("ship.shp", log);
  const CsvRun run = Export(dir.Path("ship.shp"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Must stop the test on unequal sizes: std::mismatch below is given only the end of run.out and
  // would read past a shorter want.
  ASSERT_EQ(run.out.size(), want.size());
  EXPECT_TRUE(run.out == want)
      << "first difference at byte "
      << std::mismatch(run.out.begin(), run.out.end(), want.begin()).first - run.out.begin();
}

INSTANTIATE_TEST_SUITE_P(LogCsv, LinesTakenWhole, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Portable" : "Wide"; });

TEST(LogCsv, NameIsMatchedWithoutRegardToCase) {
  TempDir dir;
  dir.Write("SHIP.SHP", LogLine("12-14-1990", "Upper"));
  const CsvRun run = Export(dir.Path("ship.shp"));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(",Upper,"), std::string::npos);
}

TEST(LogCsv, EmptyLogAndCtrlZGiveTheHeaderOrTheRecordsBeforeIt) {
  // The number is how many records come before the end of the log, which a Ctrl-Z marks wherever
  // it stands.
  const std::pair<std::string, int> cases[] = {
      {"", 0},
      {"\x1A", 0},
      {LogLine("12-14-1990", "A") + "\x1A" + "garbage after the end", 1},
      {LogLine("12-14-1990", "A") + LogLine("12-15-1990", "B"), 2},
  };
  for (const auto& [log, records] : cases) {
    TempDir dir;
    dir.Write("ship.shp", log);
    const CsvRun run = Export(dir.Path("ship.shp"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    size_t lines = 0;
    // Counts line ends, stepping over both bytes of each; two records give three with the header.
    for (size_t at = run.out.find("\r\n"); at != std::string::npos;
         at = run.out.find("\r\n", at + 2))
      ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(records) + 1) << log;
    // A search backward from position 0 can match only there, so this asks whether the output
    // starts with the header.
    EXPECT_EQ(run.out.rfind(kHeader, 0), 0U);
  }
}

TEST(LogCsv, NoLogIsOneLineOnStandardErrorAndStatusOne) {
  TempDir dir;
  // A missing log gives no output at all, unlike an empty one, which still gives the header.
  const CsvRun run = Export(dir.Path("ship.shp"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "parvelt: " + dir.Path("ship.shp") + ": no such file\n");
  EXPECT_EQ(Export(dir.Path("nofolder/ship.shp")).status, 1);
}

TEST(LogCsv, CutShortLastRecordWritesTheWholeOnesAndNamesIt) {
  TempDir dir;
  // Cutting before the city leaves date, time, count, company and address, hence the 5 of 9 in the
  // message.
  const std::string third = LogLine("12-16-1990", "C");
  dir.Write("ship.shp", LogLine("12-14-1990", "A") + LogLine("12-15-1990", "B") +
                            third.substr(0, third.find(",\"Halifax")));
  const CsvRun run = Export(dir.Path("ship.shp"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.substr(0, run.out.find("\r\n") + 2), kHeader);
  EXPECT_NE(run.out.find("1990-12-15,09:05:27,2,B,"), std::string::npos);
  EXPECT_EQ(run.out.find(",C,"), std::string::npos);
  EXPECT_EQ(run.err, "parvelt: " + dir.Path("ship.shp") +
                         ": record 3 is cut short after 5 of its 9 fields; only the records "
                         "before it were written\n");
}

// The real binary: default name in the current folder, status and streams.
TEST(LogCsv, BinaryReadsShipShpOfTheCurrentFolder) {
  TempDir dir;
  dir.Write("Ship.Shp", LogLine("12-14-1990", "Northern Supply Ltd."));
  ProcessResult run = RunIn(dir.path(), {PARVELT_BINARY, "--log-csv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(kHeader) +
                         "1990-12-14,09:05:27,2,Northern Supply Ltd.,45 Harbour Road,Halifax,"
                         "Nova Scotia,B3H 1A1,Fragile\r\n");
  EXPECT_EQ(run.err, "");

  // The message names the file as it was typed, without the folder.
  run = RunIn(dir.path(), {PARVELT_BINARY, "--log-csv", "missing.shp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "parvelt: missing.shp: no such file\n");

  run = RunIn(dir.path(), {PARVELT_BINARY, "--log-csv", "a", "b"});
  // Too many arguments give 2, apart from the 1 of a log that is missing or cut short.
  EXPECT_EQ(run.status, 2);
}

// One pass in constant memory: a log fifty times larger costs less than 1.5 MB more.
TEST(LogCsv, BinaryMemoryDoesNotGrowWithTheLog) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "under ThreadSanitizer its own records grow with the work a program does; the "
                  "other builds hold the program to the bound";
#endif
  TempDir dir;
  // A line is 169 bytes, so the small log has 169,000 bytes and the big one 8,450,000; holding the
  // whole log in memory would go far past the bound.
  const std::string line = LogLine("12-14-1990", std::string(40, 'N'), std::string(42, 'c'));
  std::string small;
  for (int i = 0; i < 1'000; ++i) small += line;
  dir.Write("small.shp", small);
  std::string big;
  for (int i = 0; i < 50; ++i) big += small;
  dir.Write("big.shp", big);
  // AddressSanitizer keeps freed memory in a quarantine, which would count as growth; 1 MB keeps
  // that small. Builds without it ignore the variable.
  const std::vector<std::pair<std::string, std::string>> env = {
      {"ASAN_OPTIONS", "quarantine_size_mb=1:detect_leaks=0"}};
  const ProcessResult a = RunIn(dir.path(), {PARVELT_BINARY, "--log-csv", "small.shp"}, env);
  const ProcessResult b = RunIn(dir.path(), {PARVELT_BINARY, "--log-csv", "big.shp"}, env);
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(std::count(b.out.begin(), b.out.end(), '\n'), 50'001);
  // Taking the difference of the two peaks leaves out what the program costs at any log size.
  EXPECT_LT(b.maxRssKb - a.maxRssKb, 1536) << a.maxRssKb << " kB then " << b.maxRssKb;
}

}  // namespace
}  // namespace parvelt::test

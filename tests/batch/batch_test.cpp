// The batch against the screens: the same addresses typed through the Ship-To screen and given
// in a file must leave the same printer bytes and the same log records.
#include "batch/batch.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "log/csvexport.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

struct Address {
  std::vector<std::string> typed;  // the six lines as the operator types them
  std::string count;
  std::string csv;  // the same row in the file
};

// Commas, a double quote (printed as typed, logged as an apostrophe), blank lines, accented
// letters (typed as their code page 437 codes: é 130, ö 148, ß 225), every field at its limit,
// a count with a leading zero, and a count of 0 (printer opened, nothing printed, still logged).
const std::vector<Address> kAddresses = {
    {{"Northern Supply Ltd.", "45 Harbour Road", "Halifax", "Nova Scotia", "B3H 1A1",
      "Fragile, this side up"},
     "2",
     "Northern Supply Ltd.,45 Harbour Road,Halifax,Nova Scotia,B3H 1A1,\"Fragile, this side "
     "up\",2"},
    {{"Say \"Hi\" Co", " ",
      "Montr\x82"  // NOLINT(bugprone-suspicious-missing-comma): the split ends the \x escape
      "al",
      "Qu\x82"
      "bec",
      "H2X 1Y4", " "},
     "07",
     "\"Say \"\"Hi\"\" Co\",,Montréal,Québec,H2X 1Y4,,07"},
    {{std::string(40, 'A'), std::string(40, 'B'), std::string(19, 'C'), std::string(19, 'D'),
      std::string(19, 'E'), std::string(42, 'F')},
     "0",
     std::string(40, 'A') + "," + std::string(40, 'B') + "," + std::string(19, 'C') + "," +
         std::string(19, 'D') + "," + std::string(19, 'E') + "," + std::string(42, 'F') + ",0"},
    {{"K\x94ln Spedition",
      "Stra\xE1"  // NOLINT(bugprone-suspicious-missing-comma): the split ends the \x escape
      "e 1",
      "K\x94ln", "NRW", "50667", "x"},
     "1",
     "Köln Spedition,Straße 1,Köln,NRW,50667,x,1"},
};

const std::string kHeader =
    "company,address,city,province_state_country,postal_zip,comment,labels\r\n";

std::string LabelFileText() {
  std::string text = kHeader;
  for (const Address& a : kAddresses) text += a.csv + "\r\n";
  return text;
}

// The batch on the text, given as the file named (written in the session's folder) or, for "-",
// on standard input.
BatchRun RunBatchOn(Session& s, const std::string& name, const std::string& fileText, bool check,
                    bool numbering = true) {
  if (name != "-") s.WriteFile(name, fileText);
  BatchSettings settings;
  settings.file = name == "-" ? name : s.Path(name);
  settings.check = check;
  settings.numbering = numbering;
  settings.dataDir = s.dir;
  settings.printerTarget = s.Path("printer.prn");
  return RunBatchWith(s, settings, name == "-" ? fileText : "");
}

BatchRun RunBatch(Session& s, const std::string& fileText, bool check = false,
                  bool numbering = true) {
  return RunBatchOn(s, "labels.csv", fileText, check, numbering);
}

TEST(LabelBatch, PrintsAndLogsWhatTheScreensDoForTheSameAddresses) {
  for (const bool numbering : {true, false}) {
    SCOPED_TRACE(numbering ? "numbering on" : "numbering off");
    Session typed;
    typed.WithReturnAddress();
    typed.At(0);
    if (!numbering) typed.Press(F(9));
    for (const Address& a : kAddresses) {
      typed.Type("L");
      for (const std::string& line : a.typed) typed.Type(line + "\r");
      typed.Type("Y").Type(a.count + "\r");
    }
    typed.Type("q");
    ASSERT_EQ(typed.Run(), 0);

    Session batch;
    batch.WithReturnAddress();
    const BatchRun run = RunBatch(batch, LabelFileText(), false, numbering);
    ASSERT_EQ(run.status, kBatchDone) << run.err;
    EXPECT_EQ(run.err,
              "parvelt: " + batch.Path("labels.csv") + ": 4 rows, 10 labels printed and logged\n");

    ASSERT_FALSE(typed.Printed().empty());
    EXPECT_TRUE(batch.Printed() == typed.Printed()) << "the printer bytes differ";
    const std::vector<std::string> typedLog = RecordTails(typed.ReadFile("ship.shp"));
    ASSERT_EQ(typedLog.size(), kAddresses.size());
    EXPECT_EQ(RecordTails(batch.ReadFile("ship.shp")), typedLog);
    // Each record of the batch carries the clock's date and time as it is logged.
    EXPECT_EQ(batch.ReadFile("ship.shp").substr(0, 25), "\"12-23-2026\",\"10:00:00\",\"");
  }
}

const std::string kIn = "(standard input)";
const std::string kColumnsHint =
    "the columns of a label file are company, address, city, province_state_country, "
    "postal_zip, comment and labels (date and time are passed over); map other columns with "
    "--column FIELD=COLUMN or --columns FILE (or shopify or woocommerce)\n";
const std::string kEncodingHint =
    "the file is not UTF-8: save it as UTF-8 (\"CSV UTF-8\"), or give --encoding windows-1252 "
    "(or latin1) for the file as it is\n";

struct Refused {
  const char* what;
  std::string text;
  std::string problems;  // every line expected, in order
};

// The header, and the shape of the rows and their quotes.
std::vector<Refused> RefusedShapes() {
  const std::string cols = "company,address,city,province_state_country,postal_zip,comment";
  return {
      {"unknown column", cols + ",weight\r\na,b,c,d,e,f,1\r\n",
       kIn + ":1: unknown column \"weight\"\n" + kIn + ":1: " + kColumnsHint},
      {"no address column", "company,city,province_state_country,postal_zip,comment\r\n",
       kIn + ":1: no \"address\" column\n"},
      {"repeated column", cols + ",city\r\n", kIn + ":1: column \"city\" given twice\n"},
      {"empty file", "", kIn + ": empty, no header row\n"},
      {"too few fields", kHeader + "a,b,c,d,e,f\r\n", kIn + ":2: 6 fields, the header has 7\n"},
      {"too many fields", kHeader + "a,b,c,d,e,f,1,2\r\n",
       kIn + ":2: 8 fields, the header has 7\n"},
      {"quote inside a plain field", kHeader + "Ac\"me,b,c,d,e,f,1\r\n",
       kIn + ":2: a quote inside a field that does not begin with one\n"},
      {"text after a closing quote", kHeader + "\"Acme\" Ltd,b,c,d,e,f,1\r\n",
       kIn + ":2: text after the closing quote of field 1\n"},
      {"quote never closed", kHeader + "a,b,c,d,e,f,1\r\n\"Acme,b,c,d,e,f,1\r\n",
       kIn + ":3: a quoted field that is never closed\n"},
  };
}

// The texts of the fields.
std::vector<Refused> RefusedFieldTexts() {
  return {
      {"company too long", kHeader + std::string(41, 'a') + ",b,c,d,e,f,1\r\n",
       kIn + ":2: company: 41 characters, at most 40\n"},
      {"address too long", kHeader + "a," + std::string(41, 'b') + ",c,d,e,f,1\r\n",
       kIn + ":2: address: 41 characters, at most 40\n"},
      {"city too long", kHeader + "a,b,Abcdefghijklmnopqrstuvw,d,e,f,1\r\n",
       kIn + ":2: city: 23 characters, at most 19\n"},
      {"province too long", kHeader + "a,b,c," + std::string(20, 'd') + ",e,f,1\r\n",
       kIn + ":2: province_state_country: 20 characters, at most 19\n"},
      {"postal code too long", kHeader + "a,b,c,d," + std::string(20, 'e') + ",f,1\r\n",
       kIn + ":2: postal_zip: 20 characters, at most 19\n"},
      {"comment too long", kHeader + "a,b,c,d,e," + std::string(43, 'f') + ",1\r\n",
       kIn + ":2: comment: 43 characters, at most 42\n"},
      {"too long once folded", kHeader + "a,b,Großgerauerstraßen,d,e,f,1\r\n",
       kIn + ":2: city: 20 characters, at most 19\n"},
      {"no ASCII letters", kHeader + "a,10 €,c,d,e,f,1\r\n",
       kIn + ":2: address: U+20AC cannot be typed on a label (only \" \" to \"~\" and accented "
             "letters)\n"},
      {"a tab", kHeader + "a,b,c,d,e,\"x\ty\",1\r\n",
       kIn + ":2: comment: U+0009 cannot be typed on a label (only \" \" to \"~\" and accented "
             "letters)\n"},
      {"Latin-1, not UTF-8",
       kHeader + "Montr\xE9"
                 "al,b,c,d,e,f,1\r\n",
       kIn + ":2: company: not UTF-8 at byte 6\n" + kIn + ": " + kEncodingHint},
      {"END in any case", kHeader + "End,b,end,d,e,f,1\r\n",
       kIn + ":2: company: \"End\": END gives up a typed label, so it is never printed\n" + kIn +
           ":2: city: \"end\": END gives up a typed label, so it is never printed\n"},
      {"END once folded", kHeader + "a,b,c,d,e,énd,1\r\n",
       kIn + ":2: comment: \"énd\": END gives up a typed label, so it is never printed\n"},
      {"three digits", kHeader + "a,b,c,d,e,f,100\r\n",
       kIn + ":2: labels: \"100\" is not one or two digits\n"},
      {"no digits", kHeader + "a,b,c,d,e,f,\r\n",
       kIn + ":2: labels: \"\" is not one or two digits\n"},
      {"not digits", kHeader + "a,b,c,d,e,f,2x\r\n",
       kIn + ":2: labels: \"2x\" is not one or two digits\n"},
      // Every bad row is listed, each by the line it begins on, past a quoted line break.
      {"every bad row",
       kHeader + "a,b,c,d,e,\"two\r\nlines\",1\r\ngood,b,c,d,e,f,1\r\n" + std::string(41, 'x') +
           ",b,c,d,e,f,1\r\n",
       kIn +
           ":2: comment: U+000D cannot be typed on a label (only \" \" to \"~\" and accented "
           "letters)\n" +
           kIn + ":5: company: 41 characters, at most 40\n"},
  };
}

// Nothing is printed or logged for a refused input, with --check or without, and the message
// names its lines.
void ExpectRefused(const Refused& c) {
  for (const bool check : {false, true}) {
    Session s;
    s.WithReturnAddress();
    const BatchRun run = RunBatchOn(s, "-", c.text, check);
    EXPECT_EQ(run.status, kBatchRefused) << c.what;
    EXPECT_EQ(run.err, c.problems + "parvelt: " + kIn + ": nothing printed or logged\n") << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_FALSE(s.PrinterExists()) << c.what;
    EXPECT_FALSE(s.Exists("ship.shp")) << c.what;
  }
}

// Each rule of the check, with the message that names the line: nothing is printed or logged for
// any of them, and --check says the same.
TEST(LabelBatch, RefusedInputsNameTheirLinesAndPrintAndLogNothing) {
  for (const Refused& c : RefusedShapes()) ExpectRefused(c);
  for (const Refused& c : RefusedFieldTexts()) ExpectRefused(c);
}

TEST(LabelBatch, CheckListsTheRowsAndPrintsAndLogsNothing) {
  Session s;
  s.WithReturnAddress();
  const BatchRun run = RunBatch(s, LabelFileText(), true);
  EXPECT_EQ(run.status, kBatchDone) << run.err;
  EXPECT_EQ(run.out,
            "line 2: 2 labels, Northern Supply Ltd.\n"
            "line 3: 7 labels, Say \"Hi\" Co\n"
            "line 4: 0 labels, " +
                std::string(40, 'A') +
                "\n"
                "line 5: 1 label, Koln Spedition\n"
                "4 rows, 10 labels\n");
  EXPECT_FALSE(s.PrinterExists());
  EXPECT_FALSE(s.Exists("ship.shp"));
}

TEST(LabelBatch, RefusedRowsPrintAndLogNothingAndAreAllListed) {
  for (const bool check : {false, true}) {
    Session s;
    s.WithReturnAddress();
    const BatchRun run = RunBatch(
        s, LabelFileText() + "a,b,Abcdefghijklmnopqrstuvw,d,e,f,1\r\nEND,b,c,d,e,f,1\r\n", check);
    EXPECT_EQ(run.status, kBatchRefused);
    const std::string at = s.Path("labels.csv");
    std::string want;
    want.append(at).append(":6: city: 23 characters, at most 19\n");
    want.append(at).append(
        ":7: company: \"END\": END gives up a typed label, so it is never printed\n");
    want.append("parvelt: ").append(at).append(": nothing printed or logged\n");
    EXPECT_EQ(run.err, want);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(s.PrinterExists());
    EXPECT_FALSE(s.Exists("ship.shp"));
  }
}

// Placeholder return lines help nobody: without from.shp nothing prints. A from.shp cut short is
// refused with the code the screens show for it.
TEST(LabelBatch, WithoutAWholeReturnAddressNothingPrints) {
  struct Case {
    const char* what;
    const char* from;  // nullptr: no file
    std::string said;
  };
  const std::vector<Case> cases = {
      {"no from.shp", nullptr,
       "parvelt: no from.shp here: a batch needs the return address (R at the main menu saves "
       "it)\n"},
      {"cut short", "\"Return Company\",\"1 Dock Road\"\r\n",
       "parvelt: from.shp: Error  62  has occured\n"},
  };
  for (const Case& c : cases) {
    Session s;
    if (c.from) s.WriteFile("FROM.SHP", c.from);
    const BatchRun run = RunBatch(s, LabelFileText());
    EXPECT_EQ(run.status, kBatchRefused) << c.what;
    EXPECT_EQ(run.err,
              c.said + "parvelt: " + s.Path("labels.csv") + ": nothing printed or logged\n")
        << c.what;
    EXPECT_FALSE(s.PrinterExists()) << c.what;
    EXPECT_FALSE(s.Exists("ship.shp")) << c.what;
  }
}

// A clock whose monotonic time moves on by a step at every look (the printer and the log look
// too): with a step of 100 ms every progress update falls due, with 0 none but the first.
class SteppingClock : public FakeClock {
 public:
  explicit SteppingClock(int64_t stepMs) : stepMs_(stepMs) {}
  int64_t NowMs() const override { return now_ += stepMs_; }

 private:
  int64_t stepMs_;
  mutable int64_t now_ = 0;
};

const std::string kErase = "\x1b[K";

std::string ProgressOf(int64_t stepMs, std::function<int()> columns = {}) {
  Session s;
  s.WithReturnAddress();
  s.WriteFile("labels.csv", kHeader + "Long Company Name,b,c,d,e,f,2\r\nShort,b,c,d,e,f,1\r\n");
  BatchSettings settings;
  settings.file = s.Path("labels.csv");
  settings.dataDir = s.dir;
  settings.printerTarget = s.Path("printer.prn");
  std::istringstream in;
  std::ostringstream out, err;
  BatchStreams streams(in, out, err, true);
  streams.errColumns = std::move(columns);
  SteppingClock clock(stepMs);
  EXPECT_EQ(RunLabelBatch(settings, clock, streams, NoSignal), kBatchDone);
  const std::string at = s.Path("labels.csv");
  const std::string text = err.str();
  const std::string summary = "parvelt: " + at + ": 2 rows, 3 labels printed and logged\n";
  EXPECT_GE(text.size(), summary.size());
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), summary.size())), summary);
  return text.substr(0, text.size() - std::min(text.size(), summary.size()));
}

// On a terminal the line is written over in place, the rest of the old one erased, at most every
// 100 ms, and cleared before the summary.
TEST(LabelBatch, ProgressOnATerminalIsOneLineUpdatedInPlace) {
  const std::string first = "row 1 of 2, 0 of 3 labels printed: Long Company Name";
  EXPECT_EQ(ProgressOf(100), "\r" + first + kErase +                                         //
                                 "\rrow 1 of 2, 2 of 3 labels printed: Long Company Name" +  //
                                 kErase + "\rrow 2 of 2, 2 of 3 labels printed: Short" + kErase +
                                 "\rrow 2 of 2, 3 of 3 labels printed: Short" + kErase + "\r" +
                                 kErase);
  // While the clock stands still only the first is shown.
  EXPECT_EQ(ProgressOf(0), "\r" + first + kErase + "\r" + kErase);
}

// The line is as wide as the terminal is at each update less a column, so that it never wraps,
// and a narrower terminal after a resize gets a shorter line.
TEST(LabelBatch, ProgressFitsTheTerminalsWidthAsItChanges) {
  std::vector<int> widths = {30, 20};
  size_t asked = 0;
  const std::string shown = ProgressOf(100, [&] { return widths[std::min(asked++, size_t{1})]; });
  EXPECT_EQ(shown, "\r" + std::string("row 1 of 2, 0 of 3 labels printed: Long").substr(0, 29) +
                       kErase + "\rrow 1 of 2, 2 of 3 " + kErase + "\rrow 2 of 2, 2 of 3 " +
                       kErase + "\rrow 2 of 2, 3 of 3 " + kErase + "\r" + kErase);
}

// The log as --log-csv writes it prints again as it stands.
TEST(LabelBatch, TheLogsOwnCsvPrintsTheSameLabelsAgain) {
  Session first;
  first.WithReturnAddress();
  ASSERT_EQ(RunBatch(first, LabelFileText()).status, kBatchDone);
  std::ostringstream csv, csvErr;
  ASSERT_EQ(WriteLogCsv(first.Path("ship.shp"), csv, csvErr), 0) << csvErr.str();

  Session again;
  again.WithReturnAddress();
  const BatchRun run = RunBatch(again, csv.str());
  ASSERT_EQ(run.status, kBatchDone) << run.err;
  // The quote the log keeps as an apostrophe is printed as an apostrophe now.
  std::string expected = first.Printed();
  for (size_t at = expected.find("Say \"Hi\" Co"); at != std::string::npos;
       at = expected.find("Say \"Hi\" Co", at)) {
    expected.replace(at, 11, "Say 'Hi' Co");
  }
  EXPECT_TRUE(again.Printed() == expected);
  EXPECT_EQ(RecordTails(again.ReadFile("ship.shp")), RecordTails(first.ReadFile("ship.shp")));
}

}  // namespace
}  // namespace parvelt::test

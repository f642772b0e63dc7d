// Label files as real tools write them: header spellings, separators, character sets, column
// mappings and shops' exports, each printed and logged as the same lines typed at the screens
// (or given in a file of the batch's own columns, which the batch tests hold to the screens).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_run.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// Runs label files through the batch and holds the results to known answers. Accepted files are
// run twice, once as a foreign tool would write them and once in the batch's own columns, and both
// runs must give the same printer bytes and the same log records. Refused files must give an exact
// error text and leave no printer file. Both kinds go through RunOn, which turns a case's Options
// into batch settings. Every run gets a Session of its own, so nothing printed or logged by one
// case can reach the next.
const std::string kIn = "(standard input)";
const std::string kHeader =
    "company,address,city,province_state_country,postal_zip,comment,labels\r\n";

// What a case changes from a plain run. The defaults describe a UTF-8 file; a delimiter of 0 names
// none, and the semicolon and tab cases rely on it to have theirs found from the header.
struct Options {
  std::vector<std::string> columns;  // --column NAME=FROM
  std::string columnsFrom;           // --columns FILE or a shop
  char delimiter = 0;
  TextEncoding encoding = TextEncoding::kUtf8;
  Repeats repeats = Repeats::kRefuse;
  bool check = false;
};

Options Columns(std::vector<std::string> columns) {
  Options o;
  o.columns = std::move(columns);
  return o;
}
Options Delimiter(char delimiter) {
  Options o;
  o.delimiter = delimiter;
  return o;
}
Options Encoding(TextEncoding encoding) {
  Options o;
  o.encoding = encoding;
  return o;
}

// Feeds the text in as standard input, which is what the file name "-" selects and why messages
// start with kIn. The printer target lies inside the session, where PrintedBy and the refusal test
// look for it. A mapping that fails to load or parse is reported with its reason, but the run
// still goes on.
BatchRun RunOn(Session& s, const std::string& text, const Options& o = {}) {
  BatchSettings settings;
  settings.file = "-";
  settings.check = o.check;
  settings.repeats = o.repeats;
  settings.dataDir = s.dir;
  settings.printerTarget = s.Path("printer.prn");
  std::string why;
  // The mapping file is loaded before the single columns are added, both into the same set of
  // columns.
  if (!o.columnsFrom.empty()) {
    EXPECT_TRUE(LoadColumns(o.columnsFrom, settings.format.columns, why)) << why;
  }
  for (const std::string& c : o.columns) {
    EXPECT_TRUE(settings.format.columns.Add(c, why)) << why;
  }
  settings.format.delimiter = o.delimiter;
  settings.format.encoding = o.encoding;
  return RunBatchWith(s, settings, text);
}

struct Printed {
  std::string bytes;
  std::vector<std::string> records;
};

// Uses a fresh session on each call, so two calls start from the same state and their results can
// be compared directly. A run that doesn't finish fails the test here and shows the batch's own
// error text.
Printed PrintedBy(const std::string& text, const Options& o = {}) {
  Session s;
  s.WithReturnAddress();
  const BatchRun run = RunOn(s, text, o);
  EXPECT_EQ(run.status, kBatchDone) << run.err;
  return {s.Printed(), RecordTails(s.ReadFile("ship.shp"))};
}

struct Accepted {
  const char* what;
  std::string text;
  Options options;
  std::string same;  // the rows in the batch's own columns
};

// Each rule of reading with a fixture that needs it, against the same rows in the batch's own
// columns: the same printer bytes and the same records.
TEST(LabelFormats, HeaderSpellingsSeparatorsEncodingsAndMappingsPrintTheSame) {
  const std::string plain = kHeader + "Acme Ltd.,1 Main St,Halifax,NS,B3H 1A1,x,2\r\n";
  // The literals are split after \xA9 because a hex escape takes in every hex digit that follows:
  // written in one piece, the "a" of "al" would become part of the escape. The byte order mark and
  // the \xE9 rows below are split for the same reason.
  const std::string accented = kHeader +
                               "Caf\xC3\xA9 Montr\xC3\xA9"
                               "al,1 Rue,Montr\xC3\xA9"
                               "al,QC,H2X,,1\r\n";
  // In the --column case, Firm is empty in the first row, so company falls to Person and gives
  // "Jane Doe"; the second row has a Firm, so "John Roe" goes unused. Street+Unit joins as "1 Main
  // St, Apt 4", while the empty Unit of the second row adds no separator and leaves "2 Dock Rd".
  // With no labels column, each row is one label. The case of unnamed columns also holds the same
  // row twice, which is accepted under the default Repeats::kRefuse.
  const std::vector<Accepted> cases = {
      {"case, blanks and separators between words",
       " Company ,ADDRESS,City,Province State-Country,postal-zip,  comment,Labels\r\n"
       "Acme Ltd.,1 Main St,Halifax,NS,B3H 1A1,x,2\r\n",
       {},
       plain},
      {"empty columns without a name",
       "company,address,city,province_state_country,postal_zip,comment,labels,,\r\n"
       "Acme Ltd.,1 Main St,Halifax,NS,B3H 1A1,x,2,,\r\nAcme Ltd.,1 Main St,Halifax,NS,B3H "
       "1A1,x,2\r\n",
       {},
       plain + "Acme Ltd.,1 Main St,Halifax,NS,B3H 1A1,x,2\r\n"},
      {"semicolons, found from the header, a byte order mark and empty rows",
       "\xEF\xBB\xBF"
       "company;address;city;province_state_country;postal_zip;comment;labels\r\n"
       "Acme Ltd.;1 Main St;Halifax;NS;B3H 1A1;x;2\r\n;;;;;;\r\n",
       {},
       plain},
      {"tabs, found",
       "company\taddress\tcity\tprovince_state_country\tpostal_zip\tcomment\tlabels\n"
       "Acme Ltd.\t1 Main St\tHalifax\tNS\tB3H 1A1\tx\t2\n",
       {},
       plain},
      {"--delimiter ; with commas in the fields",
       "company;address;city;province_state_country;postal_zip;comment;labels\r\n"
       "Acme, Ltd.;1 Main St;Halifax;NS;B3H 1A1;x;2\r\n",
       Delimiter(';'), kHeader + "\"Acme, Ltd.\",1 Main St,Halifax,NS,B3H 1A1,x,2\r\n"},
      {"windows-1252",
       kHeader + "Caf\xE9 Montr\xE9"
                 "al,1 Rue,Montr\xE9"
                 "al,QC,H2X,,1\r\n",
       Encoding(TextEncoding::kWindows1252), accented},
      {"latin1",
       kHeader + "Caf\xE9 Montr\xE9"
                 "al,1 Rue,Montr\xE9"
                 "al,QC,H2X,,1\r\n",
       Encoding(TextEncoding::kLatin1), accented},
      {"--column: a join, a first choice, other columns ignored",
       "Firm,Person,Street,Unit,Town,Region,Country,Zip,Weight\r\n"
       ",Jane Doe,1 Main St,Apt 4,Halifax,NS,CA,B3H 1A1,2 kg\r\n"
       "Acme Ltd.,John Roe,2 Dock Rd,,Truro,NS,,B2N 1A1,1 kg\r\n",
       Columns({"company=Firm|Person", "address=Street+Unit", "city=Town",
                "province_state_country=Region+Country", "postal_zip=Zip"}),
       kHeader + "Jane Doe,\"1 Main St, Apt 4\",Halifax,\"NS, CA\",B3H 1A1,,1\r\n"
                 "Acme Ltd.,2 Dock Rd,Truro,NS,B2N 1A1,,1\r\n"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    const Printed expected = PrintedBy(c.same);
    const Printed got = PrintedBy(c.text, c.options);
    // Two runs that logged nothing would also compare equal, so the expected side must hold
    // records first.
    ASSERT_FALSE(expected.records.empty());
    // Compared inside EXPECT_TRUE so that a failure prints one sentence and not the raw printer
    // bytes.
    EXPECT_TRUE(got.bytes == expected.bytes) << "the printer bytes differ";
    EXPECT_EQ(got.records, expected.records);
  }
}

TEST(LabelFormats, AMappingFileWithCommentsIsTheSameAsItsColumnOptions) {
  Session s;
  // Mixes CRLF and LF line ends, a comment, a blank line, and blanks around "=" and "|", all of
  // which the mapping reader has to accept.
  s.WriteFile("orders.map",
              "# our desk's export\r\ncompany = Firm | Person\n\naddress=Street+Unit\n"
              "city=Town\nprovince_state_country=Region\npostal_zip=Zip\n");
  const std::string text =
      "Firm,Person,Street,Unit,Town,Region,Zip\r\n,Jane,1 Main,Apt 4,Halifax,NS,B3H\r\n";
  const Printed expected = PrintedBy(kHeader + "Jane,\"1 Main, Apt 4\",Halifax,NS,B3H,,1\r\n");
  Options mapped;
  // The mapping file lives in this test's session while PrintedBy runs the batch in another, so it
  // is handed over by its path.
  mapped.columnsFrom = s.Path("orders.map");
  const Printed got = PrintedBy(text, mapped);
  EXPECT_TRUE(got.bytes == expected.bytes);
  EXPECT_EQ(got.records, expected.records);
}

// A case passes only if its problems match completely, so each line needs its line end and its
// place in the order.
struct Refused {
  const char* what;
  std::string text;
  Options options;
  std::string problems;  // every line expected, in order
};

// Each refusal with the fixture that shows it.
std::vector<Refused> RefusedCases() {
  // Has neither labels nor a line end, so a case can extend the header: adding ",city,City" makes
  // three of city, since case is ignored, and adding "," makes a seventh column without a name.
  const std::string cols = "company,address,city,province_state_country,postal_zip,comment";
  // Lengths are counted after mapping: 30 of "s", the ", " of the join and 12 of "u" make 44, over
  // the address limit of 40, though neither column is too long alone. The 70,000-byte line passes
  // the limit of 65,536, and the good row after it is not read. Byte 0x81 has no character in
  // windows-1252 and so turns up as U+FFFD.
  return {
      {"no address",
       kHeader + ",,,,,Fragile,1\r\n",
       {},
       kIn + ":2: no address: company, address, city, province_state_country and postal_zip "
             "are all empty\n"},
      {"a name given three times",
       cols + ",city,City\r\n",
       {},
       kIn + ":1: column \"city\" given 3 times\n"},
      {"a value under a column without a name",
       cols + ",\r\na,b,c,d,e,f,x\r\n",
       {},
       kIn + ":2: column 7 has no name in the header but holds \"x\"\n"},
      {"windows-1252 byte with no character", cols + "\r\na\x81,b,c,d,e,f\r\n",
       Encoding(TextEncoding::kWindows1252),
       kIn + ":2: company: U+FFFD cannot be typed on a label (only \" \" to \"~\" and accented "
             "letters)\n"},
      {"too long once mapped, naming its columns",
       "Street,Unit,Firm,Town,Region,Zip\r\n" + std::string(30, 's') + "," + std::string(12, 'u') +
           ",a,b,c,d\r\n",
       Columns({"company=Firm", "address=Street+Unit", "city=Town", "province_state_country=Region",
                "postal_zip=Zip"}),
       kIn + ":2: address (Street+Unit): 44 characters, at most 40\n"},
      {"a mapping naming a column not there", "Firm,Street,Town,Region,Zip\r\na,b,c,d,e\r\n",
       Columns({"company=Firma|Firm", "address=Street", "city=Town",
                "province_state_country=Region", "postal_zip=Zip"}),
       kIn + ":1: no column \"firma\" for company (Firma|Firm)\n"},
      {"a mapping that leaves a field without a column", "Firm,Street,Town,Region\r\na,b,c,d\r\n",
       Columns({"company=Firm", "address=Street", "city=Town", "province_state_country=Region"}),
       kIn + ":1: no column for postal_zip: name one with --column postal_zip=COLUMN\n"},
      {"a shop's export without its mapping",
       "Name,Shipping Name,Shipping Address1,Shipping City,Shipping Zip\r\n",
       {},
       kIn + ":1: unknown column \"Name\"\n" + kIn + ":1: unknown column \"Shipping Name\"\n" +
           kIn + ":1: unknown column \"Shipping Address1\"\n" + kIn +
           ":1: unknown column \"Shipping City\"\n" + kIn +
           ":1: unknown column \"Shipping Zip\"\n" + kIn + ":1: no \"company\" column\n" + kIn +
           ":1: no \"address\" column\n" + kIn + ":1: no \"city\" column\n" + kIn +
           ":1: no \"province_state_country\" column\n" + kIn + ":1: no \"postal_zip\" column\n" +
           kIn + ":1: no \"comment\" column\n" + kIn +
           ":1: the columns of a label file are company, address, city, province_state_country, "
           "postal_zip, comment and labels (date and time are passed over); this looks like a "
           "Shopify export: give --columns shopify\n"},
      {"a line past 64 KB",
       kHeader + std::string(70'000, 'a') + "\r\n" + "a,b,c,d,e,f,1\r\n",
       {},
       kIn + ":2: longer than 65536 bytes (64 KB), the most a line may hold; nothing past it "
             "is read\n"},
  };
}

TEST(LabelFormats, RefusalsSayWhatToDo) {
  const std::vector<Refused> cases = RefusedCases();
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.WithReturnAddress();
    const BatchRun run = RunOn(s, c.text, c.options);
    EXPECT_EQ(run.status, kBatchRefused);
    // The whole of standard error is compared, so an extra, missing or reordered message fails the
    // case; the closing line comes once, after all the problems.
    EXPECT_EQ(run.err, c.problems + "parvelt: " + kIn + ": nothing printed or logged\n");
    // The session is new for each case, so a printer file here could only come from this run.
    EXPECT_FALSE(s.PrinterExists());
  }
}

}  // namespace
}  // namespace parvelt::test

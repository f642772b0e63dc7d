// Reading a label file: the CSV dialect, the columns by name, and each field taken as the Ship-To
// screen would take it once typed.
#include "batch/label_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace parvelt::test {
namespace {

const std::string kHeader =
    "company,address,city,province_state_country,postal_zip,comment,labels\r\n";

std::vector<std::string> SlotsOf(const LabelRow& row) {
  return {row.shipTo[1], row.shipTo[2], row.shipTo[3], row.shipTo[4],
          row.shipTo[5], row.shipTo[6], row.labels};
}

std::string Problems(const LabelFile& file) {
  std::string out;
  for (const std::string& problem : file.problems) out += problem + "\n";
  return out;
}

TEST(LabelFile, ColumnsByNameInAnyOrderWithDateAndTimeIgnored) {
  const LabelFile file = CheckLabelFile(
      "f.csv",
      "time,comment,labels,postal_zip,date,province_state_country,city,address,company\r\n"
      "10:00:00,Fragile,07,B3H 1A1,2026-12-23,Nova Scotia,Halifax,45 Harbour Road,Northern\r\n");
  ASSERT_EQ(Problems(file), "");
  ASSERT_EQ(file.rows.size(), 1U);
  EXPECT_EQ(file.rows[0].line, 2);
  EXPECT_EQ(SlotsOf(file.rows[0]),
            (std::vector<std::string>{"Northern", "45 Harbour Road", "Halifax", "Nova Scotia",
                                      "B3H 1A1", "Fragile", "07"}));
}

TEST(LabelFile, WithoutALabelsColumnEachRowIsOneLabel) {
  const LabelFile file = CheckLabelFile(
      "f.csv", "company,address,city,province_state_country,postal_zip,comment\na,b,c,d,e,f\n");
  ASSERT_EQ(Problems(file), "");
  ASSERT_EQ(file.rows.size(), 1U);
  EXPECT_EQ(file.rows[0].labels, "1");
}

// The quoting --log-csv writes, LF-only lines, a byte order mark, blank lines and the line of a
// record after a quoted line break.
TEST(LabelFile, Rfc4180QuotingAndLineNumbers) {
  const LabelFile file =
      CheckLabelFile("f.csv", "\xEF\xBB\xBF" + kHeader +
                                  "\"Say \"\"Hi\"\" Co\",\"1, Main St\",,\"\",x,y,1\r\n"
                                  "\r\n"
                                  "p,q,r,s,t,u,2\n"
                                  "\"a,\",b,c,d,e,f,3");
  ASSERT_EQ(Problems(file), "");
  ASSERT_EQ(file.rows.size(), 3U);
  EXPECT_EQ(SlotsOf(file.rows[0]),
            (std::vector<std::string>{"Say \"Hi\" Co", "1, Main St", " ", " ", "x", "y", "1"}));
  EXPECT_EQ(file.rows[1].line, 4);
  EXPECT_EQ(file.rows[2].line, 5);
  EXPECT_EQ(file.rows[2].shipTo[1], "a,");
}

// Accented letters become what the operator types for them, and the length counts what is typed:
// a field exactly at its limit after folding is taken.
TEST(LabelFile, AccentedLettersAreFoldedBeforeTheLengthIsCounted) {
  const LabelFile file = CheckLabelFile(
      "f.csv", kHeader + "Œuvres Ça,Straße 1,Montréal,Québec,H2X,Crème brûlée à la carte,1\r\n" +
                   "x,y,Großgerauerstraße,ÅÆØ,z,w,1\r\n");
  ASSERT_EQ(Problems(file), "");
  ASSERT_EQ(file.rows.size(), 2U);
  EXPECT_EQ(SlotsOf(file.rows[0]),
            (std::vector<std::string>{"OEuvres Ca", "Strasse 1", "Montreal", "Quebec", "H2X",
                                      "Creme brulee a la carte", "1"}));
  EXPECT_EQ(file.rows[1].shipTo[3], "Grossgerauerstrasse");  // 19, the city's limit
  EXPECT_EQ(file.rows[1].shipTo[4], "AAEO");
}

TEST(LabelFile, FieldsAtTheirScreenLimitsAreTaken) {
  const std::string row = std::string(40, 'a') + "," + std::string(40, 'b') + "," +
                          std::string(19, 'c') + "," + std::string(19, 'd') + "," +
                          std::string(19, 'e') + "," + std::string(42, 'f') + ",99\r\n";
  const LabelFile file = CheckLabelFile("f.csv", kHeader + row);
  ASSERT_EQ(Problems(file), "");
  ASSERT_EQ(file.rows.size(), 1U);
  EXPECT_EQ(file.rows[0].shipTo[6], std::string(42, 'f'));
}

TEST(TypedField, AnEmptyFieldIsOneBlankAndBlanksStay) {
  std::string typed, why;
  ASSERT_TRUE(TypedField("", typed, why));
  EXPECT_EQ(typed, " ");
  ASSERT_TRUE(TypedField("  a ", typed, why));
  EXPECT_EQ(typed, "  a ");
}

// Encodings that are not UTF-8 though they look close to it.
TEST(TypedField, MalformedUtf8IsRefused) {
  const std::vector<std::string> bad = {
      "\xC3",              // cut short
      "\xC0\xA9",          // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\x80",              // a continuation byte alone
      "\xC3\x28",          // a lead byte without its continuation
  };
  for (const std::string& text : bad) {
    std::string typed, why;
    EXPECT_FALSE(TypedField("a" + text, typed, why)) << why;
    EXPECT_EQ(why, "not UTF-8 at byte 2");
  }
}

}  // namespace
}  // namespace parvelt::test

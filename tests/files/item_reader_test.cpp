#include "files/item_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/rig.h"

namespace parvelt::test {
namespace {

struct Read {
  std::vector<std::string> items;
  std::vector<bool> atEndAfter;  // AtEnd after each item
  int endCode = 0;               // what the read after the last item gives
};

Read ReadAll(const Session& s, const std::string& bytes, size_t limit = 20) {
  s.WriteFile("data.shp", bytes);
  std::unique_ptr<TextReader> reader;
  EXPECT_EQ(TextReader::Open(s.dir, "data.shp", reader), 0);
  Read out;
  for (size_t i = 0; i < limit; ++i) {
    std::string item = "unchanged";
    const int code = reader->ReadItem(item);
    if (code != 0) {
      out.endCode = code;
      EXPECT_EQ(item, "unchanged");
      break;
    }
    out.items.push_back(item);
    out.atEndAfter.push_back(reader->AtEnd());
  }
  return out;
}

struct ItemCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
};

const ItemCase kItemCases[] = {
    {"one quoted line", "\"a\",\"b c\",\"\"\r\n", {"a", "b c", ""}},
    {"one bare item a line", "Acme Ltd\r\n12 Road\r\nTown\r\n", {"Acme Ltd", "12 Road", "Town"}},
    {"lone LF and lone CR", "a\nb\rc", {"a", "b", "c"}},
    {"blanks before items are skipped", "   \"a\",  b,   \"c\"", {"a", "b", "c"}},
    {"blanks after the closing quote", "\"a\"   ,\"b\"  \r\n", {"a", "b"}},
    {"comma inside quotes", "\"Smith, Jones\",\"x\"\r\n", {"Smith, Jones", "x"}},
    {"bare item keeps inner and trailing blanks", "a b ,c\r\n", {"a b ", "c"}},
    {"quote runs across a line end", "\"a\r\nb\",c", {"a\r\nb", "c"}},
    {"text after a closing quote is dropped", "\"Joe \"Big\",\"x\"", {"Joe ", "x"}},
    {"Ctrl-Z ends the text", "\"a\",\"b\"\r\n\x1A\"c\"\r\n", {"a", "b"}},
    {"Ctrl-Z inside a quoted item",
     "\"ab\x1A"
     "cd\"",
     {"ab"}},
    {"empty line gives an empty item", "a\r\n\r\nb", {"a", "", "b"}},
    {"unclosed quote ends at the end", "\"abc", {"abc"}},
    {"empty file", "", {}},
    {"blanks only", "   ", {}},
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class ItemReading : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemReading, TakesItemsByTheSeparatorRule) {
  Session s;
  const ItemCase& c = GetParam();
  const Read read = ReadAll(s, c.bytes);
  EXPECT_EQ(read.items, c.items) << c.name;
  EXPECT_EQ(read.endCode, 62) << c.name;
  // At the end exactly once the last item and its separator have been read.
  for (size_t i = 0; i < read.atEndAfter.size(); ++i) {
    EXPECT_EQ(read.atEndAfter[i], i + 1 == read.atEndAfter.size()) << c.name << " item " << i;
  }
}

// Passing over items stops exactly where reading them would: each skip is checked by reading
// the item after it.
TEST_P(ItemReading, SkippingLandsWhereReadingWould) {
  Session s;
  const ItemCase& c = GetParam();
  s.WriteFile("data.shp", c.bytes);
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "data.shp", reader), 0);
  for (size_t i = 1; i < c.items.size(); i += 2) {
    ASSERT_EQ(reader->SkipItems(1), 0) << c.name;
    std::string item;
    ASSERT_EQ(reader->ReadItem(item), 0) << c.name;
    EXPECT_EQ(item, c.items[i]) << c.name << " item " << i;
  }
  if (c.items.size() % 2 == 1) {
    EXPECT_EQ(reader->SkipItems(1), 0) << c.name;
  }
  EXPECT_EQ(reader->SkipItems(1), 62) << c.name;
  EXPECT_TRUE(reader->AtEnd()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Files, ItemReading, ::testing::ValuesIn(kItemCases));

TEST(TextReader, SkippingRecordsAcrossBlocks) {
  Session s;
  // Records of nine quoted items with a comma inside, of changing lengths so that the 64 KiB block
  // boundaries and the 64-byte marking windows fall in every part of them; a bare item or a lone CR
  // now and then.
  std::string bytes;
  for (int n = 0; n < 3000; ++n) {
    for (int f = 0; f < 8; ++f) bytes += "\"" + std::string((n * 7 + f) % 23, 'a' + f) + ",z\",";
    const std::string end = n % 89 == 0 ? "\r" : "\r\n";
    bytes += n % 97 == 0 ? "bare" + std::to_string(n) + end : "\"" + std::to_string(n) + "\"" + end;
  }
  s.WriteFile("ship.shp", bytes);
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "ship.shp", reader), 0);
  // Even records: eight skipped, the last read; odd ones: the first read, eight skipped.
  for (int n = 0; n < 3000; ++n) {
    ASSERT_FALSE(reader->AtEnd()) << n;
    std::string item;
    if (n % 2 == 0) {
      ASSERT_EQ(reader->SkipItems(8), 0) << n;
      ASSERT_EQ(reader->ReadItem(item), 0) << n;
      ASSERT_EQ(item, n % 97 == 0 ? "bare" + std::to_string(n) : std::to_string(n)) << n;
    } else {
      ASSERT_EQ(reader->ReadItem(item), 0) << n;
      ASSERT_EQ(item, std::string((n * 7) % 23, 'a') + ",z") << n;
      ASSERT_EQ(reader->SkipItems(8), 0) << n;
    }
  }
  EXPECT_TRUE(reader->AtEnd());
  EXPECT_EQ(reader->SkipItems(9), 62);
}

TEST(TextReader, LineEndSplitAcrossBlocksAndManyRecords) {
  Session s;
  std::string bytes;
  // The first record puts its CR as the last byte of the first 64 KiB block.
  bytes += "\"" + std::string(65536 - 3, 'x') + "\"\r\n";
  for (int i = 0; i < 20000; ++i) bytes += "\"r" + std::to_string(i) + "\",\"f\"\r\n";
  const Read read = ReadAll(s, bytes, 50000);
  ASSERT_EQ(read.items.size(), 40001u);
  EXPECT_EQ(read.items[0].size(), 65536u - 3);
  EXPECT_EQ(read.items[1], "r0");
  EXPECT_EQ(read.items[40000], "f");
  EXPECT_EQ(read.items[39999], "r19999");
  EXPECT_TRUE(read.atEndAfter.back());
  EXPECT_FALSE(read.atEndAfter[0]);
}

TEST(TextReader, OpensWhateverTheCaseOfTheName) {
  Session s;
  s.WriteFile("FROM.SHP", "\"upper\"");
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "FROM.shp", reader), 0);
  std::string item;
  ASSERT_EQ(reader->ReadItem(item), 0);
  EXPECT_EQ(item, "upper");
  EXPECT_EQ(TextReader::Open(s.dir, "ship.shp", reader), 53);
}

}  // namespace
}  // namespace parvelt::test

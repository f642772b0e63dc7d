#include "files/text_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "files/block_scan.h"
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
    {"blanks before items are skipped", R"(   "a",  b,   "c")", {"a", "b", "c"}},
    {"blanks after the closing quote", "\"a\"   ,\"b\"  \r\n", {"a", "b"}},
    {"comma inside quotes", "\"Smith, Jones\",\"x\"\r\n", {"Smith, Jones", "x"}},
    {"bare item keeps inner and trailing blanks", "a b ,c\r\n", {"a b ", "c"}},
    {"quote runs across a line end", "\"a\r\nb\",c", {"a\r\nb", "c"}},
    {"text after a closing quote is dropped", R"("Joe "Big","x")", {"Joe ", "x"}},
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
    for (int f = 0; f < 8; ++f)
      bytes += "\"" + std::string((n * 7 + f) % 23, static_cast<char>('a' + f)) + ",z\",";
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
  ASSERT_EQ(read.items.size(), 40001U);
  EXPECT_EQ(read.items[0].size(), 65536U - 3);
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

// TakeLine on the first line of a file, asked for three items: taken only in the common shape,
// and where it refuses, the line is read by ReadItem as before (nothing moved).
struct LineCase {
  const char* name;
  std::string bytes;
  bool taken;
  std::vector<std::string> items;  // the first three items, however they are read
};

const LineCase kLineCases[] = {
    {"common shape", "\"a\",\"b c\",\"\"\r\n", true, {"a", "b c", ""}},
    {"comma and line end inside quotes",
     "\"a,b\",\"c\r\nd\",\"e\"\r\n\"z\"",
     true,
     {"a,b", "c\r\nd", "e"}},
    {"too few items on the line", "\"a\",\"b\"\r\n\"c\"\r\n", false, {"a", "b", "c"}},
    {"too many items on the line", "\"a\",\"b\",\"c\",\"d\"\r\n", false, {"a", "b", "c"}},
    {"lone LF at the end", "\"a\",\"b\",\"c\"\n", false, {"a", "b", "c"}},
    {"lone CR between items", "\"a\"\r\"b\",\"c\"\r\n", false, {"a", "b", "c"}},
    {"blank before an item", "\"a\", \"b\",\"c\"\r\n", false, {"a", "b", "c"}},
    {"blank before the line end", "\"a\",\"b\",\"c\" \r\n", false, {"a", "b", "c"}},
    {"text after a closing quote", "\"a\"x,\"b\",\"c\"\r\n", false, {"a", "b", "c"}},
    {"two quoted texts back to back", "\"a\"\"q\",\"b\",\"c\"\r\n", false, {"a", "b", "c"}},
    {"empty item between commas", "\"a\",,\"b\",\"c\"\r\n", false, {"a", "", "b"}},
    {"a bare item", "\"a\",b,\"c\"\r\n", false, {"a", "b", "c"}},
    {"no line end at the end of the file", R"("a","b","c")", false, {"a", "b", "c"}},
    {"CR CR LF", "\"a\",\"b\",\"c\"\r\r\n", false, {"a", "b", "c"}},
    {"blank at the start", " \"a\",\"b\",\"c\"\r\n", false, {"a", "b", "c"}},
    {"unclosed last quote", "\"a\",\"b\",\"c\r\n", false, {"a", "b", "c\r\n"}},
    {"Ctrl-Z cuts the line", "\"a\",\"b\",\"c\"\x1A\r\n", false, {"a", "b", "c"}},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Each case runs with the processor's classifier and with the portable one.
class LineTaking : public ::testing::TestWithParam<std::tuple<LineCase, bool>> {
 protected:
  void SetUp() override { UsePortableClassifier(std::get<1>(GetParam())); }
  void TearDown() override { UsePortableClassifier(false); }
};

TEST_P(LineTaking, TakesOnlyTheCommonShape) {
  const LineCase& c = std::get<0>(GetParam());
  Session s;
  s.WriteFile("data.shp", c.bytes);
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "data.shp", reader), 0);
  ASSERT_FALSE(reader->AtEnd());
  std::array<std::string_view, 3> views{};
  const bool taken = reader->TakeLine(3, views.data());
  EXPECT_EQ(taken, c.taken) << c.name;
  std::vector<std::string> items;
  if (taken) {
    items.assign(views.begin(), views.end());
  } else {
    EXPECT_EQ(reader->Tell(), 0) << c.name;
    for (int i = 0; i < 3; ++i) {
      std::string item;
      ASSERT_EQ(reader->ReadItem(item), 0) << c.name;
      items.push_back(item);
    }
  }
  EXPECT_EQ(items, c.items) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Files, LineTaking,
                         ::testing::Combine(::testing::ValuesIn(kLineCases), ::testing::Bool()));

// A quote in a bare item read by ReadItem leaves the block's quote count odd: the line after it
// is still taken, and its items are right.
TEST(TextReader, TakesTheLineAfterAnOddQuote) {
  Session s;
  s.WriteFile("data.shp", "x\"y\r\n\"a\",\"b,c\",\"d\"\r\n");
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "data.shp", reader), 0);
  std::string item;
  ASSERT_EQ(reader->ReadItem(item), 0);
  EXPECT_EQ(item, "x\"y");
  std::array<std::string_view, 3> views{};
  ASSERT_TRUE(reader->TakeLine(3, views.data()));
  EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()),
            (std::vector<std::string>{"a", "b,c", "d"}));
  EXPECT_TRUE(reader->AtEnd());
}

// Random files of lines that are mostly the common shape, some of them damaged, over several
// blocks: a reader that takes every line it can whole reads the same items, and meets the end at
// the same place, as one that reads item by item.
class LinesLikeItems : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { UsePortableClassifier(GetParam()); }
  void TearDown() override { UsePortableClassifier(false); }
};

// Lines of mostly four items of up to longest bytes: short ones put several line ends in 64 bytes,
// long ones few.
std::string RandomLog(std::mt19937& random, int lines, unsigned longest = 30) {
  const std::string_view noise[] = {"\"", ",", "\r", "\n", " ", "x", "\r\n", "\"\""};
  std::string bytes;
  for (int line = 0; line < lines; ++line) {
    std::string text;
    // Now and then a line of the common shape but for its number of items.
    const int count = random() % 30 != 0 ? 4 : random() % 2 ? 3 : 5;
    for (int item = 0; item < count; ++item) {
      if (item > 0) text += ',';
      text += '"' + std::string(random() % longest, static_cast<char>('a' + item));
      if (random() % 8 == 0) text += random() % 2 ? ",\r\n" : "\n";  // separators inside quotes
      text += '"';
    }
    text += "\r\n";
    if (random() % 20 == 0) text.insert(random() % text.size(), noise[random() % 8]);
    bytes += text;
  }
  return bytes;
}

TEST_P(LinesLikeItems, ReadsWhatItemByItemReads) {
  Session s;
  std::mt19937 random(GetParam() ? 7 : 11);
  for (int round = 0; round < 4; ++round) {
    s.WriteFile("data.shp", RandomLog(random, 4000, round < 2 ? 30 : 150));
    std::unique_ptr<TextReader> lines, items;
    ASSERT_EQ(TextReader::Open(s.dir, "data.shp", lines), 0);
    ASSERT_EQ(TextReader::Open(s.dir, "data.shp", items), 0);
    long taken = 0;
    for (int record = 0;; ++record) {
      ASSERT_EQ(lines->AtEnd(), items->AtEnd()) << round << " record " << record;
      if (items->AtEnd()) break;
      std::array<std::string_view, 4> views{};
      std::array<std::string, 4> viaLines, viaItems;
      int lineCode = 0, itemCode = 0;
      if (lines->TakeLine(4, views.data())) {
        ++taken;
        for (size_t i = 0; i < 4; ++i) viaLines[i] = views[i];
      } else {
        for (std::string& item : viaLines) lineCode = lineCode ? lineCode : lines->ReadItem(item);
      }
      for (std::string& item : viaItems) itemCode = itemCode ? itemCode : items->ReadItem(item);
      ASSERT_EQ(lineCode, itemCode) << round << " record " << record;
      ASSERT_EQ(viaLines, viaItems) << round << " record " << record;
      ASSERT_EQ(lines->Tell(), items->Tell()) << round << " record " << record;
    }
    // Many lines are taken whole (a damaged line can put the records out of step with the lines for
    // a while): the fast path was tried.
    EXPECT_GT(taken, 100) << round;
  }
}

// Passing over lines whole, then item by item where a line is not the common shape, counts the
// records a reader of items counts.
TEST_P(LinesLikeItems, SkippingLinesCountsTheRecords) {
  Session s;
  std::mt19937 random(GetParam() ? 3 : 5);
  for (unsigned longest : {30U, 150U}) {
    s.WriteFile("data.shp", RandomLog(random, 6000, longest));
    std::unique_ptr<TextReader> lines, items;
    ASSERT_EQ(TextReader::Open(s.dir, "data.shp", lines), 0);
    ASSERT_EQ(TextReader::Open(s.dir, "data.shp", items), 0);
    long byLines = 0, byItems = 0;
    while (!lines->AtEnd()) {
      const long taken = lines->SkipLines(4, 100);
      byLines += taken;
      if (taken < 100 && !lines->AtEnd()) {
        lines->SkipItems(4);
        ++byLines;
      }
    }
    while (!items->AtEnd()) {
      items->SkipItems(4);
      ++byItems;
    }
    EXPECT_EQ(byLines, byItems) << longest;
  }
}

// Lines of nine items spanning four and five words of the block's maps, at each offset in a
// word, with empty items, items of separators and one line alone in its file: each line's items
// are the ones written.
TEST_P(LinesLikeItems, NineItemsAtEveryOffsetAndLength) {
  Session s;
  const auto nine = [](size_t length, size_t seed) {
    std::vector<std::string> items(9);
    // Quotes, commas and the CR LF take 28 bytes; the rest goes to the items in turn but one,
    // which stays empty.
    const size_t empty = (seed + 2) % 9;
    for (size_t at = 0, i = seed % 9; at + 28 < length; ++at, i = (i + 4) % 9) {
      if (i == empty) i = (i + 4) % 9;
      items[i] += at % 13 == 0   ? ','
                  : at % 17 == 0 ? '\r'
                  : at % 19 == 0 ? '\n'
                                 : static_cast<char>('a' + i);
    }
    return items;
  };
  const auto line = [](const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "\"" : ",\"") + item + "\"";
    return text + "\r\n";
  };
  for (size_t length = 248; length <= 264; ++length) {
    std::string bytes;
    std::vector<std::vector<std::string>> want;
    for (size_t offset = 0; offset < 64; ++offset) {
      const std::vector<std::string> filler(9, std::string(offset % 8, 'f'));
      want.push_back(filler);
      bytes += line(filler);
      want.push_back(nine(length, offset));
      bytes += line(want.back());
      ASSERT_EQ(line(want.back()).size(), length);
    }
    for (const bool alone : {false, true}) {
      if (alone) {
        want.resize(1);
        want[0] = nine(length, length);
        bytes = line(want[0]);
      }
      s.WriteFile("data.shp", bytes);
      std::unique_ptr<TextReader> reader;
      ASSERT_EQ(TextReader::Open(s.dir, "data.shp", reader), 0);
      for (size_t n = 0; n < want.size(); ++n) {
        std::array<std::string_view, 9> views{};
        ASSERT_TRUE(reader->TakeLine(9, views.data())) << length << " line " << n;
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), want[n])
            << length << " line " << n;
      }
      EXPECT_TRUE(reader->AtEnd()) << length;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LinesLikeItems, ::testing::Bool());

// Every way the processor has gives the portable path's bits; ClassifyBlock is one of them.
TEST(BlockScan, PortableAndWideClassifiersAgree) {
  std::mt19937 random(1);
  const std::string alphabet = "\",\n\r a\x80\xFF";
  std::string bytes(64 * 33, ' ');
  for (char& ch : bytes) ch = alphabet[random() % alphabet.size()];
  const auto bits = [](std::vector<uint64_t>& maps) {
    return BlockBits{maps.data(), maps.data() + 33, maps.data() + 66, maps.data() + 99,
                     maps.data() + 132};
  };
  std::vector<uint64_t> portable(5 * 33);
  ClassifyPortable(bytes.data(), 33, bits(portable));
  for (Classifier kind : {Classifier::kSse2, Classifier::kAvx2, Classifier::kAvx512}) {
    std::vector<uint64_t> wide(5 * 33);
    if (ClassifyWith(kind, bytes.data(), 33, bits(wide))) {
      EXPECT_EQ(wide, portable) << static_cast<int>(kind);
    }
  }
  std::vector<uint64_t> wide(5 * 33);
  ClassifyBlock(bytes.data(), 33, bits(wide));
  EXPECT_EQ(wide, portable);
  // Spot checks of the bits themselves.
  for (size_t at : {0U, 63U, 64U, 1000U, 2111U}) {
    const uint64_t bit = uint64_t{1} << (at % 64);
    EXPECT_EQ((portable[at / 64] & bit) != 0, bytes[at] == '"') << at;
    EXPECT_EQ((portable[33 + at / 64] & bit) != 0, bytes[at] == ',') << at;
    EXPECT_EQ((portable[66 + at / 64] & bit) != 0, bytes[at] == '\n') << at;
    EXPECT_EQ((portable[99 + at / 64] & bit) != 0, bytes[at] == '\r') << at;
  }
}

TEST(BlockScan, PrefixXorMarksTheInsideOfQuotes) {
  // Quotes at bits 1 and 4, and 60: inside are bits 1 to 3, and 60 to 63.
  EXPECT_EQ(PrefixXor((1ULL << 1) | (1ULL << 4) | (1ULL << 60)), 0b1110ULL | (0xFULL << 60));
  EXPECT_EQ(PrefixXor(0), 0U);
  EXPECT_EQ(PrefixXor(1), ~uint64_t{0});
}

// Tell before a record and Seek back to it read the same record, whichever block it is in; a
// change of the file changes its stamp.
TEST(TextReader, SeekReturnsToARecordTold) {
  Session s;
  std::string bytes;
  for (int n = 0; n < 5000; ++n) {
    bytes += "\"" + std::to_string(n) + "\",\"" + std::string(n % 40, 'q') + "\"\r\n";
  }
  s.WriteFile("ship.shp", bytes);
  std::unique_ptr<TextReader> reader;
  ASSERT_EQ(TextReader::Open(s.dir, "ship.shp", reader), 0);
  std::vector<int64_t> starts;
  std::string item;
  while (!reader->AtEnd()) {
    starts.push_back(reader->Tell());
    ASSERT_EQ(reader->SkipItems(2), 0);
  }
  ASSERT_EQ(starts.size(), 5000U);
  EXPECT_EQ(reader->Tell(), static_cast<int64_t>(bytes.size()));
  for (int n : {4999, 0, 2500, 1777, 1}) {
    ASSERT_EQ(reader->Seek(starts[static_cast<size_t>(n)]), 0);
    ASSERT_EQ(reader->ReadItem(item), 0);
    EXPECT_EQ(item, std::to_string(n));
    ASSERT_EQ(reader->ReadItem(item), 0);
    EXPECT_EQ(item, std::string(static_cast<size_t>(n % 40), 'q'));
  }
  const TextReader::Stamp before = reader->FileStamp();
  EXPECT_EQ(before.size, static_cast<int64_t>(bytes.size()));
  s.WriteFile("ship.shp", bytes + "\"x\",\"y\"\r\n");
  std::unique_ptr<TextReader> again;
  ASSERT_EQ(TextReader::Open(s.dir, "ship.shp", again), 0);
  EXPECT_NE(again->FileStamp(), before);
}

}  // namespace
}  // namespace parvelt::test

// The Ship-To screen end to end: the main menu's L, the six lines, the label, the corrections and
// the label count, with keys scripted from the start (they wait through start-up).
#include "entry/shipto.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/rig.h"

namespace parvelt::test {
namespace {

// The order is that of the slots: kSix[0] is expected in ShipToLines[1] and kSix[5] in
// ShipToLines[6].
const std::vector<std::string> kSix = {"Acme Ltd", "1 Main St", "Truro",
                                       "NS",       "B2N 1A1",   "Fragile"};
// The byte that fills the unused cells of an entry field. Counting these cells on the screen shows
// how long a field is.
const std::string kShade = "\xB0";

std::string Shades(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += kShade;
  return out;
}

// An entered field shows blanks where its shading was, so the expected text is filled up to the
// field's width. A text longer than the width would be cut by resize.
std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// Ends every line with Enter and returns the session, so further keys can be chained straight
// after the last line.
Session& TypeLines(Session& s, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) s.Type(line + "\r");
  return s;
}

// A session whose return address comes from a file, so start-up takes its usual time.
struct ShipToSession : Session {
  // All eight slots start with distinct marks. A slot that the entry did not reach still shows its
  // old text, and slots 0 and 7 show any write outside 1 to 6.
  ShipToSession() {
    WriteFile("from.shp", "\"Parvelt\",\"2 Quay\",\"Digby\",\"NS\",\"B0V 1A0\",\"\"\r\n");
    app.ShipToLines = {"keep0", "old1", "old2", "old3", "old4", "old5", "old6", "keep7"};
  }
  // Takes the six texts from index 0 and compares them with slots 1 to 6. The two outer slots must
  // still hold their marks.
  void ExpectSlots(const std::vector<std::string>& six) const {
    for (size_t k = 1; k <= 6; ++k) EXPECT_EQ(app.ShipToLines[k], six[k - 1]) << "slot " << k;
    EXPECT_EQ(app.ShipToLines[0], "keep0");
    EXPECT_EQ(app.ShipToLines[7], "keep7");
  }
};

TEST(EnterShipTo, FirstPassConfirmAndCount) {
  ShipToSession s;
  s.At(0).Type("L");
  s.At(20).Check([&] {
    EXPECT_EQ(s.CellAt(5, 5), (Cell{0xC9, 2, 0}));
    EXPECT_EQ(s.Text(5, 32, 17), " Ship To Address ");
    EXPECT_EQ(s.CellAt(20, 75), (Cell{0xBC, 2, 0}));
    EXPECT_EQ(s.Text(21, 11, 17), "Type F3 to quit. ");
    // The hint starts at column 11, so "F3" stands at 16 and 17. The bright colour begins exactly
    // there and also covers the blank at 18; the normal colour is back at 19.
    EXPECT_EQ(s.CellAt(21, 15), (Cell{' ', 2, 0}));
    EXPECT_EQ(s.CellAt(21, 16), (Cell{'F', 10, 0}));
    EXPECT_EQ(s.CellAt(21, 18), (Cell{' ', 10, 0}));
    EXPECT_EQ(s.CellAt(21, 19), (Cell{'t', 2, 0}));
    // The prompt is 22 characters long, so the field starts at 10 + 22 = 32 and its 40 cells end
    // at column 71. The next two checks pin that edge: shade at 71, blank at 72.
    EXPECT_EQ(s.Text(7, 10, 62), "Enter Company Name  : " + Shades(40));
    EXPECT_EQ(s.CellAt(7, 71), (Cell{0xB0, 2, 0}));
    EXPECT_EQ(s.CellAt(7, 72), (Cell{' ', 2, 0}));
    EXPECT_EQ(s.app.con.screen().cursorRow, 7);
    EXPECT_EQ(s.app.con.screen().cursorCol, 32);
  });
  // Only five lines are typed here, which leaves the sixth field open and empty for the next
  // check.
  TypeLines(s.At(21), {kSix.begin(), kSix.begin() + 5});
  s.At(22).Check([&] {
    EXPECT_EQ(s.Text(7, 32, 40), Padded("Acme Ltd", 40));
    EXPECT_EQ(s.Text(9, 10, 62), "Company Address     : " + Padded("1 Main St", 40));
    EXPECT_EQ(s.Text(11, 10, 42), "City                : " + Padded("Truro", 20));
    EXPECT_EQ(s.Text(13, 10, 42), "Prov./State/Country : " + Padded("NS", 20));
    EXPECT_EQ(s.Text(15, 10, 42), "Postal/Zip Code     : " + Padded("B2N 1A1", 20));
    EXPECT_EQ(s.Text(17, 15, 34), "Special Instructions / Comments : ");
    // One column more than the 42 of the field is read, so a field that is too long fails as well.
    EXPECT_EQ(s.Text(18, 15, 43), Shades(42) + " ");
    EXPECT_EQ(s.app.con.screen().cursorRow, 18);
    EXPECT_EQ(s.app.con.screen().cursorCol, 15);
  });
  TypeLines(s.At(23), {kSix[5]});
  s.At(24).Check([&] {
    EXPECT_EQ(s.Row(21), std::string(80, ' '));  // the hint is gone with the first pass
    EXPECT_EQ(s.Text(11, 17, 12), "TO: Acme Ltd");
    EXPECT_EQ(s.Text(13, 21, 9), "Truro, NS");
    // Built from the value the program holds, so this check is about where the sender is drawn and
    // not about how the file was read.
    const std::string from = "FROM: " + s.app.FromLines[1];
    EXPECT_EQ(s.Text(4, 15, static_cast<int>(from.size())), from);
    EXPECT_EQ(s.Text(24, 20, 29), "Is This Label Right (Y/N)? " + kShade + " ");
    EXPECT_EQ(s.CellAt(24, 20).fg, 2);
    // The question is 27 characters long from column 20, so its one-cell answer field falls on 20
    // + 27 = 47.
    EXPECT_EQ(s.CellAt(24, 47), (Cell{0xB0, 26, 0}));
  });
  s.At(25).Type("Y");
  s.At(26).Check([&] {
    // Columns 17 to 51 are read, more than the question and its field took up, so no remains of
    // them can go unnoticed.
    EXPECT_EQ(s.Text(24, 17, 35), std::string(35, ' '));
    EXPECT_EQ(s.Text(23, 25, 19), "How Many Labels? " + Shades(2));
  });
  s.At(27).Type("3\r");
  s.Run();
  s.ExpectSlots(kSix);
  EXPECT_EQ(s.app.LabelCount, "3");
  EXPECT_EQ(s.Beeps(), 0);
}

// One correction: the key that picks the item, the prompt it must bring up and the field behind
// it. With a 22-character prompt from column 15 the field starts at 37; the long prompt of item 6
// has its field on the row below, at column 15.
struct Correction {
  const char* key;
  const char* prompt;
  int fieldRow;
  int fieldCol;
  int maxLength;
  char typed;  // typed maxLength + 1 times
};

// Every item keeps its own length, whatever was corrected before.
TEST(EnterShipTo, CorrectionsOneItemAtATime) {
  const Correction corrections[] = {
      {"2", "Company Address     : ", 22, 37, 40, 'x'},
      {"5", "Postal/Zip Code     : ", 22, 37, 19, '9'},
      {"6", "Special Instructions / Comments :", 23, 15, 42, 'c'},
  };
  ShipToSession s;
  TypeLines(s.At(0).Type("L"), kSix);
  // Each round takes three units of script time: N, the item key and the new text, each followed
  // half a unit later by a check. Three rounds from 20 leave t at 29 for the final Y.
  double t = 20;
  for (const Correction& c : corrections) {
    s.At(t).Type("N");
    // The numbers stand beside the label lines they change. Items 3 and 4 share row 13 as "3, 4",
    // which puts the '4' at column 11.
    s.At(t + 0.5).Check([&s] {
      EXPECT_EQ(s.CellAt(11, 8), (Cell{'1', 26, 0}));
      EXPECT_EQ(s.CellAt(12, 8), (Cell{'2', 26, 0}));
      EXPECT_EQ(s.Text(13, 8, 4), "3, 4");
      EXPECT_EQ(s.CellAt(13, 11), (Cell{'4', 26, 0}));
      EXPECT_EQ(s.CellAt(14, 8), (Cell{'5', 26, 0}));
      EXPECT_EQ(s.CellAt(17, 8), (Cell{'6', 26, 0}));
      EXPECT_EQ(s.Text(24, 20, 30), "Enter Item number to change...");
      EXPECT_EQ(s.CellAt(24, 20), (Cell{'E', 4, 0}));
    });
    s.At(t + 1).Type(c.key);
    // The correction is copied into the check, so the check does not depend on the loop variable.
    s.At(t + 1.5).Check([&s, c] {
      for (int row : {11, 12, 14, 17}) EXPECT_EQ(s.CellAt(row, 8).ch, ' ') << row;
      EXPECT_EQ(s.Text(13, 8, 4), "    ");
      EXPECT_EQ(s.Text(24, 20, 30), std::string(30, ' '));
      const std::string prompt = c.prompt;
      EXPECT_EQ(s.Text(22, 15, static_cast<int>(prompt.size())), prompt) << c.key;
      EXPECT_EQ(s.CellAt(22, 15), (Cell{static_cast<uint8_t>(prompt[0]), 10, 0})) << c.key;
      EXPECT_EQ(s.Text(c.fieldRow, c.fieldCol, c.maxLength + 1), Shades(c.maxLength) + " ")
          << c.key;
      EXPECT_EQ(s.app.con.screen().cursorRow, c.fieldRow) << c.key;
      EXPECT_EQ(s.app.con.screen().cursorCol, c.fieldCol) << c.key;
    });
    // One character more than fits: for item 2, 41 times 'x'. The field keeps 40 and answers the
    // last one with a beep, which gives the three beeps counted at the end.
    s.At(t + 2).Type(std::string(static_cast<size_t>(c.maxLength) + 1, c.typed) + "\r");
    s.At(t + 2.5).Check([&s] {
      EXPECT_EQ(s.Text(24, 20, 27), "Is This Label Right (Y/N)? ");
      EXPECT_EQ(s.CellAt(11, 8).ch, ' ');
    });
    t += 3;
  }
  s.At(t).Type("Y");
  s.At(t + 1).Type("1\r");
  s.Run();
  // Only items 2, 5 and 6 have changed, each cut to its own length; the others keep what the first
  // pass stored.
  s.ExpectSlots({kSix[0], std::string(40, 'x'), kSix[2], kSix[3], std::string(19, '9'),
                 std::string(42, 'c')});
  EXPECT_EQ(s.Beeps(), 3);
  EXPECT_EQ(s.app.LabelCount, "1");
}

// A line typed at one item, on the first pass or as a correction, with the text its slot must hold
// afterwards and whether the entry is given up there.
struct EndCase {
  const char* name;
  int item;
  bool inCorrection;
  // Keys rather than text, because F3 has no character. F3 puts in "End" and finishes the line
  // itself, so its cases carry no Enter.
  std::vector<Key> line;
  const char* stored;
  bool abandons;
};

std::vector<Key> Keys(std::string_view text) {
  std::vector<Key> keys;
  for (char ch : text) keys.push_back(CharKey(static_cast<uint8_t>(ch)));
  return keys;
}

class EndTest : public testing::TestWithParam<EndCase> {};

// After the line the script goes on with the rest of the entry, "Y" and a count; none of those
// keys is a menu command, so an abandoned entry leaves them to the menu and no count is asked.
TEST_P(EndTest, WholeLineEndAbandonsAtOnce) {
  const EndCase& c = GetParam();
  ShipToSession s;
  s.At(0).Type("L");
  // A correction needs all six items entered first. On the first pass only the items before the
  // tested one are typed: three lines for item 4.
  const int before = c.inCorrection ? 6 : c.item - 1;
  for (int k = 1; k <= before; ++k) s.Type("a\r");
  if (c.inCorrection) s.Type("N" + std::to_string(c.item));
  for (Key key : c.line) s.Press(key);
  if (!c.inCorrection)
    for (int k = c.item + 1; k <= 6; ++k) s.Type("a\r");
  s.Type("Y4\r");
  s.Run();
  std::vector<std::string> six;
  // The tested slot holds the line even when that line ends the entry. With "End" at item 4 the
  // slots become a, a, a, End, old5, old6; an abandoned correction leaves the other five at "a".
  for (int k = 1; k <= 6; ++k) {
    if (k == c.item) {
      six.emplace_back(c.stored);
    } else if (k < c.item || c.inCorrection || !c.abandons) {
      six.emplace_back("a");
    } else {
      six.push_back("old" + std::to_string(k));
    }
  }
  s.ExpectSlots(six);
  EXPECT_EQ(s.app.LabelCount, c.abandons ? "" : "4");
}

INSTANTIATE_TEST_SUITE_P(
    EndLines, EndTest,
    testing::Values(
        EndCase{"LowerInItem1", 1, false, Keys("end\r"), "end", true},
        EndCase{"MixedInItem4", 4, false, Keys("End\r"), "End", true},
        EndCase{"F3AtStartOfItem6", 6, false, {F(3)}, "End", true},
        EndCase{"UpperInCorrection", 3, true, Keys("END\r"), "END", true},
        EndCase{"F3AtStartOfCorrection", 5, true, {F(3)}, "End", true},
        EndCase{"LeadingBlank", 1, false, Keys(" end\r"), " end", false},
        EndCase{"Ends", 2, false, Keys("ends\r"), "ends", false},
        EndCase{"EndWithDot", 6, false, Keys("END.\r"), "END.", false},
        EndCase{"F3AfterText", 1, false, {CharKey('a'), CharKey('b'), F(3)}, "abEnd", false},
        EndCase{"EndWithDotInCorrection", 2, true, Keys("eND.\r"), "eND.", false}),
    [](const auto& test) { return std::string(test.param.name); });

// F3 at the question: "E" beeps, "n" says No, "d" confirms at the item question and Enter reaches
// the empty count field, where it beeps.
TEST(EnterShipTo, F3AtTheQuestionConfirms) {
  ShipToSession s;
  // No Enter follows F3: the keys it stands for go on through the question, the item choice and
  // the count field by themselves.
  TypeLines(s.At(0).Type("L"), kSix).Press(F(3));
  s.At(20).Check([&] {
    // Both cells are still shaded, so the Enter that came with F3 was refused and the field still
    // waits for a count.
    EXPECT_EQ(s.Text(23, 25, 19), "How Many Labels? " + Shades(2));
    EXPECT_EQ(s.Text(24, 17, 35), std::string(35, ' '));
    EXPECT_EQ(s.Text(22, 15, 22), std::string(22, ' '));
    EXPECT_EQ(s.Text(13, 8, 4), "    ");
    EXPECT_EQ(s.Beeps(), 2);
  });
  s.At(21).Type("2\r");
  s.Run();
  s.ExpectSlots(kSix);
  EXPECT_EQ(s.app.LabelCount, "2");
}

TEST(EnterShipTo, AnyOtherKeyAtTheItemQuestionConfirms) {
  // '0' and '7' lie just outside the items 1 to 6; the rest are Enter, a letter and two keys
  // without a character. Each gets a fresh session, so no answer can affect the next.
  for (Key key : {kEnter, CharKey('0'), CharKey('7'), CharKey('q'), F(1), kUp}) {
    ShipToSession s;
    TypeLines(s.At(0).Type("L"), kSix).Type("N").Press(key);
    s.At(20).Check([&] {
      EXPECT_EQ(s.Text(23, 25, 17), "How Many Labels? ") << int{key.code} << "/" << int{key.scan};
      EXPECT_EQ(s.Text(22, 15, 22), std::string(22, ' '));
      EXPECT_EQ(s.Text(24, 17, 35), std::string(35, ' '));
    });
    s.At(21).Type("5\r");
    s.Run();
    s.ExpectSlots(kSix);
    EXPECT_EQ(s.app.LabelCount, "5");
    EXPECT_EQ(s.Beeps(), 0);
  }
}

// In a correction field (light green) the F9 handler's colours show from the next key on.
TEST(EnterShipTo, F9InACorrectionField) {
  ShipToSession s;
  TypeLines(s.At(0).Type("L"), kSix).Type("N1");
  s.At(20).Type("ab");
  s.At(21).Press(F(9));
  // F9 alone shows nothing yet; its message must appear only once the "c" has been typed.
  s.At(22).Check([&] { EXPECT_EQ(s.Text(25, 55, 24), std::string(24, ' ')); });
  s.At(23).Type("c");
  s.At(24).Check([&] {
    EXPECT_EQ(s.Text(25, 55, 24), "Package Numbering is OFF");
    // The field starts at column 37, so "a", "b" and "c" stand at 37, 38 and 39. The "b" typed
    // before F9 keeps the field's colour, the "c" after it takes the other, and the cursor goes on
    // to 40.
    EXPECT_EQ(s.CellAt(22, 38), (Cell{'b', 10, 0}));
    EXPECT_EQ(s.CellAt(22, 39), (Cell{'c', 2, 0}));
    EXPECT_EQ(s.app.con.screen().cursorRow, 22);
    EXPECT_EQ(s.app.con.screen().cursorCol, 40);
  });
  // Enter ends the correction, Y accepts the label and 1 is the count.
  s.At(25).Type("\rY1\r");
  s.Run();
  EXPECT_EQ(s.app.ShipToLines[1], "abc");
  EXPECT_FALSE(s.app.PackageNumbering);
}

}  // namespace
}  // namespace parvelt::test

// The field input routines: what each key does to the text, the field's cells and the beeps.
#include "entry/fields.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/rig.h"

namespace parvelt::test {
namespace {

// The cursorCol values in the edit table are absolute and count from this column: two characters
// in the field put the cursor at 20 + 2 = 22. Moving the field means changing those values too.
constexpr int kRow = 10;
constexpr int kCol = 20;

// One key a byte. The cast keeps codes from 0x80 up in 128 to 255 where char is signed, so "\xB0"
// becomes key 176 and not a negative number.
std::vector<Key> Keys(std::string_view text) {
  std::vector<Key> keys;
  for (char ch : text) keys.push_back(CharKey(static_cast<uint8_t>(ch)));
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Wraps the single key in a vector so that the overload above does the joining. The left side must
// already be a vector, which is why rows that begin with a special key spell out
// std::vector<Key>{...}.
std::vector<Key> operator+(std::vector<Key> a, Key b) { return std::move(a) + std::vector<Key>{b}; }

// '#' in an expected field stands for the shade cell.
std::string Shaded(std::string cells) {
  for (char& ch : cells)
    if (ch == '#') ch = '\xB0';
  return cells;
}

// One field run from first key to last. cells must be exactly maxLength characters long, as it is
// compared with that many screen cells; text counts only when ends is true, cursorCol only when it
// is false.
struct EditCase {
  const char* name;
  bool digits;
  int maxLength;
  std::vector<Key> keys;
  bool ends;         // Enter finished the field
  const char* text;  // what the field returned (when it ends)
  const char* cells;
  int cursorCol;  // where the cursor waits (when it does not end)
  // The total for the whole run, with one beep for each refused character. F3 types "End" and
  // Enter, so after "abc" in five cells E and n fit, d beeps and Enter ends the field: 1.
  int beeps;
};

const std::vector<EditCase>& EditCases() {
  // In a digits field F3 gives three beeps for its letters, and a fourth for its Enter if the
  // field is still empty. F6 types ten digits and Enter, so two cells leave eight beeps. A hex
  // escape swallows every hex digit after it, so a literal such as "\x82" followed by "al" has to
  // be split in two.
  static const std::vector<EditCase> cases = {
      {"Letters", false, 5, Keys("aB~ \r"), true, "aB~ ", "aB~  ", 0, 0},
      {"BackspaceAtStartBeeps", false, 5, Keys("\bab\r"), true, "ab", "ab   ", 0, 1},
      {"EnterOnEmptyBeepsBlankIsOneBlank", false, 5, Keys("\r \r"), true, " ", "     ", 0, 1},
      {"FullFieldRefusesPrintables", false, 5, Keys("abcdefg\r"), true, "abcde", "abcde", 0, 2},
      {"BackspaceAfterFullShowsShade", false, 3, Keys("abc\b"), false, "", "ab#", 22, 0},
      {"BackspaceAfterFullAllowsOneMore", false, 3, Keys("abc\bxy\r"), true, "abx", "abx", 0, 1},
      {"BackspaceToEmptyThenBeeps", false, 4, Keys("ab\b\b\b"), false, "", "####", 20, 1},
      {"TypingLeavesShadeRightOfText", false, 5, Keys("ab"), false, "", "ab###", 22, 0},
      {"TabEscapeControlAndHighCodesBeep", false, 5, Keys("\t\x1B\x01\x7F\xB0\xFF") + Keys("a\r"),
       true, "a", "a    ", 0, 6},
      // Accented letters type their ASCII letters: from code page 437 (é 130, Ç 128, É 144,
      // æ 145, Æ 146, ß 225, ñ 164, ü 129, å 134) and as letters code page 437 lacks.
      {"AccentedLettersTypeTheirBaseLetters", false, 10,
       Keys("Montr\x82"
            "al\r"),
       true, "Montreal", "Montreal  ", 0, 0},
      {"CapitalsAndLigaturesFromCodePage437", false, 12, Keys("\x80\x90\x91\x92\xE1\xA4\x81\x86\r"),
       true, "CEaeAEssnua", "CEaeAEssnua ", 0, 0},
      {"LettersCodePage437Lacks", false, 6,
       std::vector<Key>{LetterKey(U'\u0153'), LetterKey(U'\u00D8'), LetterKey(U'\u0142'), kEnter},
       true, "oeOl", "oeOl  ", 0, 0},
      {"CodesWithNoLetterBeepOnceEach", false, 5, Keys("\xB0\xE0\x9C\xF8\xAB\xDB") + Keys("a\r"),
       true, "a", "a    ", 0, 6},
      {"TwoLettersAtTheLastCellTypeOneAndBeepOnce", false, 3, Keys("ab\xE1\r"), true, "abs", "abs",
       0, 1},
      {"TwoLettersAtAFullFieldBeepOnce", false, 2,
       Keys("ab\xE1") + LetterKey(U'\u0153') + Keys("\r"), true, "ab", "ab", 0, 2},
      {"BackspaceTakesBackOneOfTwoLetters", false, 5, Keys("\xE1\b\r"), true, "s", "s    ", 0, 0},
      {"CursorAndFunctionKeysBeep", false, 5,
       std::vector<Key>{kUp, kLeft, F(1), F(10), F(12)} + Keys("a\r"), true, "a", "a    ", 0, 5},
      {"CtrlJIsNoEnter", false, 5, Keys("a\nb\r"), true, "ab", "ab   ", 0, 1},
      {"RefusedKeyBeepsOnce", false, 5, std::vector<Key>{kRefusedKey} + Keys("a\r"), true, "a",
       "a    ", 0, 1},
      {"AltShiftAndUnknownKeysBeep", false, 5,
       std::vector<Key>{ExtendedKey(120), ExtendedKey(84), ExtendedKey(kScanNoMatch)} + Keys("a\r"),
       true, "a", "a    ", 0, 3},
      {"F3InEmptyFieldEntersEnd", false, 5, {F(3)}, true, "End", "End  ", 0, 0},
      {"F3AfterTextAppendsWhatFits", false, 5, Keys("abc") + F(3), true, "abcEn", "abcEn", 0, 1},
      {"F3InTwoCellField", false, 2, {F(3)}, true, "En", "En", 0, 1},
      {"F5TypesDigitsAsFarAsTheyFit", false, 5, std::vector<Key>{F(5), kEnter}, true, "12345",
       "12345", 0, 5},
      {"F6TypesDigitsAndEnds", false, 12, {F(6)}, true, "1234567890", "1234567890  ", 0, 0},
      {"DigitsOnly", true, 2, Keys("a1 x2\r"), true, "12", "12", 0, 3},
      {"DigitsTakeNoAccentedLetter", true, 2, Keys("\x82\xE1") + LetterKey(U'\u0153') + Keys("7\r"),
       true, "7", "7 ", 0, 3},
      {"DigitsF3BeepsAndItsEnterToo", true, 2, {F(3)}, false, "", "##", 20, 4},
      {"DigitsF3AfterDigitEnds", true, 2, Keys("5") + F(3), true, "5", "5 ", 0, 3},
      {"DigitsF6", true, 2, {F(6)}, true, "12", "12", 0, 8},
  };
  return cases;
}

class EditTest : public testing::TestWithParam<EditCase> {};

TEST_P(EditTest, KeysGiveTextCellsAndBeeps) {
  const EditCase& c = GetParam();
  Session s;
  s.At(1);
  for (Key key : c.keys) s.Press(key);
  // Starts with a leftover text, so a routine that appended to the caller's string instead of
  // replacing it would show up in the comparison.
  std::string text = "old";
  bool returned = false;
  s.RunRoutine([&](App& app) {
    // Colours other than the 7 on 0 expected just past the field, so the cell checks can tell what
    // the routine drew from what it left alone.
    SetColors(app, 14, 1);
    Locate(app, kRow, kCol);
    if (c.digits) {
      EditDigits(app, c.maxLength, app.FillChar, text);
    } else {
      EditLine(app, c.maxLength, app.FillChar, text);
    }
    // Reached only when the editor comes back by itself. A case without a final Enter leaves the
    // editor still waiting when the run stops, and the flag stays false.
    returned = true;
  });
  // Has to be an ASSERT: the cursor and text checks below are chosen by c.ends and mean nothing if
  // the run ended the other way.
  ASSERT_EQ(returned, c.ends);
  EXPECT_EQ(s.Text(kRow, kCol, c.maxLength), Shaded(c.cells));
  // Covers the cells without text as well: the shade of a waiting field and the blanks Enter puts
  // there must carry the field's colours too.
  for (int col = kCol; col < kCol + c.maxLength; ++col) {
    EXPECT_EQ(s.CellAt(kRow, col).fg, 14) << col;
    EXPECT_EQ(s.CellAt(kRow, col).bg, 1) << col;
  }
  EXPECT_EQ(s.CellAt(kRow, kCol + c.maxLength), (Cell{' ', 7, 0}));  // nothing past the field
  EXPECT_EQ(s.Beeps(), c.beeps);
  const Screen& screen = s.app.con.screen();
  if (c.ends) {
    EXPECT_EQ(text, c.text);
    // Enter leaves the cursor at the start of the next row, not below the field's first column.
    EXPECT_EQ(screen.cursorRow, kRow + 1);
    EXPECT_EQ(screen.cursorCol, 1);
  } else {
    EXPECT_EQ(screen.cursorRow, kRow);
    EXPECT_EQ(screen.cursorCol, c.cursorCol);
  }
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Editors, EditTest, testing::ValuesIn(EditCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// F9 is served after the key that ends the wait: the status row changes then, the cursor comes
// back into the field and the handler's colours 2 on 0 hold for the rest of the field.
TEST(EditLine, F9WhileWaitingIsServedAfterTheNextKey) {
  Session s;
  std::string before;
  s.At(1).Type("ab");
  s.At(2).Press(F(9));
  // Taken between F9 at 2 s and the next key at 4 s, while the editor is still waiting; the row
  // must still be blank here.
  s.At(3).Check([&] { before = s.Text(25, 55, 24); });
  s.At(4).Type("c\r");
  std::string text;
  s.RunRoutine([&](App& app) {
    SetColors(app, 14, 1);
    Locate(app, kRow, kCol);
    EditLine(app, 5, app.FillChar, text);
  });
  EXPECT_EQ(before, std::string(24, ' '));
  EXPECT_EQ(s.Text(25, 55, 24), "Package Numbering is OFF");
  EXPECT_EQ(text, "abc");
  // b was echoed before F9 was served and keeps 14 on 1. The c that ended the wait is echoed after
  // the handler has run, so it is already in 2 on 0.
  EXPECT_EQ(s.CellAt(kRow, kCol + 1), (Cell{'b', 14, 1}));
  EXPECT_EQ(s.CellAt(kRow, kCol + 2), (Cell{'c', 2, 0}));
  EXPECT_EQ(s.CellAt(kRow, kCol + 3), (Cell{' ', 2, 0}));  // Enter's blanks too
}

TEST(EditLine, RebuildsEraseEchoFromItsFillAndEditDigitsUsesIt) {
  Session s;
  // "a" and Enter finish the line on row 5 and move to row 6, where the digits field gets "12" and
  // a Backspace. With no Enter after that, the run stops with the second field still waiting.
  s.At(1).Type("a\r12\b");
  s.RunRoutine([&](App& app) {
    std::string text;
    Locate(app, 5, 1);
    EditLine(app, 3, "*", text);
    // Must come after EditLine, whose "*" is still in EraseEcho: this call shades with its own
    // fill but does not rebuild the echo. The erased second cell therefore shows "*" and the
    // untouched third cell the shade.
    EditDigits(app, 3, app.FillChar, text);
  });
  EXPECT_EQ(s.app.EraseEcho, "\x1D*\x1D");
  EXPECT_EQ(s.Text(5, 1, 3), "a  ");
  EXPECT_EQ(s.Text(6, 1, 3), "1*\xB0");  // shaded by FillChar, erased with the line's fill
}

struct YesNoCase {
  const char* name;
  std::vector<Key> keys;
  const char* answer;
  const char* shown;  // after the mark
  int beeps;
  // The keys still queued after the answer, which the next read would get.
  std::vector<Key> pending;
};

class AskYesNoTest : public testing::TestWithParam<YesNoCase> {};

// The mark stands at column 10 and the answer's word starts at 11. The colours 4 on 1 set
// beforehand must give way to 26 on 0, which also stays in force after the call.
TEST_P(AskYesNoTest, AnswersAndLeavesTheRest) {
  const YesNoCase& c = GetParam();
  Session s;
  s.At(1);
  for (Key key : c.keys) s.Press(key);
  std::string answer = "old";
  s.RunRoutine([&](App& app) {
    SetColors(app, 4, 1);
    Locate(app, 5, 10);
    AskYesNo(app, answer, app.FillChar);
  });
  EXPECT_EQ(answer, c.answer);
  const std::string shown = c.shown;
  EXPECT_EQ(s.CellAt(5, 10), (Cell{0xB0, 26, 0}));
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(s.CellAt(5, 11 + static_cast<int>(i)), (Cell{static_cast<uint8_t>(shown[i]), 26, 0}));
  }
  // The cell after the word must be blank: column 14 for "Yes", 13 for "No".
  EXPECT_EQ(s.CellAt(5, 11 + static_cast<int>(shown.size())).ch, ' ');
  EXPECT_EQ(s.app.con.Foreground(), 26);
  EXPECT_EQ(s.app.con.Background(), 0);
  EXPECT_EQ(s.Beeps(), c.beeps);
  EXPECT_EQ(s.TakeLeftKeys(), c.pending);
}

// The answer is taken from the first y or n in either case, without Enter. F3 types "End" and
// Enter: E beeps, n answers No, and d and Enter stay queued.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskYesNoTest,
    testing::Values(YesNoCase{"LowerY", Keys("y"), "Y", "Yes", 0, {}},
                    YesNoCase{"UpperN", Keys("N"), "N", "No", 0, {}},
                    YesNoCase{"OtherKeysBeep", Keys("x \r") + kUp + Keys("Yn"), "Y", "Yes", 4,
                              Keys("n")},
                    YesNoCase{"F3AnswersNoAndLeavesDEnter", {F(3)}, "N", "No", 1, Keys("d\r")}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(AskLabelCount, PromptFieldColoursAndZeroCounts) {
  // A zero count comes back as the text typed, so "00" stays two characters and is not reduced to
  // "0".
  for (const char* typed : {"0", "00"}) {
    Session s;
    s.At(1).Type(std::string(typed) + "\r");
    std::string count;
    s.RunRoutine([&](App& app) { AskLabelCount(app, 23, 25, 2, count); });
    EXPECT_EQ(count, typed);
    // The prompt takes 17 columns, 25 to 41, and the two-cell field follows at 42. After a single
    // "0", Enter has blanked the second cell, hence the one space of padding.
    EXPECT_EQ(s.Text(23, 25, 19),
              "How Many Labels? " + std::string(typed).append(2 - count.size(), ' '));
    EXPECT_EQ(s.CellAt(23, 25), (Cell{'H', 3, 0}));
    EXPECT_EQ(s.CellAt(23, 42), (Cell{'0', 19, 0}));
    EXPECT_EQ(s.CellAt(23, 43).fg, 19);
    EXPECT_EQ(s.app.con.Foreground(), 2);
    EXPECT_EQ(s.app.con.Background(), 0);
    EXPECT_EQ(s.app.con.screen().cursorRow, 24);
  }
}

TEST(AskLabelCount, ShadesTwoCellsAndTakesNoThird) {
  Session s;
  // Looks before anything is typed; the third cell, column 44, must not be shaded.
  s.At(1).Check([&] { EXPECT_EQ(s.Text(22, 42, 3), "\xB0\xB0 "); });
  s.At(2).Type("123\r");
  std::string count;
  s.RunRoutine([&](App& app) { AskLabelCount(app, 22, 25, 2, count); });
  EXPECT_EQ(count, "12");
  EXPECT_EQ(s.Beeps(), 1);
}

struct WaitKeyCase {
  Key key;
  const char* text;
};

// A character key gives its single byte unchanged, even 0xE9, where EditLine would type a plain
// letter or beep. Other keys give "0 + " and their code in decimal, as 72 for the up arrow.
TEST(WaitKey, KeyTexts) {
  const WaitKeyCase cases[] = {
      {CharKey('a'), "a"}, {kEnter, "\r"},  {kEscape, "\x1B"},  {F(1), "0 + 59"},
      {F(2), "0 + 60"},    {kUp, "0 + 72"}, {F(12), "0 + 134"}, {CharKey(0xE9), "\xE9"},
  };
  for (const WaitKeyCase& c : cases) {
    Session s;
    s.At(1).Press(c.key);
    std::string key = "old";
    s.RunRoutine([&](App& app) { WaitKey(app, key); });
    EXPECT_EQ(key, c.text);
  }
}

// F3 queues E, n, d and Enter; WaitKey takes the first and must not drain the others.
TEST(WaitKey, F3GivesEAndLeavesTheRestPending) {
  Session s;
  s.At(1).Press(F(3));
  std::string key;
  s.RunRoutine([&](App& app) { WaitKey(app, key); });
  EXPECT_EQ(key, "E");
  EXPECT_EQ(s.TakeLeftKeys(), Keys("nd\r"));
}

// Unlike the waiting read, the poll loop serves F9 while it waits.
TEST(WaitKey, ServesF9AtOnce) {
  Session s;
  std::string during;
  s.At(30).Press(F(9));
  s.At(31).Check([&] { during = s.Text(25, 55, 24); });
  s.At(40).Type("k");
  std::string key;
  s.RunRoutine([&](App& app) { WaitKey(app, key); });
  EXPECT_EQ(key, "k");
  EXPECT_EQ(during, "Package Numbering is OFF");
  // The wait ended with the k at 40 s, so F9 at 30 s was handled inside the loop and not returned
  // as a key.
  EXPECT_DOUBLE_EQ(s.Now(), 40);
}

TEST(WaitKey, EchoesNothingAndChangesNoColour) {
  Session s;
  s.At(5).Press(kDown);
  std::string key;
  std::string before;
  s.RunRoutine([&](App& app) {
    SetColors(app, 5, 3);
    Locate(app, 4, 4);
    WriteText(app, "x");
    // Taken inside the routine, after the x is written and just before the wait, so any difference
    // later can only come from WaitKey.
    before = s.Screen();
    WaitKey(app, key);
  });
  EXPECT_EQ(key, "0 + 80");
  EXPECT_EQ(s.Screen(), before);
  EXPECT_EQ(s.app.con.Foreground(), 5);
  EXPECT_EQ(s.app.con.Background(), 3);
}

}  // namespace
}  // namespace parvelt::test

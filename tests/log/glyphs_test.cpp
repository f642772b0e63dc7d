// Bytes from the data files reach the screen only as glyphs: escape sequences in a log field are
// held by the console model as one plain cell per byte, in the field's colours, and leave the
// rest of the form where it was.
#include <gtest/gtest.h>

#include <string>

#include "log/viewer.h"
#include "shell/app.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// Terminal controls a hand-edited or hostile log could carry: clear screen, window title, colour,
// cursor moves, an 8-bit CSI, bell, backspace, tab, shift-out.
const std::string kCompany = "\x1B[2J\x1B]0;pwned\x07\x1B[H";
const std::string kComment =
    "\x1B[31mred\x1B[0m\x9B"
    "6n\x08\x09\x0E\x1B"
    "c";

std::string Record(const std::string& company, const std::string& comment) {
  return R"("12-14-1990","09:05:27","2",")" + company +
         R"(","45 Harbour Road","Halifax","Nova Scotia","B3H 1A1",")" + comment + "\"\r\n";
}

TEST(Glyphs, EscapeSequencesInALogFieldArePlainCells) {
  Session s;
  s.WriteFile("ship.shp", Record(kCompany, kComment));
  s.At(1).Check([&] {
    for (size_t i = 0; i < kCompany.size(); ++i) {
      EXPECT_EQ(s.CellAt(10, 36 + static_cast<int>(i)),
                (Cell{static_cast<uint8_t>(kCompany[i]), 10, 0}))
          << i;
    }
    for (size_t i = 0; i < kComment.size(); ++i) {
      EXPECT_EQ(s.CellAt(15, 36 + static_cast<int>(i)),
                (Cell{static_cast<uint8_t>(kComment[i]), 10, 0}))
          << i;
    }
    // The form around the fields is untouched: nothing cleared, nothing moved.
    EXPECT_EQ(s.Text(2, 31, 17), "View Shipping Log");
    EXPECT_EQ(s.Text(11, 6, 23), "Address:               ");
    EXPECT_EQ(s.Text(11, 36, 15), "45 Harbour Road");
    EXPECT_EQ(s.Text(22, 22, 27), "Total Number of Records  1 ");
    EXPECT_EQ(s.Text(25, 7, 6), "Hit Q ");
  });
  s.At(2).Type("q");
  ASSERT_TRUE(s.RunRoutine(ViewLog));
  EXPECT_FALSE(s.jumped);
}

}  // namespace
}  // namespace parvelt::test

#include <gtest/gtest.h>

#include "support/rig.h"

namespace parvelt::test {
namespace {

TEST(MainMenu, DrawsFrameItemsAndStatusRow) {
  Session s;
  s.WithReturnAddress();
  s.At(10).Check([&] {
    EXPECT_EQ(s.Text(3, 19, 43),
              "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD Shipping Label Main Menu "
              "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(s.Text(4, 22, 12), "Sample label");
    EXPECT_EQ(s.Text(25, 4, 15), "020790p Ver 1.e");
    EXPECT_EQ(s.Text(25, 55, 24), "Package Numbering is ON ");
  });
  s.Type("q");
  EXPECT_EQ(s.Run(), 0);
}

}  // namespace
}  // namespace parvelt::test

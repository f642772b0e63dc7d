/*
 * Checks how numbers become text and how halves are rounded.
 */
#include "model/number_text.h"

#include <gtest/gtest.h>

namespace parvelt {
namespace {

TEST(NumberText, SignPlaceDigitsAndOneBlank) {
  EXPECT_EQ(NumberText(61), " 61 ");
  EXPECT_EQ(NumberText(0), " 0 ");
  EXPECT_EQ(NumberText(-7), "-7 ");
}

// Halves are exact in binary, so these are true ties: 22.5 goes down, 27.5 up.
TEST(RoundHalfEven, AHalfGoesToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(27.5), 28);
  EXPECT_EQ(RoundHalfEven(26.5), 26);
  EXPECT_EQ(RoundHalfEven(31.5), 32);
  EXPECT_EQ(RoundHalfEven(1.49), 1);
  EXPECT_EQ(RoundHalfEven(22.5), 22);
  EXPECT_EQ(RoundHalfEven(0.5), 0);
}

}  // namespace
}  // namespace parvelt

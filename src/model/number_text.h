// Numbers as the program shows and prints them: the text of a whole number, and the rounding of a
// fraction to a whole one (a screen's centred column, the screen saver's place and colour).
#pragma once

#include <string>

namespace parvelt {

// A number as the program writes it: sign place (blank or minus), digits, one blank.
std::string NumberText(long value);

// Whole numbers from fractions are rounded to the nearest integer, a half to the even neighbour.
int RoundHalfEven(double value);

}  // namespace parvelt

/*
 * Turns whole numbers into padded text and rounds fractions to whole numbers.
 */
#include "model/number_text.h"

#include <cmath>

namespace parvelt {

std::string NumberText(long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  return (value < 0 ? "-" : " ") + digits + " ";
}

int RoundHalfEven(double value) {
  // Rounding down keeps diff from going negative: -2.5 gives -3 and 0.5, then the even -2.
  double lower = std::floor(value);
  double diff = value - lower;
  if (diff > 0.5) return static_cast<int>(lower) + 1;
  if (diff < 0.5) return static_cast<int>(lower);
  long l = static_cast<long>(lower);
  return static_cast<int>(l % 2 == 0 ? l : l + 1);
}

}  // namespace parvelt

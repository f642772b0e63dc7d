// The 16 colours of the text console by name, in the console's own (DOS) numbering: a foreground
// is one of the 16 (kBlink added makes it blink), a background one of the first eight.
#pragma once

namespace parvelt {

enum Color : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kWhite = 7,
  kGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kBrightWhite = 15,
};

// Added to a foreground: the same colour, blinking.
inline constexpr int kBlink = 16;

}  // namespace parvelt

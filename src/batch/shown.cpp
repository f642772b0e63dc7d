/*
 * Copies text one code point at a time, turning into hex codes whatever could steer a terminal, so
 * U+0085 comes out as \xc2\x85 and counts as one character.
 */
#include "batch/shown.h"

#include <cstdio>
#include <optional>

#include "batch/text_encoding.h"

namespace parvelt {

namespace {

void AppendEscaped(std::string_view bytes, std::string& out) {
  for (char ch : bytes) {
    // Backslash, x, two digits and the closing zero fill the five bytes.
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(ch));
    out += code;
  }
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string out;
  size_t characters = 0;
  for (size_t at = 0; at < text.size();) {
    if (characters == kShownMost) {
      out += "... (" + std::to_string(text.size()) + " bytes)";
      break;
    }
    const size_t start = at;
    const std::optional<char32_t> cp = NextCodePoint(text, at);
    if (!cp) {
      // NextCodePoint left at where it was, so the step here keeps the loop going.
      AppendEscaped(text.substr(at++, 1), out);
    } else if (*cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp < 0xA0)) {
      AppendEscaped(text.substr(start, at - start), out);
    } else {
      out.append(text.substr(start, at - start));
    }
    ++characters;
  }
  return out;
}

}  // namespace parvelt

#include "terminal/keymap.h"

#include <array>
#include <string_view>
#include <utility>

#include "base/ascii_fold.h"
#include "base/cp437.h"

namespace parvelt {

namespace {

// Characters that a terminal sends differently from a PC keyboard.
// Ctrl-J (line feed) stays 10: with nonl() Enter arrives as 13, and only Enter ends a field.
constexpr std::array<std::pair<char32_t, Key>, 2> kCharKeys{{
    {0, ExtendedKey(3)},  // Ctrl-@ (Ctrl-2 on the PC)
    {127, CharKey(8)},    // Backspace as DEL
}};

// The letter rows of the PC keyboard and the scan code of each row's first key.
constexpr std::array<std::pair<std::string_view, uint8_t>, 3> kLetterRows{{
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
}};

}  // namespace

std::optional<Key> KeyFromChar(char32_t ch) {
  for (const auto& [from, key] : kCharKeys) {
    if (from == ch) return key;
  }
  if (ch < 0x80) return CharKey(static_cast<uint8_t>(ch));
  if (std::optional<uint8_t> code = UnicodeToCp437(ch)) return CharKey(*code);
  // The field editors type it as its ASCII letters; the menus take it as any other key.
  if (!AsciiFold(ch).empty()) return LetterKey(ch);
  return std::nullopt;
}

std::optional<uint8_t> AltLetterScan(char32_t letter) {
  if (letter >= 0x80) return std::nullopt;
  if (letter >= U'A' && letter <= U'Z') letter += U'a' - U'A';
  for (const auto& [row, firstScan] : kLetterRows) {
    const size_t at = row.find(static_cast<char>(letter));
    if (at != std::string_view::npos) return static_cast<uint8_t>(firstScan + at);
  }
  return std::nullopt;
}

}  // namespace parvelt

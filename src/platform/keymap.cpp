/*
 * Translates terminal input into PC keys through small constant tables searched from front to
 * back. DecodeKeys walks a batch once and sends key codes to KeyFromCursesKey and characters to
 * KeyFromChar, but first tries an Escape and the character behind it as an Alt pair through
 * AltLetterScan. Nothing is remembered between calls, so both halves of such a pair must arrive in
 * the same batch.
 */
#include "platform/keymap.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/cp437.h"

namespace parvelt {

namespace {

constexpr uint8_t kEscape = 27;

// The array size is written out, so it has to be raised along with any added row.
constexpr std::array<std::pair<int, Key>, 29> kCursesKeys{{
    {curses_key::kEnter, CharKey(13)},
    {curses_key::kBackspace, CharKey(8)},
    {curses_key::kF0 + 1, ExtendedKey(59)},
    {curses_key::kF0 + 2, ExtendedKey(60)},
    {curses_key::kF0 + 3, ExtendedKey(61)},
    {curses_key::kF0 + 4, ExtendedKey(62)},
    {curses_key::kF0 + 5, ExtendedKey(63)},
    {curses_key::kF0 + 6, ExtendedKey(64)},
    {curses_key::kF0 + 7, ExtendedKey(65)},
    {curses_key::kF0 + 8, ExtendedKey(66)},
    {curses_key::kF0 + 9, ExtendedKey(67)},
    {curses_key::kF0 + 10, ExtendedKey(68)},
    {curses_key::kF0 + 11, ExtendedKey(kScanF11)},
    {curses_key::kF0 + 12, ExtendedKey(kScanF12)},
    {curses_key::kHome, ExtendedKey(kScanHome)},
    {curses_key::kUp, ExtendedKey(kScanUp)},
    {curses_key::kPageUp, ExtendedKey(kScanPageUp)},
    {curses_key::kLeft, ExtendedKey(kScanLeft)},
    {curses_key::kRight, ExtendedKey(kScanRight)},
    {curses_key::kEnd, ExtendedKey(kScanEnd)},
    {curses_key::kDown, ExtendedKey(kScanDown)},
    {curses_key::kPageDown, ExtendedKey(kScanPageDown)},
    {curses_key::kInsert, ExtendedKey(kScanInsert)},
    {curses_key::kDelete, ExtendedKey(kScanDelete)},
    {curses_key::kBackTab, ExtendedKey(kScanShiftTab)},
    // The keypad's corner keys, which some terminals report apart from Home, PgUp, End, PgDn.
    {curses_key::kKeypadUpperLeft, ExtendedKey(kScanHome)},
    {curses_key::kKeypadUpperRight, ExtendedKey(kScanPageUp)},
    {curses_key::kKeypadLowerLeft, ExtendedKey(kScanEnd)},
    {curses_key::kKeypadLowerRight, ExtendedKey(kScanPageDown)},
}};

// Characters that a terminal sends differently from a PC keyboard.
constexpr std::array<std::pair<char32_t, Key>, 3> kCharKeys{{
    {0, ExtendedKey(3)},  // Ctrl-@ (Ctrl-2 on the PC)
    {10, CharKey(13)},    // Enter as line feed
    {127, CharKey(8)},    // Backspace as DEL
}};

// The letter rows of the PC keyboard and the scan code of each row's first key.
constexpr std::array<std::pair<std::string_view, uint8_t>, 3> kLetterRows{{
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
}};

}  // namespace

std::optional<Key> KeyFromCursesKey(int keyCode) {
  for (const auto& [code, key] : kCursesKeys) {
    if (code == keyCode) return key;
  }
  return std::nullopt;
}

std::optional<Key> KeyFromChar(char32_t ch) {
  // The table goes first because its three codes are below 0x80 and would otherwise pass through
  // unchanged: 10 would stay 10 instead of becoming 13.
  for (const auto& [from, key] : kCharKeys) {
    if (from == ch) return key;
  }
  if (ch < 0x80) return CharKey(static_cast<uint8_t>(ch));
  if (std::optional<uint8_t> code = UnicodeToCp437(ch)) return CharKey(*code);
  return std::nullopt;
}

std::optional<uint8_t> AltLetterScan(char32_t letter) {
  // Without this check the cast to char below could turn a foreign letter into a Latin one: U+0171
  // would be cut to 0x71, 'q'.
  if (letter >= 0x80) return std::nullopt;
  if (letter >= U'A' && letter <= U'Z') letter += U'a' - U'A';
  for (const auto& [row, firstScan] : kLetterRows) {
    const size_t at = row.find(static_cast<char>(letter));
    // Scan codes run on by one along a row: 'D' is lowered to 'd', found at index 2 of the second
    // row, and gives 30 + 2 = 32.
    if (at != std::string_view::npos) return static_cast<uint8_t>(firstScan + at);
  }
  return std::nullopt;
}

std::vector<Key> DecodeKeys(std::span<const RawKey> raw) {
  std::vector<Key> keys;
  for (size_t i = 0; i < raw.size(); ++i) {
    const RawKey& key = raw[i];
    if (key.isKeyCode) {
      if (std::optional<Key> pc = KeyFromCursesKey(key.value)) keys.push_back(*pc);
      continue;
    }
    // True for any character, letter or not; AltLetterScan decides. Escape then '1' therefore
    // falls through and yields two separate keys, as does an Escape that ends the batch, which
    // stays a plain Escape.
    const bool letterFollows = i + 1 < raw.size() && !raw[i + 1].isKeyCode;
    if (key.value == kEscape && letterFollows) {
      if (std::optional<uint8_t> scan = AltLetterScan(static_cast<char32_t>(raw[i + 1].value))) {
        keys.push_back(ExtendedKey(*scan));
        // Steps over the letter, which would otherwise be decoded again as a typed character.
        ++i;
        continue;
      }
    }
    if (std::optional<Key> pc = KeyFromChar(static_cast<char32_t>(key.value))) keys.push_back(*pc);
  }
  return keys;
}

}  // namespace parvelt

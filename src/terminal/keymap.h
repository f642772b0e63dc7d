// The PC key of a typed character, and the scan codes Alt gives with the letters. The key
// decoder (terminal/keydecoder.h) reads the terminal's bytes with these.
#pragma once

#include <cstdint>
#include <optional>

#include "model/key.h"

namespace parvelt {

// The PC key of a typed character: a letter code page 437 lacks but that has ASCII letters to be
// typed as (œ, ø) gives a LetterKey; nullopt for any other character code page 437 lacks.
std::optional<Key> KeyFromChar(char32_t ch);
// The scan code Alt gives with a letter (either case); nullopt for anything else.
std::optional<uint8_t> AltLetterScan(char32_t letter);

}  // namespace parvelt

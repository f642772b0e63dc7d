// The letters an accented Latin letter is typed as. The label printer and the files take only
// " " to "~", so an operator who types the é of Montréal (or a file that holds it) gets the base
// letter: é gives "e", Ç "C", ß "ss", æ "ae", œ "oe". The field editors and the batch input use
// this one table, so a typed run and a batch agree on every letter.
#pragma once

#include <string_view>

namespace parvelt {

// The ASCII text (one or two letters) a Unicode letter folds to; empty when it has none, as for
// every character outside Latin-1 and Latin Extended-A and for ASCII itself.
std::string_view AsciiFold(char32_t ch);

}  // namespace parvelt

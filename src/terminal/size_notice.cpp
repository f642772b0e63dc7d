/*
 * Packs the notice's clauses into rows, filling the last row until the next piece does not fit.
 * SizeNoticeRows places whole clauses and hands one wider than the window to AppendWords, which
 * needs at least one row to exist. The height appears in the text but does not limit the number of
 * rows.
 */
#include "terminal/size_notice.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace parvelt {

namespace {

// Appends the words of a piece, each on the row it fits, cutting a word only when no row can
// hold it.
void AppendWords(std::string_view piece, size_t width, std::vector<std::string>& rows) {
  while (!piece.empty()) {
    const size_t space = piece.find(' ');
    std::string_view word = piece.substr(0, space);
    piece = space == std::string_view::npos ? std::string_view{} : piece.substr(space + 1);
    while (!word.empty()) {
      std::string& row = rows.back();
      const size_t gap = row.empty() ? 0 : 1;
      if (row.size() + gap + word.size() <= width) {
        if (gap != 0) row += ' ';
        row += word;
        break;
      }
      if (!row.empty()) {
        // The word is retried on the new row; row must be fetched again, as growing the vector can
        // invalidate it.
        rows.emplace_back();
        continue;
      }
      row = word.substr(0, width);
      word.remove_prefix(row.size());
      if (!word.empty()) rows.emplace_back();
    }
  }
}

}  // namespace

std::vector<std::string> SizeNoticeRows(int width, int height) {
  const std::string clauses[] = {
      "Parvelt needs an 80 x 25 window;",
      "this one is " + std::to_string(width) + " x " + std::to_string(height) + ";",
      "Ctrl-C ends Parvelt",
  };
  // At least 1, so that each cut in AppendWords takes something off the word and its loop ends.
  const size_t room = static_cast<size_t>(std::max(width, 1));
  std::vector<std::string> rows(1);
  for (const std::string& clause : clauses) {
    std::string& row = rows.back();
    const size_t gap = row.empty() ? 0 : 1;
    // At 40 x 24 the second and third clauses share a row: 20 + 1 + 19 = 40.
    if (row.size() + gap + clause.size() <= room) {
      if (gap != 0) row += ' ';
      row += clause;
    } else if (clause.size() <= room) {
      rows.push_back(clause);
    } else {
      if (!row.empty()) rows.emplace_back();
      AppendWords(clause, room, rows);
    }
  }
  return rows;
}

}  // namespace parvelt

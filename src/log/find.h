// The viewer's find: the record nearest the one on screen, forward or backward and going round,
// any of whose nine items holds a text, without regard to case.
#pragma once

#include <string_view>

#include "log/record_index.h"
#include "shell/app.h"
#include "shell/channels.h"

namespace parvelt {

enum class FindWay { kForward, kBackward };

struct FindResult {
  long record = 0;       // 1-based; 0 when no record holds the text
  bool wrapped = false;  // found only after going round past the log's end (or its start)
};

// Reads the log's records 1 to total (the count the viewer made) through the count's index,
// starting after current (backward: before it) and ending with current itself. Each open and
// read is a step; a failure goes to the trap as the viewer's own would.
FindResult FindRecord(App& app, std::string_view text, FindWay way, long current, long total,
                      const RecordIndex& index);

// The viewer's row 24: a note there (the row is blanked first, the note from column 7), and its
// blanking. Column 80 is never written, so the row does not scroll the screen.
void ViewerNote(App& app, std::string_view text);
void ClearViewerRow(App& app);
// Asks on row 24 for the text (at most 40 characters, an empty one repeating lastFind), finds it
// and says on row 24 whether it went round or found nothing; the record found, else 0.
long FindFromViewer(App& app, FindWay way, std::string& lastFind, long current, long total,
                    const RecordIndex& index);

// The first place in [from, end) where needle (lower case, not empty) stands with ASCII letters
// in either case; null when nowhere.
const char* FindFolded(const char* from, const char* end, std::string_view needle);

}  // namespace parvelt

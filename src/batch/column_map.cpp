/*
 * Parses NAME=FROM assignments into a ColumnMap and builds a field's value from a record. Every
 * name, whether of a field, a wanted column or a header cell, goes through MatchName, so that
 * plain equality is enough to compare them. Bind turns the header into such names, and Value then
 * works with column numbers alone, so Bind must come first.
 */
#include "batch/column_map.h"

#include <unordered_map>

#include "batch/shown.h"

namespace parvelt {

namespace {

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string::npos; }

std::string_view Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The index in kFieldNames is the enumerator's value, so the two lists must keep the same order.
std::optional<RowField> FieldNamed(std::string_view matched) {
  for (int f = 0; f < kFieldCount; ++f) {
    if (kFieldNames[static_cast<size_t>(f)] == matched) return static_cast<RowField>(f);
  }
  return std::nullopt;
}

// The alternatives of where a field comes from, each its names; false for an empty name.
bool ParseSource(std::string_view source, FieldSource& out) {
  out.text = std::string(Trimmed(source));
  out.alternatives.clear();
  // The <= lets an empty piece after a trailing separator be seen: "A|" runs once more at start 2
  // and is refused for its empty name. "A|B+C" gives {{a}, {b, c}}.
  for (size_t start = 0; start <= source.size();) {
    const size_t bar = std::min(source.find('|', start), source.size());
    std::vector<std::string> joined;
    const std::string_view alternative = source.substr(start, bar - start);
    for (size_t from = 0; from <= alternative.size();) {
      const size_t plus = std::min(alternative.find('+', from), alternative.size());
      joined.push_back(MatchName(alternative.substr(from, plus - from)));
      if (joined.back().empty()) return false;
      from = plus + 1;
    }
    out.alternatives.push_back(std::move(joined));
    start = bar + 1;
  }
  return true;
}

}  // namespace

// A separator is only remembered and is written before the next letter, so those at either end
// vanish: "_Postal - Zip " becomes "postal_zip", and "--" becomes empty. Only ASCII letters are
// lowered; other bytes stay as they are.
std::string MatchName(std::string_view name) {
  std::string out;
  bool gap = false;
  for (char ch : Trimmed(name)) {
    if (ch == ' ' || ch == '\t' || ch == '_' || ch == '-') {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += '_';
    gap = false;
    out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  return out;
}

bool ColumnMap::Add(std::string_view assignment, std::string& why) {
  // The first equals sign divides, so a column name may hold another one, but a field name may
  // not.
  const size_t equals = assignment.find('=');
  const std::optional<RowField> field = equals == std::string_view::npos
                                            ? std::nullopt
                                            : FieldNamed(MatchName(assignment.substr(0, equals)));
  if (!field) {
    why = "\"" + Shown(assignment) + "\" is not FIELD=COLUMN with a FIELD of company, address, " +
          "city, province_state_country, postal_zip, comment, labels or order";
    return false;
  }
  // Parsed apart from the map, so that a refused assignment leaves the field's earlier source in
  // place. An accepted one replaces it: the last assignment for a field wins.
  FieldSource source;
  if (!ParseSource(assignment.substr(equals + 1), source)) {
    why = "\"" + Shown(assignment) + "\": a column name is empty";
    return false;
  }
  sources[*field] = std::move(source);
  return true;
}

// Stops at the first bad line; the assignments of the lines before it stay in the map.
bool ColumnMap::AddLines(std::string_view text, const std::string& origin, std::string& why) {
  long line = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string_view one = text.substr(start, end - start);
    // Trimmed takes off only blanks and tabs, so the CR of a CR LF line must go first.
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    start = end + 1;
    ++line;
    one = Trimmed(one);
    if (one.empty() || one.front() == '#') continue;
    if (!Add(one, why)) {
      why = Join(origin, ":", std::to_string(line), ": ", why);
      return false;
    }
  }
  return true;
}

bool ColumnMap::Empty() const {
  for (const auto& source : sources) {
    if (source) return false;
  }
  return true;
}

// Columns are indexed without a check, so the record must be as long as the header. With
// alternatives {{2}, {3, 5}}, a blank column 2 and "12 Main St" and "Unit 4" in 3 and 5, the
// result is "12 Main St, Unit 4". When all are blank it is empty.
void BoundColumns::Value(RowField field, const std::vector<std::string>& record,
                         std::string& out) const {
  out.clear();
  for (const std::vector<size_t>& joined : fields_[field].alternatives) {
    for (size_t column : joined) {
      const std::string& value = record[column];
      if (IsBlank(value)) continue;
      if (!out.empty()) out += ", ";
      out += value;
    }
    if (!out.empty()) return;
  }
}

bool BoundColumns::Bind(const ColumnMap& map, const std::vector<std::string>& header,
                        const std::string& at, Problems& problems) {
  std::vector<std::string> names;
  names.reserve(header.size());
  // Names keep the header's positions, the nameless ones included, so that an index in names is
  // also the column's index in a record.
  for (size_t i = 0; i < header.size(); ++i) {
    names.push_back(MatchName(header[i]));
    if (names.back().empty()) nameless_.push_back(i);
  }
  return map.Empty() ? BindOwnNames(header, names, at, problems)
                     : BindMap(map, names, at, problems);
}

}  // namespace parvelt

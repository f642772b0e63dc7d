#include "batch/label_rows.h"

#include <array>
#include <cstdio>
#include <optional>

#include "base/ascii_fold.h"
#include "batch/csv_input.h"
#include "entry/shipto.h"

namespace parvelt {

namespace {

// What a column holds: a Ship-To slot (1 to 6), the label count, or nothing kept.
enum class ColumnRole { kShipTo, kLabels, kIgnored };

struct Column {
  std::string_view name;
  ColumnRole role;
  int slot;  // Ship-To slot for kShipTo
};

constexpr std::array<Column, 9> kColumns{{
    {"company", ColumnRole::kShipTo, 1},
    {"address", ColumnRole::kShipTo, 2},
    {"city", ColumnRole::kShipTo, 3},
    {"province_state_country", ColumnRole::kShipTo, 4},
    {"postal_zip", ColumnRole::kShipTo, 5},
    {"comment", ColumnRole::kShipTo, 6},
    {"labels", ColumnRole::kLabels, 0},
    {"date", ColumnRole::kIgnored, 0},
    {"time", ColumnRole::kIgnored, 0},
}};

// The parts one after the other: a message of several texts.
template <typename... Parts>
std::string Join(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

const Column* FindColumn(std::string_view name) {
  for (const Column& column : kColumns) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

// The next code point of UTF-8 text, or nothing for a byte that begins none (overlong forms,
// surrogates and values past U+10FFFF included).
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + static_cast<size_t>(extra) >= text.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  static constexpr std::array<char32_t, 4> kLeast{0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[static_cast<size_t>(extra)] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  at += static_cast<size_t>(extra) + 1;
  return cp;
}

std::string CodePointName(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

bool IsDigits(std::string_view text) {
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return !text.empty();
}

// The header's columns by position; problems for a name not known, one given twice, one missing.
std::vector<const Column*> ReadHeader(const CsvRecord& header, const std::string& at,
                                      std::vector<std::string>& problems) {
  std::vector<const Column*> columns;
  for (const std::string& name : header.fields) {
    const Column* column = FindColumn(name);
    if (column == nullptr) {
      problems.push_back(Join(at, "unknown column \"", name, "\""));
    } else {
      for (const Column* earlier : columns) {
        if (earlier == column) problems.push_back(Join(at, "column \"", name, "\" given twice"));
      }
    }
    columns.push_back(column);
  }
  for (const Column& column : kColumns) {
    if (column.role != ColumnRole::kShipTo) continue;
    bool found = false;
    for (const Column* given : columns) found = found || given == &column;
    if (!found) problems.push_back(Join(at, "no \"", column.name, "\" column"));
  }
  return columns;
}

// One record as a row; the problems of its fields are added with the prefix.
LabelRow ReadRow(const CsvRecord& record, const std::vector<const Column*>& columns,
                 const std::string& at, std::vector<std::string>& problems) {
  LabelRow row;
  row.line = record.line;
  row.labels = "1";
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& column = *columns[i];
    const std::string& field = record.fields[i];
    const std::string where = Join(at, column.name, ": ");
    if (column.role == ColumnRole::kLabels) {
      if (!IsDigits(field) || field.size() > 2) {
        problems.push_back(Join(where, "\"", field, "\" is not one or two digits"));
      }
      row.labels = field;
    } else if (column.role == ColumnRole::kShipTo) {
      std::string typed, why;
      if (!TypedField(field, typed, why)) problems.push_back(where + why);
      const auto limit = static_cast<size_t>(kShipToLimits[static_cast<size_t>(column.slot - 1)]);
      if (typed.size() > limit) {
        problems.push_back(Join(where, std::to_string(typed.size()), " characters, at most ",
                                std::to_string(limit)));
      }
      if (IsEndLine(typed)) {
        problems.push_back(
            Join(where, "\"", field, "\": END gives up a typed label, so it is never printed"));
      }
      row.shipTo[static_cast<size_t>(column.slot)] = typed;
    }
  }
  return row;
}

}  // namespace

bool TypedField(std::string_view utf8, std::string& typed, std::string& why) {
  typed.clear();
  for (size_t at = 0; at < utf8.size();) {
    const size_t start = at;
    const std::optional<char32_t> cp = NextCodePoint(utf8, at);
    if (!cp) {
      why = "not UTF-8 at byte " + std::to_string(start + 1);
      return false;
    }
    if (*cp >= U' ' && *cp <= U'~') {
      typed += static_cast<char>(*cp);
      continue;
    }
    const std::string_view folded = AsciiFold(*cp);
    if (folded.empty()) {
      why = CodePointName(*cp) +
            " cannot be typed on a label (only \" \" to \"~\" and accented "
            "letters)";
      return false;
    }
    typed += folded;
  }
  if (typed.empty()) typed = " ";  // as an operator leaves a line blank
  return true;
}

LabelFile CheckLabelFile(std::string_view name, std::string_view text) {
  LabelFile file;
  const std::string prefix(name);
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);  // a spreadsheet's byte order mark
  std::vector<CsvRecord> records;
  CsvFault fault;
  if (!ParseCsv(text, records, fault)) {
    file.problems.push_back(prefix + ":" + std::to_string(fault.line) + ": " + fault.what);
  }
  if (records.empty()) {
    if (file.problems.empty()) file.problems.push_back(prefix + ": empty, no header row");
    return file;
  }
  const std::string headerAt = prefix + ":" + std::to_string(records[0].line) + ": ";
  const std::vector<const Column*> columns = ReadHeader(records[0], headerAt, file.problems);
  if (!file.problems.empty()) return file;
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    const std::string at = Join(prefix, ":", std::to_string(record.line), ": ");
    if (record.fields.size() != columns.size()) {
      file.problems.push_back(Join(at, std::to_string(record.fields.size()),
                                   " fields, the header has ", std::to_string(columns.size())));
      continue;
    }
    file.rows.push_back(ReadRow(record, columns, at, file.problems));
  }
  if (!file.problems.empty()) file.rows.clear();
  return file;
}

}  // namespace parvelt

// The CSV export reads the log with the program's own item reader, nine items a record, and
// writes each record as soon as it is read, so memory stays one read buffer and one line whatever
// the size of the log. A log cut short in its last record (a crash while writing it, or a
// hand-edit) still gives every whole record before it.
#include "log/csvexport.h"

#include <array>
#include <memory>

#include "log/logfile.h"
#include "platform/files.h"

namespace parvelt {

namespace {

constexpr int kFields = 9;
constexpr std::string_view kHeader =
    "date,time,labels,company,address,city,province_state_country,postal_zip,comment\r\n";

// The PC's glyphs for the control codes 0x00-0x1F (0x00 shows as a blank).
constexpr std::array<char16_t, 32> kControlGlyphs{
    u' ',   0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Codes 0x80-0xFF, sixteen a row.
constexpr std::array<char16_t, 128> kUpperHalf{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // Ç ü é â ä à å ç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // ê ë è ï î ì Ä Å
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // É æ Æ ô ö ò û ù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // á í ó ú ñ Ñ ª º
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // └ ┴ ┬ ├ ─ ┼ ╞ ╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // α ß Γ π Σ σ µ τ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // Φ Θ Ω δ ∞ φ ε ∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // ° ∙ · √ ⁿ ² ■ nbsp
};

struct Reason {
  int code;
  std::string_view text;
};

constexpr std::array<Reason, 7> kReasons{{
    {53, "no such file"},
    {70, "permission denied"},
    {75, "not a readable file"},
    {76, "path not found"},
    {64, "invalid file name"},
    {67, "too many open files"},
    {57, "input/output error"},
}};

std::string ReasonText(int code) {
  for (const Reason& reason : kReasons) {
    if (reason.code == code) return std::string(reason.text);
  }
  return "error " + std::to_string(code);
}

char16_t Unicode(unsigned char code) {
  if (code == '\t' || code == '\r' || code == '\n') return code;
  if (code < 0x20) return kControlGlyphs[code];
  if (code == 0x7F) return 0x2302;  // ⌂
  if (code < 0x80) return code;
  return kUpperHalf[code - 0x80];
}

void AppendUtf8(std::string& out, char16_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

bool IsDigits(std::string_view text) {
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// The folder and the file name of a path; the folder is "." for a bare name.
void SplitPath(std::string_view path, std::string& dir, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    dir = ".";
    name = path;
    return;
  }
  dir = slash == 0 ? "/" : std::string(path.substr(0, slash));
  name = path.substr(slash + 1);
}

// One record's line of CSV.
void AppendRecord(std::string& line, const std::array<std::string, kFields>& fields) {
  line.clear();
  for (int i = 0; i < kFields; ++i) {
    if (i > 0) line += ',';
    line += CsvField(Cp437ToUtf8(i == 0 ? IsoDate(fields[0]) : fields[i]));
  }
  line += "\r\n";
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) AppendUtf8(out, Unicode(static_cast<unsigned char>(ch)));
  return out;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + '"';
}

std::string IsoDate(std::string_view date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-' || !IsDigits(date.substr(0, 2)) ||
      !IsDigits(date.substr(3, 2)) || !IsDigits(date.substr(6, 4))) {
    return std::string(date);
  }
  return std::string(date.substr(6, 4)) + '-' + std::string(date.substr(0, 2)) + '-' +
         std::string(date.substr(3, 2));
}

int WriteLogCsv(std::string_view path, std::ostream& out, std::ostream& err) {
  const std::string shown = path.empty() ? std::string(kLogName) : std::string(path);
  std::string dir, name;
  SplitPath(path.empty() ? std::string_view(kLogName) : path, dir, name);
  std::unique_ptr<TextReader> reader;
  if (int code = TextReader::Open(dir, name, reader)) {
    err << "parvelt: " << shown << ": " << ReasonText(code) << '\n';
    return 1;
  }
  out << kHeader;
  std::array<std::string, kFields> fields;
  std::string line;
  long records = 0;
  while (!reader->AtEnd() && out) {
    for (int i = 0; i < kFields; ++i) {
      const int code = reader->ReadItem(fields[i]);
      if (code == 62) {
        out.flush();
        err << "parvelt: " << shown << ": record " << records + 1 << " is cut short after " << i
            << " of its " << kFields << " fields; the " << records
            << " whole records before it were written\n";
        return 1;
      }
      if (code != 0) {
        out.flush();
        err << "parvelt: " << shown << ": " << ReasonText(code) << " in record " << records + 1
            << '\n';
        return 1;
      }
    }
    AppendRecord(line, fields);
    out << line;
    ++records;
  }
  if (!out.flush()) {
    err << "parvelt: cannot write the CSV to the output\n";
    return 1;
  }
  return 0;
}

}  // namespace parvelt

/*
 * Brings input text to UTF-8 and walks UTF-8 by code point. ToUtf8 maps the single-byte sets byte
 * by byte but does not check text already said to be UTF-8; bad bytes there show up only when
 * NextCodePoint returns nothing.
 */
#include "batch/text_encoding.h"

#include <array>
#include <cctype>

#include "base/cp437.h"

namespace parvelt {

namespace {

// windows-1252's characters for 0x80 to 0x9F, where latin1 has the C1 control codes.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

std::string Lower(std::string_view text) {
  std::string out;
  // The cast matters: tolower is undefined for a negative char.
  for (char ch : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace

std::optional<TextEncoding> EncodingNamed(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "utf-8" || lower == "utf8") return TextEncoding::kUtf8;
  if (lower == "windows-1252" || lower == "cp1252") return TextEncoding::kWindows1252;
  if (lower == "latin1" || lower == "latin-1" || lower == "iso-8859-1") {
    return TextEncoding::kLatin1;
  }
  return std::nullopt;
}

std::optional<char32_t> NextCodePoint(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // at + extra is the sequence's last byte; at or past the size, the text ends inside the
  // character.
  if (at + static_cast<size_t>(extra) >= text.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each following byte adds six bits: 0xC3 0xA9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    cp = (cp << 6) | (next & 0x3F);
  }
  static constexpr std::array<char32_t, 4> kLeast{0, 0x80, 0x800, 0x10000};
  // Lead bytes alone do not rule out all bad values: 0xE0 0x80 0x80 gives 0, below the 0x800 that
  // three bytes must reach.
  if (cp < kLeast[static_cast<size_t>(extra)] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  at += static_cast<size_t>(extra) + 1;
  return cp;
}

void ToUtf8(TextEncoding encoding, std::string_view bytes, std::string& out) {
  out.clear();
  if (encoding == TextEncoding::kUtf8) {
    out.assign(bytes);
    return;
  }
  for (char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      out += ch;
    } else if (byte < 0xA0 && encoding == TextEncoding::kWindows1252) {
      AppendUtf8(out, kWindows1252High[byte - 0x80]);
    } else {
      // Latin1 bytes equal their code points, as do windows-1252's from 0xA0 up.
      AppendUtf8(out, byte);
    }
  }
}

}  // namespace parvelt

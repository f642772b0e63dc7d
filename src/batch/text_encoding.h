// The character sets a label file may come in. Inside the batch every text is UTF-8: a file in
// windows-1252 or latin1 (ISO 8859-1) is turned into UTF-8 a record at a time before it is split,
// which is safe because both sets keep the bytes below 0x80 as ASCII, so commas, quotes and line
// ends stay where they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parvelt {

enum class TextEncoding { kUtf8, kWindows1252, kLatin1 };

// "utf-8", "windows-1252" (also "cp1252"), "latin1" (also "iso-8859-1"), in any case; nothing for
// a name not known.
std::optional<TextEncoding> EncodingNamed(std::string_view name);

// The next code point of UTF-8 text at `at`, which is moved past it; nothing for a byte that begins
// none (overlong forms, surrogates and values past U+10FFFF included), `at` then left alone.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& at);

void AppendUtf8(char32_t cp, std::string& out);

// The bytes of a file in that set as UTF-8 (UTF-8 itself is copied as it stands). A windows-1252
// byte with no character (0x81, 0x8D, 0x8F, 0x90, 0x9D) becomes U+FFFD, which no label takes.
void ToUtf8(TextEncoding encoding, std::string_view bytes, std::string& out);

}  // namespace parvelt

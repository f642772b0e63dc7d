#include "base/cp437.h"

#include <array>
#include <string_view>
#include <utility>

namespace parvelt {

namespace {

// Rows of sixteen codes; 0x20-0x7E are ASCII.
// clang-format off
constexpr std::array<char32_t, 256> kUnicode{
    // 0x00: blank, then ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    U' ', 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10: ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x7F is ⌂
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', 0x2302,
    // 0x80: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0: ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0: └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0: ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ and the no-break space
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Look-alikes for the codes outside 0x20-0x7E, sixteen a line as in kUnicode.
constexpr std::string_view kAsciiLow =
    " oo*+***o0omfdd*"
    "><|!PS_|^v><L-^v";
constexpr char kAsciiDel = '^';
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

constexpr std::pair<uint8_t, uint8_t> kShadeCodes{0xB0, 0xB2};
constexpr std::pair<uint8_t, uint8_t> kBlockCodes{0xDB, 0xDF};

// The box-drawing codes 0xB3-0xDA in order, single and double lines alike.
constexpr std::array<AcsGlyph, 0xDA - 0xB3 + 1> kBoxAcs{
    AcsGlyph::kVLine,      AcsGlyph::kRightTee,   AcsGlyph::kRightTee,   AcsGlyph::kRightTee,
    AcsGlyph::kUpperRight, AcsGlyph::kUpperRight, AcsGlyph::kRightTee,   AcsGlyph::kVLine,
    AcsGlyph::kUpperRight, AcsGlyph::kLowerRight, AcsGlyph::kLowerRight, AcsGlyph::kLowerRight,
    AcsGlyph::kUpperRight, AcsGlyph::kLowerLeft,  AcsGlyph::kBottomTee,  AcsGlyph::kTopTee,
    AcsGlyph::kLeftTee,    AcsGlyph::kHLine,      AcsGlyph::kPlus,       AcsGlyph::kLeftTee,
    AcsGlyph::kLeftTee,    AcsGlyph::kLowerLeft,  AcsGlyph::kUpperLeft,  AcsGlyph::kBottomTee,
    AcsGlyph::kTopTee,     AcsGlyph::kLeftTee,    AcsGlyph::kHLine,      AcsGlyph::kPlus,
    AcsGlyph::kBottomTee,  AcsGlyph::kBottomTee,  AcsGlyph::kTopTee,     AcsGlyph::kTopTee,
    AcsGlyph::kLowerLeft,  AcsGlyph::kLowerLeft,  AcsGlyph::kUpperLeft,  AcsGlyph::kUpperLeft,
    AcsGlyph::kPlus,       AcsGlyph::kPlus,       AcsGlyph::kLowerRight, AcsGlyph::kUpperLeft,
};

// Symbols outside the box range that the ACS set also has.
constexpr std::array<std::pair<uint8_t, AcsGlyph>, 16> kSymbolAcs{{
    {0x04, AcsGlyph::kDiamond},
    {0x07, AcsGlyph::kBullet},
    {0x10, AcsGlyph::kRightArrow},
    {0x11, AcsGlyph::kLeftArrow},
    {0x18, AcsGlyph::kUpArrow},
    {0x19, AcsGlyph::kDownArrow},
    {0x1A, AcsGlyph::kRightArrow},
    {0x1B, AcsGlyph::kLeftArrow},
    {0x1E, AcsGlyph::kUpArrow},
    {0x1F, AcsGlyph::kDownArrow},
    {0x9C, AcsGlyph::kSterling},
    {0xE3, AcsGlyph::kPi},
    {0xF1, AcsGlyph::kPlusMinus},
    {0xF2, AcsGlyph::kGreaterEqual},
    {0xF3, AcsGlyph::kLessEqual},
    {0xF8, AcsGlyph::kDegree},
}};

constexpr bool InRange(uint8_t code, std::pair<uint8_t, uint8_t> range) {
  return code >= range.first && code <= range.second;
}

// A code's UTF-8 bytes as the conversion appends them; size 0 for a code it drops. Every glyph of
// kUnicode is in the Basic Multilingual Plane, so three bytes hold any of them.
struct Utf8Bytes {
  std::array<char, 3> bytes{};
  uint8_t size = 0;
};

constexpr Utf8Bytes EncodeUtf8(char32_t ch) {
  if (ch < 0x80) return {{static_cast<char>(ch)}, 1};
  if (ch < 0x800) {
    return {{static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))}, 2};
  }
  return {{static_cast<char>(0xE0 | (ch >> 12)), static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
           static_cast<char>(0x80 | (ch & 0x3F))},
          3};
}

constexpr bool IsPrintableAscii(uint8_t code) { return code >= 0x20 && code < 0x7F; }

// The control codes a rule keeps as they are (cp437.h says why).
constexpr bool KeptAsItIs(uint8_t code, Cp437Controls controls) {
  const bool dataBreak = code == '\t' || code == '\r' || code == '\n';
  return dataBreak || (controls == Cp437Controls::kLayoutOnly && code == '\f');
}

constexpr std::array<Utf8Bytes, 256> Utf8Table(Cp437Controls controls) {
  std::array<Utf8Bytes, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    const auto code = static_cast<uint8_t>(i);
    const bool control = code < 0x20 || code == 0x7F;
    if (KeptAsItIs(code, controls)) {
      table[i] = EncodeUtf8(code);
    } else if (!control || controls == Cp437Controls::kAsGlyphs) {
      table[i] = EncodeUtf8(kUnicode[i]);
    }  // else dropped: size 0
  }
  return table;
}

constexpr bool AllInBasicPlane() {
  for (char32_t ch : kUnicode) {
    if (ch >= 0x10000) return false;
  }
  return true;
}
static_assert(AllInBasicPlane());

constexpr std::array<Utf8Bytes, 256> kUtf8AsGlyphs = Utf8Table(Cp437Controls::kAsGlyphs);
constexpr std::array<Utf8Bytes, 256> kUtf8LayoutOnly = Utf8Table(Cp437Controls::kLayoutOnly);

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) { return kUnicode[code]; }

std::optional<uint8_t> UnicodeToCp437(char32_t ch) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (kUnicode[code] == ch) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

AcsGlyph Cp437ToAcs(uint8_t code) {
  if (InRange(code, kShadeCodes)) return AcsGlyph::kCheckerBoard;
  if (InRange(code, kBlockCodes)) return AcsGlyph::kBlock;
  if (code >= 0xB3 && code <= 0xDA) return kBoxAcs[code - 0xB3];
  for (const auto& [symbol, glyph] : kSymbolAcs) {
    if (symbol == code) return glyph;
  }
  return AcsGlyph::kNone;
}

char Cp437ToAscii(uint8_t code) {
  if (code < 0x20) return kAsciiLow[code];
  if (code < 0x7F) return static_cast<char>(code);
  if (code == 0x7F) return kAsciiDel;
  return kAsciiHigh[code - 0x80];
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// Runs of printable ASCII, the most of any text, are copied whole; the codes between them go
// through the rule's table.
void AppendCp437AsUtf8(std::string& out, std::string_view text, Cp437Controls controls) {
  const std::array<Utf8Bytes, 256>& table =
      controls == Cp437Controls::kAsGlyphs ? kUtf8AsGlyphs : kUtf8LayoutOnly;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const char* run = at;
    while (run < end && IsPrintableAscii(static_cast<uint8_t>(*run))) ++run;
    out.append(at, run);
    if (run == end) return;
    const Utf8Bytes& glyph = table[static_cast<uint8_t>(*run)];
    out.append(glyph.bytes.data(), glyph.size);
    at = run + 1;
  }
}

std::string Cp437ToUtf8(std::string_view text, Cp437Controls controls) {
  std::string out;
  out.reserve(text.size());
  AppendCp437AsUtf8(out, text, controls);
  return out;
}

}  // namespace parvelt

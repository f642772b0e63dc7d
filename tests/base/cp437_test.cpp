#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace parvelt {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t code;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x00, U' '},   {0x01, 0x263A}, {0x0D, 0x266A}, {0x1B, 0x2190}, {0x1F, 0x25BC},
      {0x41, U'A'},   {0x7F, 0x2302}, {0x80, 0x00C7}, {0x82, 0x00E9}, {0x9E, 0x20A7},
      {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551}, {0xBB, 0x2557}, {0xBC, 0x255D},
      {0xC8, 0x255A}, {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xDC, 0x2584},
      {0xDF, 0x2580}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    // The code is cast to int because a uint8_t would be streamed as a character.
    EXPECT_EQ(Cp437ToUnicode(c.code), c.unicode) << "code " << int(c.code);
  }
}

// No screen byte may reach the terminal as a control code, and no two codes look the same.
TEST(Cp437, EveryCodeIsAPrintableDistinctCharacter) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 is shown as a space and would collide with the real space at 0x20.
  for (int code = 1; code < 256; ++code) {
    const char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_GE(ch, U' ') << "code " << code;
    // Rules out DEL and the control codes 0x80 to 0x9F; 0xA0, the glyph of code 0xFF, is just past
    // them and allowed.
    EXPECT_FALSE(ch >= 0x7F && ch < 0xA0) << "code " << code;
    EXPECT_TRUE(seen.insert(ch).second) << "code " << code;
  }
}

TEST(Cp437, UpperHalfRoundTrips) {
  for (int code = 0x80; code < 256; ++code) {
    // A code with no way back yields nullopt, which compares unequal to any number and so fails
    // here.
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code);
  }
  EXPECT_EQ(UnicodeToCp437(0x263A), std::nullopt);  // lower-half glyphs are not typed
  EXPECT_EQ(UnicodeToCp437(U'A'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(0x20AC), std::nullopt);  // the euro sign is not in the code page
}

TEST(Cp437, LineDrawingFallback) {
  struct Case {
    uint8_t code;
    AcsGlyph acs;
  };
  // Single and double lines share a glyph, as with 0xB3 and 0xBA, and kNone marks codes without a
  // fallback.
  const Case cases[] = {
      {0xB0, AcsGlyph::kCheckerBoard}, {0xB2, AcsGlyph::kCheckerBoard},
      {0xB3, AcsGlyph::kVLine},        {0xBA, AcsGlyph::kVLine},
      {0xC4, AcsGlyph::kHLine},        {0xCD, AcsGlyph::kHLine},
      {0xC9, AcsGlyph::kUpperLeft},    {0xDA, AcsGlyph::kUpperLeft},
      {0xBB, AcsGlyph::kUpperRight},   {0xBF, AcsGlyph::kUpperRight},
      {0xC8, AcsGlyph::kLowerLeft},    {0xC0, AcsGlyph::kLowerLeft},
      {0xBC, AcsGlyph::kLowerRight},   {0xD9, AcsGlyph::kLowerRight},
      {0xCC, AcsGlyph::kLeftTee},      {0xB9, AcsGlyph::kRightTee},
      {0xCB, AcsGlyph::kTopTee},       {0xCA, AcsGlyph::kBottomTee},
      {0xCE, AcsGlyph::kPlus},         {0xDB, AcsGlyph::kBlock},
      {0xDC, AcsGlyph::kBlock},        {0xDF, AcsGlyph::kBlock},
      {0x18, AcsGlyph::kUpArrow},      {0xF8, AcsGlyph::kDegree},
      {0x01, AcsGlyph::kNone},         {0x82, AcsGlyph::kNone},
      {'A', AcsGlyph::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToAcs(c.code), c.acs) << "code " << int(c.code);
  // These are all the box-drawing codes, so junctions the table leaves out, such as 0xB4, must
  // have some glyph as well.
  for (int code = 0xB3; code <= 0xDA; ++code) {
    EXPECT_NE(Cp437ToAcs(static_cast<uint8_t>(code)), AcsGlyph::kNone) << "code " << code;
  }
}

TEST(Cp437, AsciiFallbackIsPrintableAscii) {
  for (int code = 0; code < 256; ++code) {
    const char ch = Cp437ToAscii(static_cast<uint8_t>(code));
    // An accented code passed through unchanged fails whether char is signed or not: 0x82 would be
    // -126 or 130, both outside the range.
    EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "code " << code;
  }
  EXPECT_EQ(Cp437ToAscii('q'), 'q');
  EXPECT_EQ(Cp437ToAscii(0x82), 'e');  // é
  EXPECT_EQ(Cp437ToAscii(0x9A), 'U');  // Ü
  EXPECT_EQ(Cp437ToAscii(0xCD), '-');
  EXPECT_EQ(Cp437ToAscii(0xBA), '|');
  EXPECT_EQ(Cp437ToAscii(0xFF), ' ');
}

// The CSV export's rule.
TEST(Cp437ToUtf8, ControlCodesAsGlyphs) {
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\x82", "Caf\xC3\xA9"},                                                // é
      {"\x80\x9A\xA5", "\xC3\x87\xC3\x9C\xC3\x91"},                              // Ç Ü Ñ
      {"\xB0\xDB\xC9\xCD", "\xE2\x96\x91\xE2\x96\x88\xE2\x95\x94\xE2\x95\x90"},  // ░ █ ╔ ═
      {"\xE1\xF8\xFF", "\xC3\x9F\xC2\xB0\xC2\xA0"},  // ß ° no-break space
      {"\x1B[2J", "\xE2\x86\x90[2J"},                // ESC shows as its glyph ←
      {"\x07\x7F", "\xE2\x80\xA2\xE2\x8C\x82"},      // BEL • and DEL ⌂
      {"a\tb\r\nc", "a\tb\r\nc"},                    // tab and line breaks stay
      {std::string("\0x", 2), " x"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Cp437ToUtf8(in, Cp437Controls::kAsGlyphs), want);
}

// The two rules differ only in the control codes: the layout codes a page needs, and the rest.
TEST(Cp437ToUtf8, TheRulesDifferOnlyInControlCodes) {
  struct Case {
    std::string in, asGlyphs, layoutOnly;
  };
  const Case cases[] = {
      {"\f", "\xE2\x99\x80", "\f"},          // form feed: ♀, or the page's end
      {"\x0F", "\xE2\x98\xBC", ""},          // condensed print on: ☼, or nothing
      {"\x7F", "\xE2\x8C\x82", ""},          // DEL: ⌂, or nothing
      {std::string("\0", 1), " ", ""},       // NUL: a blank, or nothing
      {"a\tb\r\n", "a\tb\r\n", "a\tb\r\n"},  // both keep tab and line breaks
      {"Caf\x82 \xDB", "Caf\xC3\xA9 \xE2\x96\x88", "Caf\xC3\xA9 \xE2\x96\x88"},  // é █
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.in, Cp437Controls::kAsGlyphs), c.asGlyphs) << c.in;
    EXPECT_EQ(Cp437ToUtf8(c.in, Cp437Controls::kLayoutOnly), c.layoutOnly) << c.in;
  }
}

// Every code converts to the UTF-8 of its glyph, but those a rule keeps as they are or drops.
TEST(Cp437ToUtf8, EveryCodeIsItsGlyphInUtf8) {
  for (int code = 0; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    std::string glyph;
    AppendUtf8(glyph, Cp437ToUnicode(static_cast<uint8_t>(code)));
    const bool control = code < 0x20 || code == 0x7F;
    const bool dataBreak = code == '\t' || code == '\r' || code == '\n';
    EXPECT_EQ(Cp437ToUtf8(byte, Cp437Controls::kAsGlyphs), dataBreak ? byte : glyph) << code;
    const std::string layout = dataBreak || code == '\f' ? byte : control ? "" : glyph;
    EXPECT_EQ(Cp437ToUtf8(byte, Cp437Controls::kLayoutOnly), layout) << code;
  }
}

}  // namespace
}  // namespace parvelt

#include "terminal/keydecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace parvelt {
namespace {

constexpr int64_t kDelay = 100;

DecodedKey Ch(uint8_t code) { return DecodedKey{CharKey(code), false}; }
DecodedKey Ext(uint8_t scan) { return DecodedKey{ExtendedKey(scan), false}; }
DecodedKey Letter(char32_t letter) { return DecodedKey{LetterKey(letter), false}; }
const DecodedKey kNone = Ext(kScanNoMatch);

// Feeds the bytes as one read, each spacingMs after the one before (a loaded machine reads them
// late, but finds each waiting), then lets the escape delay pass with nothing behind them.
std::vector<DecodedKey> Decode(std::string_view bytes, bool utf8 = true, int64_t delayMs = kDelay,
                               int64_t spacingMs = 0) {
  KeyDecoder decoder(delayMs, utf8);
  std::vector<DecodedKey> out;
  int64_t now = 0;
  for (char byte : bytes) {
    decoder.Feed(static_cast<uint8_t>(byte), now, out);
    now += spacingMs;
  }
  decoder.Expire(now + delayMs, out);
  EXPECT_EQ(decoder.Deadline(), -1) << "a sequence left open";
  return out;
}

std::string Show(const std::vector<DecodedKey>& keys) {
  std::string text;
  for (const DecodedKey& key : keys) {
    text +=
        key.refused ? "refused" : std::to_string(key.key.code) + ":" + std::to_string(key.key.scan);
    if (key.key.letter != 0) text += ":U+" + std::to_string(static_cast<uint32_t>(key.key.letter));
    text += ' ';
  }
  return text;
}

struct Case {
  const char* what;
  std::string_view bytes;
  std::vector<DecodedKey> keys;
};

// clang-format off
const Case kCases[] = {
    // Characters, and the control keys the PC gives as characters.
    {"letters", "aZ ~", {Ch('a'), Ch('Z'), Ch(' '), Ch('~')}},
    {"Enter is 13", "\r", {Ch(13)}},
    {"Ctrl-J is 10, not Enter", "\n", {Ch(10)}},
    {"Backspace as DEL and ^H", "\x7f\b", {Ch(8), Ch(8)}},
    {"Tab, Ctrl-A, Ctrl-C, Ctrl-Z", "\t\x01\x03\x1a", {Ch(9), Ch(1), Ch(3), Ch(26)}},
    {"Ctrl-@", std::string_view("\0", 1), {Ext(3)}},
    {"Escape alone", "\x1b", {Ch(27)}},
    // UTF-8 to code page 437.
    {"e acute", "\xc3\xa9", {Ch(0x82)}},
    {"pound, degree", "\xc2\xa3\xc2\xb0", {Ch(0x9C), Ch(0xF8)}},
    {"light shade, three bytes", "\xe2\x96\x91", {Ch(176)}},
    {"o-e ligature, o-slash, L-stroke: letters 437 lacks", "\xc5\x93\xc3\xb8\xc5\x81",
     {Letter(U'\u0153'), Letter(U'\u00f8'), Letter(U'\u0141')}},
    {"euro is not in 437", "\xe2\x82\xac" "a", {kRefused, Ch('a')}},
    {"CJK is not in 437", "\xe4\xb8\xad", {kRefused}},
    {"emoji, four bytes", "\xf0\x9f\x98\x80x", {kRefused, Ch('x')}},
    {"lone Latin-1 e acute", "\xe9" "ab", {kRefused, Ch('a'), Ch('b')}},
    {"lone lead byte at the end", "\xe9", {kRefused}},
    {"stray continuation byte", "\x80" "a", {kRefused, Ch('a')}},
    {"invalid lead bytes", "\xc0\xff" "a", {kRefused, kRefused, Ch('a')}},
    {"cut three-byte sequence", "\xe2\x96" "b", {kRefused, Ch('b')}},
    {"cut sequence then Escape", "\xc3\x1b", {kRefused, Ch(27)}},
    {"overlong slash", "\xe0\x80\xaf" "c", {kRefused, Ch('c')}},
    {"surrogate", "\xed\xa0\x80", {kRefused}},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", {kRefused}},
    // Function keys: xterm, VT220, vt100, rxvt, the Linux console, tmux.
    {"F1-F4 SS3 (xterm, vt100, tmux)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
    {"F1-F5 rxvt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
    {"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
    {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
    {"F11 F12", "\x1b[23~\x1b[24~", {Ext(133), Ext(134)}},
    // Editing and cursor keys.
    {"Home End VT220, Linux, tmux", "\x1b[1~\x1b[4~", {Ext(71), Ext(79)}},
    {"Home End rxvt", "\x1b[7~\x1b[8~", {Ext(71), Ext(79)}},
    {"Home End xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {Ext(71), Ext(79), Ext(71), Ext(79)}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(82), Ext(83), Ext(73), Ext(81)}},
    {"arrows normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(72), Ext(80), Ext(77), Ext(75)}},
    {"arrows application mode", "\x1bOA\x1bOB\x1bOC\x1bOD", {Ext(72), Ext(80), Ext(77), Ext(75)}},
    {"Shift-Tab", "\x1b[Z", {Ext(15)}},
    // Keys with Shift, Ctrl or Alt held, xterm's CSI 1;m X and CSI n;m ~.
    {"Shift-F1 Ctrl-F1 Alt-F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {Ext(84), Ext(94), Ext(104)}},
    {"Alt-F3 Shift-F4", "\x1b[1;3R\x1b[1;2S", {Ext(106), Ext(87)}},
    {"Shift-F5 Ctrl-F10 Alt-F10", "\x1b[15;2~\x1b[21;5~\x1b[21;3~", {Ext(88), Ext(103), Ext(113)}},
    {"F11 F12 modified", "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
     {Ext(135), Ext(136), Ext(137), Ext(138), Ext(139), Ext(140)}},
    {"Ctrl arrows", "\x1b[1;5A\x1b[1;5B\x1b[1;5C\x1b[1;5D", {Ext(141), Ext(145), Ext(116), Ext(115)}},
    {"Shift-Left is Left", "\x1b[1;2D", {Ext(75)}},
    {"Ctrl-Home Ctrl-End", "\x1b[1;5H\x1b[1;5F", {Ext(119), Ext(117)}},
    {"Ctrl-PgUp Ctrl-PgDn Ctrl-Ins Ctrl-Del", "\x1b[5;5~\x1b[6;5~\x1b[2;5~\x1b[3;5~",
     {Ext(132), Ext(118), Ext(146), Ext(147)}},
    {"Alt-Home Alt-Up", "\x1b[1;3H\x1b[1;3A", {Ext(151), Ext(152)}},
    {"Ctrl-Shift-F1 has no PC code", "\x1b[1;6P", {kNone}},
    {"SS3 with a modifier", "\x1bO2P\x1bO5P", {Ext(84), Ext(94)}},
    {"rxvt Ctrl arrows, Shift arrows", "\x1bOa\x1bOd\x1b[c", {Ext(141), Ext(115), Ext(77)}},
    {"rxvt Ctrl-Home, Shift-Del", "\x1b[7^\x1b[3$", {Ext(119), Ext(83)}},
    {"ESC ESC [ A: rxvt Alt-Up", "\x1b\x1b[A", {Ext(152)}},
    {"ESC ESC O P: Alt-F1", "\x1b\x1bOP", {Ext(104)}},
    {"ESC ESC [ 1 ; 5 A: Alt-Ctrl-Up has no PC code", "\x1b\x1b[1;5A", {kNone}},
    // The keypad in application mode.
    {"keypad digits", "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
     {Ch('0'), Ch('1'), Ch('2'), Ch('3'), Ch('4'), Ch('5'), Ch('6'), Ch('7'), Ch('8'), Ch('9')}},
    {"keypad Enter", "\x1bOM", {Ch(13)}},
    {"keypad operators", "\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo\x1bOX\x1bOl",
     {Ch('*'), Ch('+'), Ch('-'), Ch('.'), Ch('/'), Ch('='), Ch(',')}},
    // Alt with letters and with other keys.
    {"Alt-letters either case", "\x1bq\x1bP\x1b" "a\x1bL\x1bz\x1bM", {Ext(16), Ext(25), Ext(30), Ext(38), Ext(44), Ext(50)}},
    {"Alt-1 to Alt-0", "\x1b" "1\x1b" "5\x1b" "9\x1b" "0", {Ext(120), Ext(124), Ext(128), Ext(129)}},
    {"Alt-- Alt-=", "\x1b-\x1b=", {Ext(130), Ext(131)}},
    {"Alt-, Alt-/ Alt-;", "\x1b,\x1b/\x1b;", {Ext(51), Ext(53), Ext(39)}},
    {"Alt-Enter Alt-Tab Alt-Backspace", "\x1b\r\x1b\t\x1b\x7f", {Ext(28), Ext(165), Ext(14)}},
    {"Alt-Space Alt-! Alt-Ctrl-A", "\x1b \x1b!\x1b\x01", {kNone, kNone, kNone}},
    {"Alt-[ alone", "\x1b[", {Ext(26)}},
    {"Alt-O alone", "\x1bO", {Ext(24)}},
    {"Alt-] Alt-P alone", "\x1b]\x1bP", {Ext(27), Ext(25)}},
    {"Alt-P then Alt-A", "\x1bP\x1b" "a", {Ext(25), Ext(30)}},
    {"Alt-e-acute", "\x1b\xc3\xa9", {kNone}},
    {"Alt-o-e ligature", "\x1b\xc5\x93", {kNone}},
    // Escape pressed twice or more is that many Escapes, unless a key's sequence follows at once.
    {"ESC ESC", "\x1b\x1b", {Ch(27), Ch(27)}},
    {"ESC ESC ESC", "\x1b\x1b\x1b", {Ch(27), Ch(27), Ch(27)}},
    {"ESC ESC then Alt-x", "\x1b\x1bx", {Ch(27), Ext(45)}},
    {"ESC ESC then Up", "\x1b\x1b\x1b[A", {Ch(27), Ext(152)}},
    {"ESC ESC [ alone: Escape, Alt-[", "\x1b\x1b[", {Ch(27), Ext(26)}},
    {"ESC ESC O alone: Escape, Alt-O", "\x1b\x1bO", {Ch(27), Ext(24)}},
    {"ESC ESC P alone: Escape, Alt-P", "\x1b\x1bP", {Ch(27), Ext(25)}},
    {"ESC ESC then an OSC", "\x1b\x1b]0;x\x07", {Ch(27), kNone}},
    {"ESC ESC then e-acute", "\x1b\x1b\xc3\xa9", {Ch(27), kNone}},
    // Other complete sequences: one key that matches nothing each, nothing typed.
    {"F13 F20", "\x1b[25~\x1b[34~", {kNone, kNone}},
    {"unknown CSI", "\x1b[?1;2c", {kNone}},
    {"bracketed paste", "\x1b[200~hi\x1b[201~", {kNone, Ch('h'), Ch('i'), kNone}},
    {"focus in and out", "\x1b[I\x1b[O", {kNone, kNone}},
    {"X10 mouse report", "\x1b[M !!x", {kNone, Ch('x')}},
    {"X10 mouse with high bytes", "\x1b[M\xe0\xc1\xff" "y", {kNone, Ch('y')}},
    {"SGR mouse report", "\x1b[<0;10;5M\x1b[<0;10;5m", {kNone, kNone}},
    {"OSC ended by BEL", "\x1b]11;rgb:0/0/0\x07z", {kNone, Ch('z')}},
    {"OSC ended by ST", "\x1b]11;?\x1b\\z", {kNone, Ch('z')}},
    {"DCS", "\x1bP1$r0m\x1b\\", {kNone}},
    {"unknown SS3", "\x1bOZ", {kNone}},
    {"CSI broken by a control byte", "\x1b[1\x01", {kNone, Ch(1)}},
    {"CSI broken by ESC", "\x1b[1;\x1bOP", {kNone, Ext(59)}},
    {"overlong parameters", "\x1b[11111111111111111111111111111111111111111~", {kNone}},
    {"number too big", "\x1b[99999999999999999999~", {kNone}},
};
// clang-format on

TEST(KeyDecoder, BytesToPcKeys) {
  for (const Case& c : kCases) EXPECT_EQ(Show(Decode(c.bytes)), Show(c.keys)) << c.what;
}

// Bytes that have arrived are read as they belong together whatever the delay (ESCDELAY=0 as
// well) and however late each is read: the delay only bounds the wait for bytes still to come.
TEST(KeyDecoder, ArrivedBytesAreOneKeyWhateverTheDelay) {
  for (const int64_t delayMs : {int64_t{0}, int64_t{1}, int64_t{5000}}) {
    for (const int64_t spacingMs : {int64_t{0}, int64_t{250}}) {
      for (const Case& c : kCases) {
        EXPECT_EQ(Show(Decode(c.bytes, true, delayMs, spacingMs)), Show(c.keys))
            << c.what << ", delay " << delayMs << " ms, read " << spacingMs << " ms apart";
      }
    }
  }
}

// Without a UTF-8 locale each byte is one Latin-1 character.
TEST(KeyDecoder, OneByteCharacters) {
  EXPECT_EQ(Show(Decode("\xe9\xa3"
                        "a")),
            Show({kRefused, Ch('a')}));  // a cut UTF-8 sequence
  EXPECT_EQ(Show(Decode("\xe9\xa3"
                        "a",
                        false)),
            Show({Ch(0x82), Ch(0x9C), Ch('a')}));
  EXPECT_EQ(Show(Decode("\xa4\x85", false)), Show({kRefused, kRefused}));  // currency sign, NEL
  EXPECT_EQ(Show(Decode("\x1b\xe9", false)), Show({kNone}));
  EXPECT_EQ(Show(Decode("\xf8\xd8", false)), Show({Letter(U'\u00f8'), Letter(U'\u00d8')}));  // ø Ø
}

// LANG=C on a UTF-8 terminal: a whole UTF-8 sequence is still its one character, and bytes that
// make none (cut short, overlong, a surrogate, or alone at the delay) keep the Latin-1 rule.
TEST(KeyDecoder, Utf8SequencesWithoutAUtf8Locale) {
  const DecodedKey capitalA = Decode("\xc3", false).at(0);  // Latin-1 capital A tilde, alone
  EXPECT_EQ(Show(Decode("\xc3", false)), Show({capitalA}));
  EXPECT_EQ(Show(Decode("r\xc3\xa9"
                        "a",
                        false)),
            Show({Ch('r'), Ch(0x82), Ch('a')}));  // é
  EXPECT_EQ(Show(Decode("\xc3\x87"
                        "a",
                        false)),
            Show({Ch(0x80), Ch('a')}));                                   // Ç
  EXPECT_EQ(Show(Decode("\xc5\x93", false)), Show({Letter(U'\u0153')}));  // œ
  EXPECT_EQ(Show(Decode("\xc3"
                        "a",
                        false)),
            Show({capitalA, Ch('a')}));
  std::vector<DecodedKey> oneByOne;  // an overlong sequence: three Latin-1 bytes
  for (std::string_view byte : {"\xe0", "\x80", "\xa3"}) {
    for (const DecodedKey& key : Decode(byte, false)) oneByOne.push_back(key);
  }
  EXPECT_EQ(Show(Decode("\xe0\x80\xa3", false)), Show(oneByOne));
  EXPECT_EQ(Show(Decode("\xe2\x82\xac", false)), Show({kRefused}));  // the euro sign: no PC key
  EXPECT_EQ(Show(Decode("\x1b\xc3\xa9", false)), Show({kNone}));     // Alt with é
}

// A sequence split between two reads is one key while the second part comes within the delay.
// The reader looks once more just before the second part comes: from the deadline on, that look
// finds nothing and takes the open sequence as it stands.
TEST(KeyDecoder, JoinsSplitSequencesWithinTheDelay) {
  struct Split {
    std::string_view first, second;
    int64_t gapMs;
    std::vector<DecodedKey> keys;
  };
  const Split splits[] = {
      {"\x1b", "[20~", 40, {Ext(67)}},
      {"\x1b[2", "0~", kDelay - 1, {Ext(67)}},
      {"\x1b", "OP", kDelay - 1, {Ext(59)}},
      {"\xe2\x96", "\x91", 30, {Ch(176)}},
      {"\x1b", "[20~", kDelay + 1, {Ch(27), Ch('['), Ch('2'), Ch('0'), Ch('~')}},
      {"\x1b", "x", 500, {Ch(27), Ch('x')}},
      {"\x1b[", "A", kDelay + 1, {Ext(26), Ch('A')}},
      {"\xe2", "\x96\x91", kDelay + 1, {kRefused, kRefused, kRefused}},
      {"\x1b", "\x1b", 60, {Ch(27), Ch(27)}},  // Escape twice, quickly
      {"\x1b\x1b", "[A", kDelay - 1, {Ext(152)}},
      {"\x1b\x1b", "[A", kDelay + 1, {Ch(27), Ch(27), Ch('['), Ch('A')}},
  };
  for (const Split& s : splits) {
    KeyDecoder decoder(kDelay, true);
    std::vector<DecodedKey> out;
    for (char byte : s.first) decoder.Feed(static_cast<uint8_t>(byte), 1000, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(decoder.Deadline(), 1000 + kDelay);
    decoder.Expire(1000 + s.gapMs - 1, out);  // a look that finds nothing, just before
    for (char byte : s.second) decoder.Feed(static_cast<uint8_t>(byte), 1000 + s.gapMs, out);
    decoder.Expire(5000, out);
    EXPECT_EQ(Show(out), Show(s.keys)) << s.first << " +" << s.gapMs << "ms";
  }
}

// Escape is only known as Escape when the delay passes with nothing behind it.
TEST(KeyDecoder, LoneEscapeWaitsForTheDelay) {
  KeyDecoder decoder(kDelay, true);
  std::vector<DecodedKey> out;
  EXPECT_EQ(decoder.Deadline(), -1);
  decoder.Feed(0x1b, 200, out);
  decoder.Expire(200 + kDelay - 1, out);
  EXPECT_TRUE(out.empty());
  decoder.Expire(200 + kDelay, out);
  EXPECT_EQ(Show(out), Show({Ch(27)}));
  EXPECT_EQ(decoder.Deadline(), -1);
}

TEST(KeyDecoder, EscapeDelayFromTheEnvironment) {
  EXPECT_EQ(EscapeDelayMs(nullptr), 100);
  EXPECT_EQ(EscapeDelayMs(""), 100);
  EXPECT_EQ(EscapeDelayMs("25"), 25);
  EXPECT_EQ(EscapeDelayMs("0"), 0);
  EXPECT_EQ(EscapeDelayMs("abc"), 100);
  EXPECT_EQ(EscapeDelayMs("-5"), 100);
  EXPECT_EQ(EscapeDelayMs("30ms"), 100);
  EXPECT_EQ(EscapeDelayMs("5000"), 5000);
  EXPECT_EQ(EscapeDelayMs("99999999999"), 5000);
  EXPECT_EQ(EscapeDelayMs("99999999999999999999999"), 100);  // not a number it can hold
}

}  // namespace
}  // namespace parvelt

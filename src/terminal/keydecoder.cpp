#include "terminal/keydecoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "terminal/keymap.h"

namespace parvelt {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxParams = 32;  // longer parameter strings come from no key

// A key and its PC scan codes with Shift, Ctrl and Alt held (Shift leaves the grey keys alone).
struct PcKey {
  uint8_t plain, shift, ctrl, alt;
};

constexpr PcKey kF1{59, 84, 94, 104}, kF2{60, 85, 95, 105}, kF3{61, 86, 96, 106},
    kF4{62, 87, 97, 107}, kF5{63, 88, 98, 108}, kF6{64, 89, 99, 109}, kF7{65, 90, 100, 110},
    kF8{66, 91, 101, 111}, kF9{67, 92, 102, 112}, kF10{68, 93, 103, 113}, kF11{133, 135, 137, 139},
    kF12{134, 136, 138, 140};
constexpr PcKey kHome{71, 71, 119, 151}, kUp{72, 72, 141, 152}, kPgUp{73, 73, 132, 153},
    kLeft{75, 75, 115, 155}, kRight{77, 77, 116, 157}, kEnd{79, 79, 117, 159},
    kDown{80, 80, 145, 154}, kPgDn{81, 81, 118, 161}, kIns{82, 82, 146, 162},
    kDel{83, 83, 147, 163};

// CSI n ~ : VT220 and xterm (1-6, 11-24), rxvt (7 Home, 8 End); the Linux console and tmux use
// 1 and 4 for Home and End.
constexpr std::array<std::pair<int, PcKey>, 20> kTildeKeys{{
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd},  {5, kPgUp}, {6, kPgDn}, {7, kHome},
    {8, kEnd},  {11, kF1}, {12, kF2}, {13, kF3},  {14, kF4},  {15, kF5},  {17, kF6},
    {18, kF7},  {19, kF8}, {20, kF9}, {21, kF10}, {23, kF11}, {24, kF12},
}};

// CSI X and SS3 X with a letter: cursor keys, Home and End (xterm, both cursor modes), F1-F4
// (xterm's modified forms CSI 1;m P and vt100's SS3 P).
constexpr std::array<std::pair<char, PcKey>, 10> kLetterKeys{{
    {'A', kUp},
    {'B', kDown},
    {'C', kRight},
    {'D', kLeft},
    {'H', kHome},
    {'F', kEnd},
    {'P', kF1},
    {'Q', kF2},
    {'R', kF3},
    {'S', kF4},
}};

// The keypad in application mode (vt100, xterm): SS3 and a letter for each key's character.
constexpr std::array<std::pair<char, char>, 18> kKeypad{{
    {'p', '0'},
    {'q', '1'},
    {'r', '2'},
    {'s', '3'},
    {'t', '4'},
    {'u', '5'},
    {'v', '6'},
    {'w', '7'},
    {'x', '8'},
    {'y', '9'},
    {'M', '\r'},
    {'j', '*'},
    {'k', '+'},
    {'l', ','},
    {'m', '-'},
    {'n', '.'},
    {'o', '/'},
    {'X', '='},
}};

// Alt with a key that is not a letter: the PC's codes (enhanced keyboard) where it has one.
constexpr std::array<std::pair<uint8_t, uint8_t>, 25> kAltOther{{
    {'1', 120}, {'2', 121},  {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126},
    {'8', 127}, {'9', 128},  {'0', 129}, {'-', 130}, {'=', 131}, {'[', 26},  {']', 27},
    {';', 39},  {'\'', 40},  {'`', 41},  {'\\', 43}, {',', 51},  {'.', 52},  {'/', 53},
    {'\r', 28}, {'\t', 165}, {0x7F, 14}, {0x08, 14},
}};

constexpr DecodedKey Ext(uint8_t scan) { return DecodedKey{ExtendedKey(scan), false}; }
constexpr DecodedKey Char(uint8_t code) { return DecodedKey{CharKey(code), false}; }
constexpr DecodedKey kNoMatch = Ext(kScanNoMatch);

template <typename Table, typename From>
const auto* Find(const Table& table, From from) {
  for (const auto& entry : table) {
    if (entry.first == from) return &entry.second;
  }
  return static_cast<decltype(&table[0].second)>(nullptr);
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4. Combinations the PC has no code for
// match nothing.
DecodedKey WithModifier(const PcKey& key, int modifier, bool alt) {
  if (alt) return modifier == 1 ? Ext(key.alt) : kNoMatch;
  switch (modifier) {
    case 1:
      return Ext(key.plain);
    case 2:
      return Ext(key.shift);
    case 3:
      return Ext(key.alt);
    case 5:
      return Ext(key.ctrl);
    default:
      return kNoMatch;
  }
}

// The numbers of a parameter string "n;m"; nullopt when it holds anything else.
std::optional<std::array<int, 2>> Numbers(std::string_view params) {
  std::array<int, 2> numbers{-1, 1};
  for (size_t i = 0; i < numbers.size() && !params.empty(); ++i) {
    const size_t end = params.find(';');
    const std::string_view part = params.substr(0, end);
    if (!part.empty()) {
      const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), numbers[i]);
      if (ec != std::errc{} || ptr != part.data() + part.size()) return std::nullopt;
    }
    params = end == std::string_view::npos ? std::string_view{} : params.substr(end + 1);
  }
  if (!params.empty()) return std::nullopt;
  return numbers;
}

DecodedKey AltWith(uint8_t byte) {
  if (std::optional<uint8_t> scan = AltLetterScan(byte)) return Ext(*scan);
  if (const uint8_t* scan = Find(kAltOther, byte)) return Ext(*scan);
  return kNoMatch;
}

DecodedKey CsiKey(std::string_view params, char final, bool alt) {
  if (params == "[") {  // the Linux console's F1-F5: CSI [ A to CSI [ E
    if (final < 'A' || final > 'E' || alt) return kNoMatch;
    return Ext(static_cast<uint8_t>(kF1.plain + (final - 'A')));
  }
  if (params.empty() && final == 'Z') return alt ? kNoMatch : Ext(kScanShiftTab);
  // rxvt: CSI a to d are the cursor keys with Shift; n$, n^ and n@ its modified tilde keys.
  if (params.empty() && final >= 'a' && final <= 'd') {
    const PcKey* key = Find(kLetterKeys, static_cast<char>(final - 'a' + 'A'));
    return WithModifier(*key, 2, alt);
  }
  const std::optional<std::array<int, 2>> numbers = Numbers(params);
  if (!numbers) return kNoMatch;
  const auto [first, modifier] = *numbers;
  if (const PcKey* key = Find(kLetterKeys, final); key != nullptr && first <= 1) {
    return WithModifier(*key, modifier, alt);
  }
  constexpr std::array<std::pair<char, int>, 4> kTildeFinals{
      {{'~', 0}, {'$', 2}, {'^', 5}, {'@', 6}}};
  const int* rxvtModifier = Find(kTildeFinals, final);
  if (rxvtModifier == nullptr) return kNoMatch;
  const PcKey* key = Find(kTildeKeys, first);
  if (key == nullptr) return kNoMatch;
  return WithModifier(*key, *rxvtModifier != 0 ? *rxvtModifier : modifier, alt);
}

DecodedKey Ss3Key(std::string_view params, char final, bool alt) {
  if (params.empty()) {
    if (const char* ch = Find(kKeypad, final)) return alt ? kNoMatch : Char(*ch);
    // rxvt: SS3 a to d are the cursor keys with Ctrl.
    if (final >= 'a' && final <= 'd') {
      return WithModifier(*Find(kLetterKeys, static_cast<char>(final - 'a' + 'A')), 5, alt);
    }
  }
  const PcKey* key = Find(kLetterKeys, final);
  int modifier = 1;  // some terminals send the modifier alone: SS3 2 P for Shift-F1
  if (!params.empty()) {
    const std::optional<std::array<int, 2>> numbers = Numbers(params);
    if (!numbers) return kNoMatch;
    modifier = (*numbers)[0];
  }
  return key != nullptr ? WithModifier(*key, modifier, alt) : kNoMatch;
}

}  // namespace

int64_t EscapeDelayMs(const char* escdelayEnv) {
  // A function key's bytes leave the terminal in one write, but over SSH they can arrive in two
  // packets some tens of milliseconds apart; 100 ms keeps such a key whole on a slow link while
  // a lone Escape still answers at once to the eye.
  constexpr int64_t kDefaultMs = 100;
  if (escdelayEnv == nullptr || *escdelayEnv == '\0') return kDefaultMs;
  const std::string_view text(escdelayEnv);
  int64_t ms = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc{} || ptr != text.data() + text.size() || ms < 0) return kDefaultMs;
  // Longer, and Escape alone would seem not to work at all.
  constexpr int64_t kLongestMs = 5'000;
  return std::min(ms, kLongestMs);
}

int64_t KeyDecoder::Deadline() const {
  return state_ == State::kGround ? -1 : lastByteMs_ + escapeDelayMs_;
}

void KeyDecoder::Expire(int64_t nowMs, std::vector<DecodedKey>& out) {
  if (state_ != State::kGround && nowMs >= Deadline()) TakeOpen(out);
}

void KeyDecoder::Feed(uint8_t byte, int64_t nowMs, std::vector<DecodedKey>& out) {
  lastByteMs_ = nowMs;
  switch (state_) {
    case State::kGround:
      Ground(byte, out);
      break;
    case State::kEscape:
      AfterEscape(byte, out);
      break;
    case State::kCsi:
      InCsi(byte, out);
      break;
    case State::kSs3:
      InSs3(byte, out);
      break;
    case State::kString:
    case State::kStringEscape:
      InString(byte, out);
      break;
    case State::kMouse:
      if (--mouseLeft_ == 0) Emit(kNoMatch, out);
      break;
    case State::kUtf8:
      InUtf8(byte, out);
      break;
  }
}

void KeyDecoder::Emit(DecodedKey key, std::vector<DecodedKey>& out) {
  out.push_back(key);
  state_ = State::kGround;
  alt_ = false;
  params_.clear();
}

// A sequence cut short by the delay: its introducer alone was Alt with that character, and an
// Escape held for a sequence that did not come is an Escape of its own.
void KeyDecoder::TakeOpen(std::vector<DecodedKey>& out) {
  const bool introducerOnly = state_ == State::kEscape ||
                              ((state_ == State::kCsi || state_ == State::kSs3) && params_.empty());
  if (alt_ && introducerOnly) out.push_back(Char(kEsc));
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      return Emit(Char(kEsc), out);
    case State::kCsi:
      return Emit(params_.empty() ? AltWith('[') : kNoMatch, out);
    case State::kSs3:
      return Emit(params_.empty() ? AltWith('O') : kNoMatch, out);
    case State::kString:
      return Emit(stringLength_ == 0 ? AltWith(stringKind_) : kNoMatch, out);
    case State::kStringEscape:
    case State::kMouse:
      return Emit(kNoMatch, out);
    case State::kUtf8:
      return NotUtf8(out);
  }
}

void KeyDecoder::Ground(uint8_t byte, std::vector<DecodedKey>& out) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    alt_ = false;
    return;
  }
  if (byte >= 0x80) return StartUtf8(byte, out);
  Emit(DecodedKey{KeyFromChar(byte).value_or(Key{}), false}, out);
}

// ESC ESC is Alt with a key only when that key's sequence (CSI or SS3) follows at once, as rxvt
// and others send Alt-Up; otherwise the first ESC is an Escape of its own, so that Escape pressed
// twice is two keys.
void KeyDecoder::AfterEscape(uint8_t byte, std::vector<DecodedKey>& out) {
  if (byte == kEsc) {
    if (alt_) out.push_back(Char(kEsc));  // ESC ESC ESC: the first is Escape
    state_ = State::kEscape;
    alt_ = true;
    return;
  }
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    return;
  }
  if (alt_) {  // ESC ESC and no sequence: Escape, and the second ESC starts anew with the byte
    out.push_back(Char(kEsc));
    alt_ = false;
  }
  if (byte == ']' || byte == 'P') {
    state_ = State::kString;
    stringKind_ = static_cast<char>(byte);
    stringLength_ = 0;
    return;
  }
  if (byte >= 0x80) {
    alt_ = true;
    return StartUtf8(byte, out);
  }
  Emit(AltWith(byte), out);
}

void KeyDecoder::InCsi(uint8_t byte, std::vector<DecodedKey>& out) {
  const bool firstIsBracket = params_.empty() && byte == '[';
  const bool rxvtDollar = byte == '$' && !params_.empty() &&
                          params_.find_first_not_of("0123456789") == std::string::npos;
  if (byte >= 0x20 && byte <= 0x3F && !rxvtDollar) {
    if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(byte));
    return;
  }
  if (rxvtDollar) return Emit(CsiKey(params_, '$', alt_), out);
  if (firstIsBracket) {
    params_.push_back('[');
    return;
  }
  if (byte == 'M' && params_.empty()) {  // X10 mouse report: CSI M and three raw bytes
    state_ = State::kMouse;
    mouseLeft_ = 3;
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    const bool tooLong = params_.size() >= kMaxParams;
    return Emit(tooLong ? kNoMatch : CsiKey(params_, static_cast<char>(byte), alt_), out);
  }
  Emit(kNoMatch, out);  // broken off by a byte no sequence holds: that byte starts anew
  Ground(byte, out);
}

void KeyDecoder::InSs3(uint8_t byte, std::vector<DecodedKey>& out) {
  if (byte >= 0x30 && byte <= 0x3F) {
    if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(byte));
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E)
    return Emit(Ss3Key(params_, static_cast<char>(byte), alt_), out);
  Emit(kNoMatch, out);
  Ground(byte, out);
}

// OSC runs to BEL or ST (ESC \), DCS to ST; whatever they hold is one key that matches nothing.
void KeyDecoder::InString(uint8_t byte, std::vector<DecodedKey>& out) {
  if (state_ == State::kStringEscape) {
    Emit(kNoMatch, out);
    if (byte != '\\') {  // an ESC that is not ST opens something new
      state_ = State::kEscape;
      AfterEscape(byte, out);
    }
    return;
  }
  if (stringLength_ == 0 && byte == kEsc) {  // Alt-] or Alt-P, and another key right behind
    Emit(AltWith(static_cast<uint8_t>(stringKind_)), out);
    return Ground(byte, out);
  }
  ++stringLength_;
  if (byte == 0x07 && stringKind_ == ']') return Emit(kNoMatch, out);
  if (byte == kEsc) state_ = State::kStringEscape;
}

// A one-byte character set: Latin-1 is what such terminals mostly send.
void KeyDecoder::OneByteChar(uint8_t byte, std::vector<DecodedKey>& out) {
  const std::optional<Key> key = KeyFromChar(byte);
  Emit(!key ? kRefused : alt_ ? kNoMatch : DecodedKey{*key, false}, out);
}

// Even where the locale names a one-byte character set (LANG=C over ssh, in a container), the
// terminal is mostly UTF-8: a whole, valid UTF-8 sequence is taken as the one character it is, and
// only bytes that do not make one are read one by one as Latin-1.
void KeyDecoder::StartUtf8(uint8_t byte, std::vector<DecodedKey>& out) {
  struct Lead {
    uint8_t from, to, bits;
    int continuations;
    char32_t min;
  };
  constexpr std::array<Lead, 3> kLeads{
      {{0xC2, 0xDF, 0x1F, 1, 0x80}, {0xE0, 0xEF, 0x0F, 2, 0x800}, {0xF0, 0xF4, 0x07, 3, 0x10000}}};
  for (const Lead& lead : kLeads) {
    if (byte < lead.from || byte > lead.to) continue;
    state_ = State::kUtf8;
    codePoint_ = byte & lead.bits;
    utf8Left_ = lead.continuations;
    utf8Min_ = lead.min;
    utf8Bytes_[0] = byte;
    utf8Count_ = 1;
    return;
  }
  if (!utf8_) return OneByteChar(byte, out);
  Emit(kRefused, out);
}

// The bytes of a sequence that did not make a character: refused in a UTF-8 locale; else each is
// the Latin-1 character it is on its own.
void KeyDecoder::NotUtf8(std::vector<DecodedKey>& out) {
  if (utf8_) return Emit(kRefused, out);
  const std::array<uint8_t, 4> bytes = utf8Bytes_;
  const int count = utf8Count_;
  state_ = State::kGround;
  OneByteChar(bytes[0], out);
  for (int i = 1; i < count; ++i) OneByteChar(bytes[static_cast<size_t>(i)], out);
}

void KeyDecoder::InUtf8(uint8_t byte, std::vector<DecodedKey>& out) {
  if ((byte & 0xC0) != 0x80) {  // cut short: not a character, and the byte is read for itself
    NotUtf8(out);
    return Ground(byte, out);
  }
  utf8Bytes_[static_cast<size_t>(utf8Count_++)] = byte;
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--utf8Left_ > 0) return;
  const char32_t ch = codePoint_;
  const bool valid = ch >= utf8Min_ && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
  if (!valid) return NotUtf8(out);
  const std::optional<Key> key = ch >= 0x80 ? KeyFromChar(ch) : std::nullopt;
  if (!key) return Emit(kRefused, out);
  Emit(alt_ ? kNoMatch : DecodedKey{*key, false}, out);
}

}  // namespace parvelt

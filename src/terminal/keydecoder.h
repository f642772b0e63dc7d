// Turning the bytes a terminal sends into PC keys. A terminal sends a character as one byte or a
// UTF-8 sequence, and every other key as an escape sequence: ESC alone is Escape, ESC and a
// character is that character with Alt, and ESC [ (CSI), ESC O (SS3), ESC ] (OSC) and ESC P (DCS)
// open control sequences; ESC ESC is Alt only when a CSI or SS3 sequence follows it at once (rxvt's
// Alt-Up), else it is two Escapes. The decoder is fed one byte at a time with the time it was read.
// Bytes fed one after another belong together however late they were read: a sequence is taken
// as it stands (ESC alone: Escape) only by Expire, which the reader calls when it has found no
// byte waiting by the Deadline, so the escape delay decides only how long to wait for bytes that
// have not yet come. What comes out is a PC key (a code page 437 character, code 0 and a scan
// code, or a letter code page 437 lacks) or a refusal: a byte or character the PC keyboard could
// not have sent. It knows nothing of curses or terminfo, so every terminal's keys are read the
// same way whatever TERM says.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/key.h"

namespace parvelt {

struct DecodedKey {
  Key key{};
  bool refused = false;
  bool operator==(const DecodedKey&) const = default;
};

inline constexpr DecodedKey kRefused{Key{}, true};

class KeyDecoder {
 public:
  // utf8: characters arrive as UTF-8 (else a byte that makes no UTF-8 character is one Latin-1
  // character).
  KeyDecoder(int64_t escapeDelayMs, bool utf8) : escapeDelayMs_(escapeDelayMs), utf8_(utf8) {}

  // Takes one byte read at nowMs; appends the keys it completes. It never cuts the open sequence
  // short, whatever the time.
  void Feed(uint8_t byte, int64_t nowMs, std::vector<DecodedKey>& out);
  // Until when the rest of an open sequence is waited for; -1 when none is open.
  int64_t Deadline() const;
  // Called when no byte is waiting at nowMs: takes an open sequence as it stands once nowMs has
  // reached its Deadline.
  void Expire(int64_t nowMs, std::vector<DecodedKey>& out);

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,
    kCsi,
    kSs3,
    kString,
    kStringEscape,
    kMouse,
    kUtf8
  };

  void Ground(uint8_t byte, std::vector<DecodedKey>& out);
  void AfterEscape(uint8_t byte, std::vector<DecodedKey>& out);
  void InCsi(uint8_t byte, std::vector<DecodedKey>& out);
  void InSs3(uint8_t byte, std::vector<DecodedKey>& out);
  void InString(uint8_t byte, std::vector<DecodedKey>& out);
  void InUtf8(uint8_t byte, std::vector<DecodedKey>& out);
  void StartUtf8(uint8_t byte, std::vector<DecodedKey>& out);
  void OneByteChar(uint8_t byte, std::vector<DecodedKey>& out);
  void NotUtf8(std::vector<DecodedKey>& out);
  void Emit(DecodedKey key, std::vector<DecodedKey>& out);
  void TakeOpen(std::vector<DecodedKey>& out);

  int64_t escapeDelayMs_;
  bool utf8_;
  State state_ = State::kGround;
  int64_t lastByteMs_ = 0;
  bool alt_ =
      false;  // an ESC of its own came first: Alt held (after ESC ESC, if a sequence follows)
  std::string params_;       // parameter and intermediate bytes of the open CSI or SS3
  char stringKind_ = 0;      // ']' or 'P' for an open OSC or DCS
  size_t stringLength_ = 0;  // bytes of the open OSC or DCS after its introducer
  int mouseLeft_ = 0;        // bytes of an X10 mouse report still to come
  char32_t codePoint_ = 0;   // the UTF-8 character being assembled
  int utf8Left_ = 0;         // continuation bytes still to come
  char32_t utf8Min_ = 0;     // the smallest code point its length may carry (overlong below)
  std::array<uint8_t, 4> utf8Bytes_{};  // its bytes so far, read one by one if they make none
  int utf8Count_ = 0;
};

// The escape delay: ESCDELAY of the environment when it holds a number, else ours.
int64_t EscapeDelayMs(const char* escdelayEnv);

}  // namespace parvelt

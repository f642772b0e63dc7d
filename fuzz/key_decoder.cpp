// The key decoder over any bytes a terminal could send: what one read gives, two reads split
// anywhere within the escape delay give too, and so do bytes read long after one another that
// were each found waiting (a loaded machine); nothing stays open once the delay has passed; no
// byte gives more than one key; and after any bytes and the delay, a plain key is read as itself
// (the keyboard never goes dead). The first byte picks the locale: odd for UTF-8.
#include "fuzz.h"
#include "terminal/keydecoder.h"

namespace parvelt::fuzz {

namespace {

constexpr int64_t kDelayMs = 100;

// The bytes before split are read at 0, the rest at kDelayMs - 1; with spacingMs, byte i is
// read at i * spacingMs instead, no look in between finding the input empty.
std::vector<DecodedKey> Decode(bool utf8, std::string_view bytes, size_t split,
                               int64_t spacingMs = 0) {
  KeyDecoder decoder(kDelayMs, utf8);
  std::vector<DecodedKey> keys;
  int64_t last = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    last = spacingMs > 0 ? static_cast<int64_t>(i) * spacingMs : i < split ? 0 : kDelayMs - 1;
    decoder.Feed(static_cast<uint8_t>(bytes[i]), last, keys);
  }
  decoder.Expire(last + 10 * kDelayMs, keys);
  Require(decoder.Deadline() == -1, "nothing open once the delay has passed");
  decoder.Feed('a', last + 20 * kDelayMs, keys);
  Require(decoder.Deadline() == -1 && !keys.empty() && keys.back() == DecodedKey{CharKey('a')},
          "a plain key after the delay is itself");
  keys.pop_back();
  return keys;
}

}  // namespace

int FuzzKeyDecoder(const uint8_t* data, size_t size) {
  if (size == 0 || size > 256) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<DecodedKey> whole = Decode(utf8, bytes, bytes.size());
  Require(whole.size() <= bytes.size(), "no byte gives more than one key");
  for (size_t split = 0; split < bytes.size(); ++split) {
    Require(Decode(utf8, bytes, split) == whole, "a split within the delay joins");
  }
  Require(Decode(utf8, bytes, 0, 10 * kDelayMs) == whole, "bytes read late but waiting join");
  return 0;
}

}  // namespace parvelt::fuzz

// The key decoder over any bytes a terminal could send: what one read gives, two reads split
// anywhere within the escape delay give too; nothing stays open once the delay has passed; no
// byte gives more than one key; and after any bytes and the delay, a plain key is read as itself
// (the keyboard never goes dead). The first byte picks the locale: odd for UTF-8.
#include "fuzz.h"
#include "terminal/keydecoder.h"

namespace parvelt::fuzz {

namespace {

constexpr int64_t kDelayMs = 100;

std::vector<DecodedKey> Decode(bool utf8, std::string_view bytes, size_t split) {
  KeyDecoder decoder(kDelayMs, utf8);
  std::vector<DecodedKey> keys;
  for (size_t i = 0; i < bytes.size(); ++i) {
    decoder.Feed(static_cast<uint8_t>(bytes[i]), i < split ? 0 : kDelayMs - 1, keys);
  }
  decoder.Expire(10 * kDelayMs, keys);
  Require(decoder.Deadline() == -1, "nothing open once the delay has passed");
  decoder.Feed('a', 20 * kDelayMs, keys);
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
  return 0;
}

}  // namespace parvelt::fuzz

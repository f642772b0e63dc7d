// The text reader classifies each 64 KiB block once, here: for every 64 bytes a bit a byte for
// the double quotes, the commas, the LFs and the CRs, and the bytes inside quotes by a prefix XOR
// of the quote bits, counting from the start of the block. The widest way the processor has is
// taken: AVX-512 or AVX2 with a carry-less multiply a word for the prefix XOR (AVX-512 applying
// the parity of the words before apart, so that the multiplications are no chain), SSE2, or the
// portable path. ClassifyWith lets the tests check every way the processor has against the
// portable one, and UsePortableClassifier keeps the whole data path on the portable ways.
#include "files/block_scan.h"

#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace parvelt {

namespace {

constexpr size_t kWord = 64;

std::atomic<bool> portableOnly{false};

}  // namespace

namespace {

// All ones when the word ended inside quotes: the next word begins there.
inline uint64_t Carry(uint64_t inside) {
  // Bit 63 is the state after the word's last byte. Negating 1 gives all ones and negating 0 gives
  // zero, so XOR with the result flips the whole next word or leaves it alone.
  return static_cast<uint64_t>(-static_cast<int64_t>(inside >> 63));
}

}  // namespace

void ClassifyPortable(const char* p, size_t words, const BlockBits& out) {
  uint64_t carry = 0;
  for (size_t w = 0; w < words; ++w, p += kWord) {
    uint64_t quote = 0, comma = 0, lf = 0, cr = 0;
    for (size_t i = 0; i < kWord; ++i) {
      // The comparison is widened before the shift: an int could not be shifted by up to 63.
      quote |= static_cast<uint64_t>(p[i] == '"') << i;
      comma |= static_cast<uint64_t>(p[i] == ',') << i;
      lf |= static_cast<uint64_t>(p[i] == '\n') << i;
      cr |= static_cast<uint64_t>(p[i] == '\r') << i;
    }
    out.quote[w] = quote;
    out.comma[w] = comma;
    out.lf[w] = lf;
    out.cr[w] = cr;
    // With quotes at bits 2 and 5 and no carry, bits 2, 3 and 4 are set; with a carry the same
    // word gives every bit but those three.
    out.inside[w] = PrefixXor(quote) ^ carry;
    carry = Carry(out.inside[w]);
  }
}

#if defined(__x86_64__)

namespace {

// SSE2 is part of every x86-64 processor.
void ClassifySse2(const char* p, size_t words, const BlockBits& out) {
  uint64_t carry = 0;
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const auto mask = [](__m128i bytes, __m128i of) {
    // The result is 64 bits wide so that the caller can shift it by up to 48.
    return static_cast<uint64_t>(
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, of))));
  };
  for (size_t w = 0; w < words; ++w, p += kWord) {
    uint64_t q = 0, c = 0, l = 0, r = 0;
    for (int i = 0; i < 4; ++i) {
      // The unaligned load lets p start at any address.
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const int shift = 16 * i;
      q |= mask(bytes, quote) << shift;
      c |= mask(bytes, comma) << shift;
      l |= mask(bytes, lf) << shift;
      r |= mask(bytes, cr) << shift;
    }
    out.quote[w] = q;
    out.comma[w] = c;
    out.lf[w] = l;
    out.cr[w] = r;
    out.inside[w] = PrefixXor(q) ^ carry;
    carry = Carry(out.inside[w]);
  }
}

__attribute__((target("avx2"))) inline uint64_t Mask64(__m256i low, __m256i high, __m256i of) {
  const auto lowBits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, of)));
  const auto highBits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, of)));
  // Both halves pass through uint32_t first: a match in byte 31 makes the int mask negative, and
  // sign extension would then set all 32 upper bits.
  return lowBits | static_cast<uint64_t>(highBits) << 32;
}

// The prefix XOR as one carry-less multiplication by all ones.
__attribute__((target("avx2,pclmul"))) void ClassifyAvx2(const char* p, size_t words,
                                                         const BlockBits& out) {
  const __m128i ones = _mm_set1_epi8(-1);
  uint64_t carry = 0;
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i comma = _mm256_set1_epi8(',');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  for (size_t w = 0; w < words; ++w, p += kWord) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    out.quote[w] = Mask64(low, high, quote);
    out.comma[w] = Mask64(low, high, comma);
    out.lf[w] = Mask64(low, high, lf);
    out.cr[w] = Mask64(low, high, cr);
    const __m128i quotes = _mm_cvtsi64_si128(static_cast<int64_t>(out.quote[w]));
    // Bit i of the product is the XOR of quote bits 0 to i, the same as PrefixXor; the upper 64
    // bits of the product are dropped.
    out.inside[w] =
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(quotes, ones, 0))) ^ carry;
    carry = Carry(out.inside[w]);
  }
}

// With AVX-512 each compare gives the word's bits at once. The carry-less multiplication of each
// word needs no carry from the word before: the parity of the quotes before it is kept apart and
// applied after, so the multiplications are not one chain.
__attribute__((target("avx512f,avx512bw,pclmul"))) void ClassifyAvx512(const char* p, size_t words,
                                                                       const BlockBits& out) {
  const __m128i ones = _mm_set1_epi8(-1);
  const __m512i quote = _mm512_set1_epi8('"');
  const __m512i comma = _mm512_set1_epi8(',');
  const __m512i lf = _mm512_set1_epi8('\n');
  const __m512i cr = _mm512_set1_epi8('\r');
  uint64_t parity = 0;  // all ones when an odd number of quotes stand before the word
  for (size_t w = 0; w < words; ++w, p += kWord) {
    const __m512i bytes = _mm512_loadu_si512(p);
    const uint64_t quotes = _mm512_cmpeq_epi8_mask(bytes, quote);
    out.quote[w] = quotes;
    out.comma[w] = _mm512_cmpeq_epi8_mask(bytes, comma);
    out.lf[w] = _mm512_cmpeq_epi8_mask(bytes, lf);
    out.cr[w] = _mm512_cmpeq_epi8_mask(bytes, cr);
    const auto inside = static_cast<uint64_t>(_mm_cvtsi128_si64(
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<int64_t>(quotes)), ones, 0)));
    out.inside[w] = inside ^ parity;
    // Takes inside before parity was applied, so its top bit tells only whether this word's own
    // quotes are odd in number. Words with 1, 2 and 1 quotes leave parity all ones, all ones, then
    // zero.
    parity ^= Carry(inside);
  }
}

}  // namespace

bool ClassifyWith(Classifier kind, const char* p, size_t words, const BlockBits& out) {
  // The processor is asked once, at the first call. pclmul is a feature of its own, so it is
  // tested beside the vector sets.
  static const bool avx512 = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("pclmul");
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
  switch (kind) {
    case Classifier::kPortable:
      ClassifyPortable(p, words, out);
      return true;
    case Classifier::kSse2:
      ClassifySse2(p, words, out);
      return true;
    case Classifier::kAvx2:
      if (avx2) ClassifyAvx2(p, words, out);
      return avx2;
    case Classifier::kAvx512:
      if (avx512) ClassifyAvx512(p, words, out);
      return avx512;
  }
  return false;
}

void ClassifyBlock(const char* p, size_t words, const BlockBits& out) {
  if (portableOnly.load(std::memory_order_relaxed)) return ClassifyPortable(p, words, out);
  // A refused kind has written nothing, so the next can be tried on the same maps. kSse2 is never
  // refused here, so the maps are filled before the loop ends.
  for (Classifier kind : {Classifier::kAvx512, Classifier::kAvx2, Classifier::kSse2}) {
    if (ClassifyWith(kind, p, words, out)) return;
  }
}

#else

bool ClassifyWith(Classifier kind, const char* p, size_t words, const BlockBits& out) {
  if (kind != Classifier::kPortable) return false;
  ClassifyPortable(p, words, out);
  return true;
}

void ClassifyBlock(const char* p, size_t words, const BlockBits& out) {
  ClassifyPortable(p, words, out);
}

#endif

// A call to ClassifyBlock already under way keeps the routine it chose; the flag is read once, at
// its start.
void UsePortableClassifier(bool portable) { portableOnly.store(portable); }

bool PortableOnly() { return portableOnly.load(std::memory_order_relaxed); }

}  // namespace parvelt

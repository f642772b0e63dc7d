// The classification of a block of text 64 bytes at a time, one bit a byte: where its double
// quotes, commas, LFs and CRs stand, and which bytes stand inside quotes. The reader takes whole
// lines of its files by these bits instead of byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace parvelt {

// words * 64 bytes from p are read (the caller's buffer holds them); bit i of out[w] is for byte
// 64 * w + i.
// inside: the bytes from an opening quote up to (not including) its closing one, counting the
// quotes from p on.
struct BlockBits {
  uint64_t* quote;
  uint64_t* comma;
  uint64_t* lf;
  uint64_t* cr;
  uint64_t* inside;
};

// Byte by byte, on any processor.
void ClassifyPortable(const char* p, size_t words, const BlockBits& out);
// With the widest compares the processor has (AVX-512, AVX2 or SSE2 on x86-64), else
// ClassifyPortable; the same bits.
void ClassifyBlock(const char* p, size_t words, const BlockBits& out);
// One way in particular, for the tests: false when the processor lacks it (nothing is written).
enum class Classifier { kPortable, kSse2, kAvx2, kAvx512 };
bool ClassifyWith(Classifier kind, const char* p, size_t words, const BlockBits& out);
// While set, ClassifyBlock is ClassifyPortable: the reader's tests run the portable path too.
void UsePortableClassifier(bool portable);
// Whether it is set: the other users of wide instructions on the data path follow it too.
bool PortableOnly();

// Bit i is set when an odd number of the bits 0 to i of x are: of a word of quote bits, the
// bytes from an opening quote up to (not including) its closing one.
inline uint64_t PrefixXor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

}  // namespace parvelt

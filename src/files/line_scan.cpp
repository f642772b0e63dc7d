// The lines of the common shape (quoted items, each followed by one comma but the last, which is
// followed by CR LF) checked a run at a time by the block's bit maps (files/block_scan.h), a word
// of 64 bytes at a time instead of byte by byte.
//
// The quote parity is taken afresh from the first quote of the run's first line, and each byte
// outside quotes is checked against the byte before it: after a closing quote, and only there, a
// comma or a CR; after the CR, and only there, an LF; after a comma or LF (or at the run's start),
// and only there, an opening quote; nothing else outside. That leaves only each line's number of
// items, its separators counted at its LF. ScanWord does this a word at a time with carries of one
// bit. With AVX-512 and its popcount, ScanEight does eight words at once (the carries by a lane
// shift, the separators of each line end by a prefix sum over the lanes) and hands any eight that
// hold something wrong, more than one line end or the run's last line back to ScanWord, which
// finds where the run ends. Without AVX-512 the word loop is built once more for the popcount
// instruction, which the baseline x86-64 lacks. PortableOnly (files/block_scan.h) keeps the tests
// on the portable path too.
//
// The reader (files/text_reader.cpp) makes SkipLines one run, and takes TakeLine's and
// TakeLineBytes' lines from a run of up to 32 checked at once, kept while it goes on from the end
// of one of its lines to the next; any other line is read item by item, so every rule and error of
// the reader stays where it is.
#include "files/line_scan.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "files/block_scan.h"

namespace parvelt {

namespace {

// A run of lines of the common shape, from the first quote of a line at pos: the lines one after
// the other, up to max of them, with the offset after each one's LF in ends (when recorded) and
// after the last one's in last. The quote parity of the block counts from its first byte, which
// may stand inside an item, and a line read by ReadItem may hold a quote that opens nothing (in a
// bare item): so the parity is taken afresh from the line's first quote, which opens its first
// item. Then, word by word, each byte outside quotes is checked against the one before it: after
// every closing quote, and only there, a comma or a CR; after that CR, and only there, an LF;
// after every comma and LF (and at pos), and only there, an opening quote; nothing else. So the
// lines are quoted items each followed by one comma or by CR LF, which leaves the number of items
// on each line (its separators) to count at its LF. The run stops before the first line that
// fails, at max lines, or where the block ends within a line.
struct Run {
  uint64_t flip;  // all ones when the block's parity is off by one at pos
  // Bit 0 of the next word: whether its first byte follows a closing quote, a CR, a separator
  // (and before the first word, bit pos % 64: the run begins as if after a separator).
  uint64_t afterClose;
  uint64_t afterCr;
  uint64_t afterSep;
  uint64_t seps;  // the open line's separators in the words before
  long taken;
  size_t last;
};

// The run from the first quote of a line at pos, nothing taken yet.
inline Run StartRun(const LineBits& bits, size_t pos) {
  return {RunFlip(bits, pos), 0, 0, uint64_t{1} << (pos % 64), 0, 0, pos};
}

// Word w of the run, low masking off the bytes before its start: false when the run ends there.
template <bool kRecord>
__attribute__((always_inline)) inline bool ScanWord(const LineBits& bits, size_t w, uint64_t low,
                                                    unsigned items, long max, size_t* ends,
                                                    Run& run) {
  const uint64_t inside = bits.inside[w] ^ run.flip;
  const uint64_t quote = bits.quote[w] & low;
  const uint64_t open = quote & inside;
  const uint64_t close = quote & ~inside;
  const uint64_t out = ~inside & ~quote & low;
  const uint64_t comma = bits.comma[w] & out;
  const uint64_t lf = bits.lf[w] & out;
  const uint64_t cr = bits.cr[w] & out;
  const uint64_t sep = comma | lf;
  const uint64_t bad = (out & ~(sep | cr)) | ((close << 1 | run.afterClose) ^ (comma | cr)) |
                       ((cr << 1 | run.afterCr) ^ lf) | ((sep << 1 | run.afterSep) ^ open);
  run.afterClose = close >> 63;
  run.afterCr = cr >> 63;
  run.afterSep = sep >> 63;
  uint64_t lineEnds = bad != 0 ? lf & ((bad & -bad) - 1) : lf;
  uint64_t rest = sep;
  const size_t base = w * 64;
  while (lineEnds != 0) {
    const uint64_t through = lineEnds ^ (lineEnds - 1);  // up to the line end, itself too
    if (run.seps + static_cast<uint64_t>(__builtin_popcountll(rest & through)) != items)
      return false;
    rest &= ~through;
    run.seps = 0;
    run.last = base + static_cast<size_t>(__builtin_ctzll(lineEnds)) + 1;
    if constexpr (kRecord) ends[run.taken] = run.last;
    if (++run.taken == max) return false;
    lineEnds &= lineEnds - 1;
  }
  run.seps += static_cast<uint64_t>(__builtin_popcountll(rest));
  return bad == 0 && run.seps <= items;
}

template <bool kRecord>
__attribute__((always_inline)) inline long ScanRun(const LineBits& bits, size_t pos, unsigned items,
                                                   long max, size_t* ends, size_t& end) {
  size_t w = pos / 64;
  const unsigned shift = pos % 64;
  Run run = StartRun(bits, pos);
  for (uint64_t low = ~uint64_t{0} << shift; w < bits.words; ++w, low = ~uint64_t{0}) {
    if (!ScanWord<kRecord>(bits, w, low, items, max, ends, run)) break;
  }
  end = run.last;
  return run.taken;
}

template <bool kRecord>
long ScanLinesPortable(const LineBits& bits, size_t pos, unsigned items, long max, size_t* ends,
                       size_t& end) {
  return ScanRun<kRecord>(bits, pos, items, max, ends, end);
}

#if defined(__x86_64__)

// The same with the processor's popcount instruction, which the baseline x86-64 lacks.
template <bool kRecord>
__attribute__((target("popcnt"))) long ScanLinesPopcnt(const LineBits& bits, size_t pos,
                                                       unsigned items, long max, size_t* ends,
                                                       size_t& end) {
  return ScanRun<kRecord>(bits, pos, items, max, ends, end);
}

// GCC 12's AVX-512 headers start some results from an undefined value, which it then takes for
// an uninitialised one (GCC bug 105593, fixed in 13).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define PARVELT_WIDE_SCAN "avx512f,avx512dq,avx512vpopcntdq,popcnt"
#define PARVELT_WIDE __attribute__((target(PARVELT_WIDE_SCAN), always_inline)) inline

// Each word shifted up a bit, the top bit of the word before it coming in (before the first, the
// run's carry).
PARVELT_WIDE __m512i After(__m512i x, uint64_t carry) {
  const __m512i before =
      _mm512_alignr_epi64(x, _mm512_set1_epi64(static_cast<int64_t>(carry << 63)), 7);
  return _mm512_or_si512(_mm512_slli_epi64(x, 1), _mm512_srli_epi64(before, 63));
}

// Lane i: the sum of lanes 0 to i.
PARVELT_WIDE __m512i Prefix(__m512i x) {
  const __m512i zero = _mm512_setzero_si512();
  x = _mm512_add_epi64(x, _mm512_alignr_epi64(x, zero, 7));
  x = _mm512_add_epi64(x, _mm512_alignr_epi64(x, zero, 6));
  return _mm512_add_epi64(x, _mm512_alignr_epi64(x, zero, 4));
}

PARVELT_WIDE uint64_t Lane7(__m512i x) {
  return static_cast<uint64_t>(_mm_extract_epi64(_mm512_extracti64x2_epi64(x, 3), 1));
}

// Eight words at once, w to w + 7, the rules of ScanWord in each word: true when none of them
// holds anything wrong, more than one line end or the run's max-th line, and every line ending in
// them has its items; the run then goes on after them. Else false, and nothing has changed: the
// words are for ScanWord, which finds where the run ends.
template <bool kRecord>
PARVELT_WIDE bool ScanEight(const LineBits& bits, size_t w, unsigned items, long max, size_t* ends,
                            Run& run) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i inside = _mm512_xor_si512(_mm512_loadu_si512(bits.inside + w),
                                          _mm512_set1_epi64(static_cast<int64_t>(run.flip)));
  const __m512i quote = _mm512_loadu_si512(bits.quote + w);
  const __m512i open = _mm512_and_si512(quote, inside);
  const __m512i close = _mm512_andnot_si512(inside, quote);
  const __m512i out = _mm512_andnot_si512(_mm512_or_si512(inside, quote), _mm512_set1_epi64(-1));
  const __m512i comma = _mm512_and_si512(_mm512_loadu_si512(bits.comma + w), out);
  const __m512i lf = _mm512_and_si512(_mm512_loadu_si512(bits.lf + w), out);
  const __m512i cr = _mm512_and_si512(_mm512_loadu_si512(bits.cr + w), out);
  const __m512i sep = _mm512_or_si512(comma, lf);
  const __m512i commaOrCr = _mm512_or_si512(comma, cr);
  __m512i bad = _mm512_andnot_si512(_mm512_or_si512(sep, cr), out);
  bad = _mm512_or_si512(bad, _mm512_xor_si512(After(close, run.afterClose), commaOrCr));
  bad = _mm512_or_si512(bad, _mm512_xor_si512(After(cr, run.afterCr), lf));
  bad = _mm512_or_si512(bad, _mm512_xor_si512(After(sep, run.afterSep), open));
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i manyEnds = _mm512_and_si512(lf, _mm512_sub_epi64(lf, one));
  if (_mm512_test_epi64_mask(_mm512_or_si512(bad, manyEnds), _mm512_or_si512(bad, manyEnds)) != 0)
    return false;
  const __mmask8 ended = _mm512_test_epi64_mask(lf, lf);
  const long lines = __builtin_popcount(ended);
  if (run.taken + lines >= max) return false;
  // A line end's separators since its line began: those of the words before it in the eight and
  // the run's before them, less the lines' ended before it, and its word's up to it.
  const __m512i upTo = _mm512_sub_epi64(_mm512_add_epi64(lf, lf), one);  // all without an end
  const __m512i all = _mm512_popcnt_epi64(sep);
  const __m512i below = _mm512_popcnt_epi64(_mm512_and_si512(sep, upTo));
  const __m512i through = Prefix(all);
  const __m512i count = _mm512_add_epi64(_mm512_add_epi64(_mm512_sub_epi64(through, all), below),
                                         _mm512_set1_epi64(static_cast<int64_t>(run.seps)));
  const __m512i nth = Prefix(_mm512_maskz_mov_epi64(ended, one));  // the line end's number
  const __m512i wanted = _mm512_mullo_epi64(nth, _mm512_set1_epi64(items));
  if (_mm512_mask_cmpneq_epi64_mask(ended, count, wanted) != 0) return false;
  run.afterClose = Lane7(close) >> 63;
  run.afterCr = Lane7(cr) >> 63;
  run.afterSep = Lane7(sep) >> 63;
  const uint64_t total = Lane7(through);
  if (lines > 0) {
    // After each line end: its offset in the block and one.
    const __m512i word =
        _mm512_add_epi64(_mm512_set1_epi64(static_cast<int64_t>(w * 64 + 1)),
                         _mm512_slli_epi64(_mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0), 6));
    const __m512i first = _mm512_and_si512(lf, _mm512_sub_epi64(zero, lf));
    const __m512i at = _mm512_add_epi64(word, _mm512_popcnt_epi64(_mm512_sub_epi64(first, one)));
    const __m512i packed = _mm512_maskz_compress_epi64(ended, at);
    if constexpr (kRecord) _mm512_storeu_si512(ends + run.taken, packed);
    run.last = static_cast<size_t>(_mm_cvtsi128_si64(
        _mm512_castsi512_si128(_mm512_permutexvar_epi64(_mm512_set1_epi64(lines - 1), packed))));
    run.seps = run.seps + total - static_cast<uint64_t>(lines) * items;
  } else {
    run.seps += total;
  }
  run.taken += lines;
  return true;
}

template <bool kRecord>
__attribute__((target(PARVELT_WIDE_SCAN))) long ScanLinesWide(const LineBits& bits, size_t pos,
                                                              unsigned items, long max,
                                                              size_t* ends, size_t& end) {
  size_t w = pos / 64;
  const unsigned shift = pos % 64;
  Run run = StartRun(bits, pos);
  bool going = ScanWord<kRecord>(bits, w++, ~uint64_t{0} << shift, items, max, ends, run);
  while (going && w < bits.words) {
    if (w + 8 <= bits.words && ScanEight<kRecord>(bits, w, items, max, ends, run)) {
      w += 8;
      going = run.seps <= items;
      continue;
    }
    for (const size_t stop = std::min(w + 8, bits.words); going && w < stop; ++w)
      going = ScanWord<kRecord>(bits, w, ~uint64_t{0}, items, max, ends, run);
  }
  end = run.last;
  return run.taken;
}

#undef PARVELT_WIDE
#undef PARVELT_WIDE_SCAN
#pragma GCC diagnostic pop

#endif

}  // namespace

// ends is null, or has room for max offsets and 8 more: ScanEight writes eight at a time.
long RunOfLines(const LineBits& bits, size_t pos, unsigned items, long max, size_t* ends,
                size_t& end) {
  if (pos / 64 >= bits.words) {
    end = pos;
    return 0;
  }
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512dq") &&
                           __builtin_cpu_supports("avx512vpopcntdq");
  static const bool popcnt = __builtin_cpu_supports("popcnt");
  if (wide && !PortableOnly()) {
    return ends != nullptr ? ScanLinesWide<true>(bits, pos, items, max, ends, end)
                           : ScanLinesWide<false>(bits, pos, items, max, ends, end);
  }
  if (popcnt) {
    return ends != nullptr ? ScanLinesPopcnt<true>(bits, pos, items, max, ends, end)
                           : ScanLinesPopcnt<false>(bits, pos, items, max, ends, end);
  }
#endif
  return ends != nullptr ? ScanLinesPortable<true>(bits, pos, items, max, ends, end)
                         : ScanLinesPortable<false>(bits, pos, items, max, ends, end);
}

}  // namespace parvelt

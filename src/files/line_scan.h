// The check of a run of lines of the common shape of the program's own files by the bit maps of
// the block that holds them (files/block_scan.h): which lines from a given one on are whole, each
// of quoted items separated by single commas and ended by CR LF, and where each ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace parvelt {

// The bit maps of a block, words long each: bit i of word w is for byte 64 * w + i. The bits of
// the bytes past the data are clear (but those of inside).
struct LineBits {
  const uint64_t* quote;
  const uint64_t* comma;
  const uint64_t* lf;
  const uint64_t* cr;
  const uint64_t* inside;
  size_t words;
};

// The block's quote parity counts from its first byte, which may stand inside an item: all ones
// when it is off by one at pos, the first quote of a line, so that inside ^ flip is the inside of
// that line's quotes.
inline uint64_t RunFlip(const LineBits& bits, size_t pos) {
  const uint64_t opens = bits.inside[pos / 64] >> (pos % 64) & 1;
  return opens != 0 ? 0 : ~uint64_t{0};
}

// The lines of the common shape of `items` items that follow one another from the first quote of
// a line at pos, up to max of them: how many; the offset after each one's LF goes to ends[i] when
// ends is given (it has room for max offsets and 8 more, which may be written), and the offset
// after the last one's to end (pos when there is none). The run stops before the first line of
// any other shape, at max lines, or where the block ends within a line.
long RunOfLines(const LineBits& bits, size_t pos, unsigned items, long max, size_t* ends,
                size_t& end);

}  // namespace parvelt

// The impulse-response file of the FIR stage: little-endian words and IEEE doubles.
//
//   offset             size   field
//   0                  4      not interpreted
//   4                  4      bits 0-15 version (<= 2), bits 16-31 extra header bytes X
//   8                  X      skipped
//   8+X                4      count word (<= 2)
//   12+X               12     gap
//   24+X               4      N1 (<= 2048)
//   28+X               8 N1   response 1 (L)      then a 12-byte gap
//   40+X+8 N1          8 N1   response 2 (R)      then a 12-byte gap
//   52+X+16 N1         4      N2 (<= 2048)
//   56+X+16 N1         8 N2   response 3          then a 12-byte gap
//   68+X+16 N1+8 N2    8 N2   response 4
//
// The responses are sampled at 44100 Hz; only the first two are used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

inline constexpr std::int32_t kMaxResponseTaps = 2048;

struct ImpulseResponseSet {
  double response[4][kMaxResponseTaps];
  std::int32_t length1;  // taps of responses 1 and 2
  std::int32_t length2;  // taps of responses 3 and 4
};

// Reads the file named by `path` (`count` UTF-16 units, no terminator) into `io`. A response
// read that ends early keeps the rest of its array as `io` had it. Returns true only when every
// field was valid; `io` is then the new set. On failure `io` may hold partial data, so callers
// pass a temporary copy.
bool ReadImpulseResponseFile(const char16_t* path, std::size_t count, ImpulseResponseSet* io);

}  // namespace qx

// Radix-2 combining stages: join R = n/m transformed sub-sequences of m complex values, stored
// one after another, into the transform of n values by log2 R radix-2 decimation-in-time stages,
// in place. No driver calls them; they are the library's radix-2 combining operation.
//
//   data    n interleaved complex floats; sub-sequence p (values p*m .. p*m + m - 1) holds the
//           m-point transform of x(rev_r(p) + R*l), l = 0 .. m - 1 (r = log2 R), in natural order
//   twiddles  W_n^i = e^(-2 pi i i/n) for i = 0 .. n/4 - 1, as (cos, -sin) pairs of floats
//   flag    not read
//   blockFloats  floats of positions per column block (a multiple of 4 dividing m)
//
// n and m are powers of two; n/m < 2 leaves data unchanged. The forward members compute the
// forward DFT, the inverse members the unscaled inverse DFT from the same table (conjugated in
// use). Nothing is checked or reported.
//
// One body serves VariantSse2, VariantSsse3 and VariantSse41 (the plain names). The V3 and V5
// members give the same bits; the V6 members fuse one product of each component of the
// twiddle product (last-bit differences).
#pragma once

#include <cstdint>

namespace qx {

void Radix2CombineStages(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                         std::int32_t flag, std::int32_t blockFloats);
void Radix2CombineStagesV3(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                           std::int32_t flag, std::int32_t blockFloats);
void Radix2CombineStagesV5(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                           std::int32_t flag, std::int32_t blockFloats);
void Radix2CombineStagesV6(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                           std::int32_t flag, std::int32_t blockFloats);

void Radix2CombineStagesInverse(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                                std::int32_t flag, std::int32_t blockFloats);
void Radix2CombineStagesInverseV3(float* data, std::int32_t n, std::int32_t m,
                                  const float* twiddles, std::int32_t flag,
                                  std::int32_t blockFloats);
void Radix2CombineStagesInverseV5(float* data, std::int32_t n, std::int32_t m,
                                  const float* twiddles, std::int32_t flag,
                                  std::int32_t blockFloats);
void Radix2CombineStagesInverseV6(float* data, std::int32_t n, std::int32_t m,
                                  const float* twiddles, std::int32_t flag,
                                  std::int32_t blockFloats);

}  // namespace qx

// Radix-2 combining stages of VariantSse2 (the body VariantSsse3 and VariantSse41 share).
#include "transform/large/radix2_combine.h"

#include "transform/large/radix2_combine_body.h"
#include "transform/variant.h"

namespace qx {

// With n = 16 and m = 4, Run makes two stages: half-span 4 over two groups, then half-span 8 over
// one.
void Radix2CombineStages(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                         std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantSse2, false>::Run(data, n, m, twiddles, blockFloats);
}
void Radix2CombineStagesInverse(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                                std::int32_t, std::int32_t blockFloats) {
  // The forward table serves here too, because the true argument flips the sign of wi in both
  // halves.
  Radix2Combine<VariantSse2, true>::Run(data, n, m, twiddles, blockFloats);
}

}  // namespace qx

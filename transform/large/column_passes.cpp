// Column passes of VariantSse2.
#include "transform/large/column_passes.h"

#include "transform/large/column_passes_body.h"

namespace qx {
namespace {
using Sse2Traits = LargeTraits<VariantSse2>;
}  // namespace

void ColumnPassRadix4Forward(float* in, float*, int span, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, false>::PassRadix4(in, span, groups, twiddles);
}
void ColumnPassRadix8Forward(float* in, float*, int span, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, false>::PassRadix8(in, span, groups, twiddles);
}
void ColumnPassRadix4Inverse(float* in, float*, int span, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, true>::PassRadix4(in, span, groups, twiddles);
}
void ColumnPassRadix8Inverse(float* in, float*, int span, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, true>::PassRadix8(in, span, groups, twiddles);
}

}  // namespace qx

// Column passes of VariantSse2.
#include "transform/large/column_passes.h"

#include "transform/large/column_passes_body.h"

namespace qx {
namespace {
using Sse2Traits = LargeTraits<VariantSse2>;
}  // namespace

// The unnamed second pointer is ignored. With groups = 1 the body switches to the last-stage
// kernel, which treats span as two rows of span/2 and reads 16 floats per four positions over the
// first half only, instead of 24 over the whole span.
void ColumnPassRadix4Forward(float* in, float*, int span, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, false>::PassRadix4(in, span, groups, twiddles);
}
// Unlike radix 4, a single group takes the same path and the same 56-float records.
void ColumnPassRadix8Forward(float* in, float*, int span, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, false>::PassRadix8(in, span, groups, twiddles);
}
void ColumnPassRadix4Inverse(float* in, float*, int span, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, true>::PassRadix4(in, span, groups, twiddles);
}
void ColumnPassRadix8Inverse(float* in, float*, int span, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, true>::PassRadix8(in, span, groups, twiddles);
}

// Strides count complex values, so group 1, leg 2 is row 6, read at src + 12 * stride floats.
// Loads from src may be unaligned; stores to block may not.
void ColumnPassFirstRadix4Forward(const float* src, std::ptrdiff_t stride, float* block,
                                  int cols, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, false>::FirstRadix4(src, stride, block, cols, groups, twiddles);
}
void ColumnPassFirstRadix8Forward(const float* src, std::ptrdiff_t stride, float* block,
                                  int cols, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, false>::FirstRadix8(src, stride, block, cols, groups, twiddles);
}
// With rows = 16 each leg has four rows: the first two use the twiddle records directly, the other
// two reread them and derive their factors, so rows must be a multiple of 8.
void ColumnPassLastRadix4Forward(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                 int cols, int mode, const float* twiddles) {
  ColumnPass<Sse2Traits, false>::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
}
void ColumnPassFirstRadix4Inverse(const float* src, std::ptrdiff_t stride, float* block,
                                  int cols, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, true>::FirstRadix4(src, stride, block, cols, groups, twiddles);
}
void ColumnPassFirstRadix8Inverse(const float* src, std::ptrdiff_t stride, float* block,
                                  int cols, int groups, const float* twiddles) {
  ColumnPass<Sse2Traits, true>::FirstRadix8(src, stride, block, cols, groups, twiddles);
}
// The second half derives its factors as in the forward pass; conjugation happens later, inside
// the multiply.
void ColumnPassLastRadix4Inverse(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                 int cols, int mode, const float* twiddles) {
  ColumnPass<Sse2Traits, true>::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
}

}  // namespace qx

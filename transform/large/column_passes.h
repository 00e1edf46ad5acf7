// Column passes of the large-size transforms (VariantSse2 members): one radix-8 or radix-4
// decimation-in-time stage, in place, on a gathered block of columns in QuadSplitLayout.
//
// in: groups x R legs x span positions; leg q of position p in group g is complex value
// g*R*span + q*span + p. Legs hold the sub-results in bit-reversed order (radix 4: x0 x2 x1
// x3; radix 8: x0 x4 x2 x6 x1 x5 x3 x7); the R-point results leave in natural order.
// twiddles: the stage's slice of the ColumnTwiddleTable (per four positions, each stored power
// as 4 cos then 4 -sin), the same slice for every group. Consumed: radix 8 14*span floats,
// radix 4 6*span floats, the last radix 4 (groups = 1) 2*span floats.
// out is neither read nor written. in and twiddles 16-byte aligned; span a multiple of 4 (of
// 8 when groups = 1). groups < 1 or span < 1 touches nothing. The inverse passes read the same
// forward table and apply conjugate factors and rotations; nothing is scaled.
#pragma once

#include <cstddef>

namespace qx {

void ColumnPassRadix4Forward(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8Forward(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix4Inverse(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8Inverse(float* in, float* out, int span, int groups, const float* twiddles);

// The same stages with the gather folded into the first and the scatter into the last: the
// first reads block row r from the array at src + r * stride complex values (t = cols) and
// writes the block; the last (radix 4, one group, rows/4 block rows per leg) reads the block
// and writes row r to dst + r * stride, interleaved (mode 1) or in QuadSplitLayout (mode 0).
// Results are those of GatherRows, the pass and ScatterRows, bit for bit.
void ColumnPassFirstRadix4Forward(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                  int groups, const float* twiddles);
void ColumnPassFirstRadix8Forward(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                  int groups, const float* twiddles);
void ColumnPassLastRadix4Forward(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                 int cols, int mode, const float* twiddles);
void ColumnPassFirstRadix4Inverse(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                  int groups, const float* twiddles);
void ColumnPassFirstRadix8Inverse(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                  int groups, const float* twiddles);
void ColumnPassLastRadix4Inverse(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                 int cols, int mode, const float* twiddles);

// The members of VariantSsse3 (V2), VariantSse2InOrder (V3) and VariantSse41 (V4): the same
// contracts, bit for bit the VariantSse2 results.
void ColumnPassRadix4ForwardV2(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8ForwardV2(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassFirstRadix4ForwardV2(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassFirstRadix8ForwardV2(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassLastRadix4ForwardV2(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles);
void ColumnPassRadix4InverseV2(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8InverseV2(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassFirstRadix4InverseV2(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassFirstRadix8InverseV2(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassLastRadix4InverseV2(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles);
void ColumnPassRadix4ForwardV3(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8ForwardV3(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassFirstRadix4ForwardV3(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassFirstRadix8ForwardV3(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassLastRadix4ForwardV3(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles);
void ColumnPassRadix4InverseV3(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8InverseV3(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassFirstRadix4InverseV3(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassFirstRadix8InverseV3(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassLastRadix4InverseV3(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles);
void ColumnPassRadix4ForwardV4(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8ForwardV4(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassFirstRadix4ForwardV4(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassFirstRadix8ForwardV4(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassLastRadix4ForwardV4(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles);
void ColumnPassRadix4InverseV4(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8InverseV4(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassFirstRadix4InverseV4(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassFirstRadix8InverseV4(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles);
void ColumnPassLastRadix4InverseV4(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles);

}  // namespace qx

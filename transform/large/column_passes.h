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

// The 256-bit members (VariantAvx V5, VariantAvxFma V6): the same passes on OctSplitLayout
// blocks, eight positions per step, twiddle records of eight cos then eight -sin per power;
// span a multiple of 8 (16 for the last radix 4), any alignment. The V6 members fuse: in each
// twiddle product the product with cos is rounded and the one with -sin fused into the
// difference or sum; in the radix-8 butterfly the +-h products of U and V are fused into
// P +- U and Q +- V. Mode 1 of the folded last stage writes interleaved values, any other mode
// OctSplitLayout.
void ColumnPassRadix4ForwardV5(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8ForwardV5(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix4InverseV5(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8InverseV5(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassFirstRadix4ForwardV5(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles);
void ColumnPassFirstRadix8ForwardV5(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles);
void ColumnPassLastRadix4ForwardV5(const float* block, float* dst, std::ptrdiff_t stride,
                                   int rows, int cols, int mode, const float* twiddles);
void ColumnPassFirstRadix4InverseV5(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles);
void ColumnPassFirstRadix8InverseV5(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles);
void ColumnPassLastRadix4InverseV5(const float* block, float* dst, std::ptrdiff_t stride,
                                   int rows, int cols, int mode, const float* twiddles);

void ColumnPassRadix4ForwardV6(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8ForwardV6(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix4InverseV6(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassRadix8InverseV6(float* in, float* out, int span, int groups, const float* twiddles);
void ColumnPassFirstRadix4ForwardV6(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles);
void ColumnPassFirstRadix8ForwardV6(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles);
void ColumnPassLastRadix4ForwardV6(const float* block, float* dst, std::ptrdiff_t stride,
                                   int rows, int cols, int mode, const float* twiddles);
void ColumnPassFirstRadix4InverseV6(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles);
void ColumnPassFirstRadix8InverseV6(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles);
void ColumnPassLastRadix4InverseV6(const float* block, float* dst, std::ptrdiff_t stride,
                                   int rows, int cols, int mode, const float* twiddles);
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

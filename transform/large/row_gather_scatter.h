// Row gather and scatter of the large-size transforms (VariantSse2 members): a block of `rows`
// rows of `cols` complex values, row r starting r*stride complex values after src (dst),
// to and from a contiguous 16-byte aligned work buffer (row after row).
//
// cols a multiple of 8, stride even (every row has the first row's alignment); the strided
// side may have any 4-byte alignment. ScatterRows with mode 1 converts each QuadSplitLayout
// group of four values to interleaved (re, im) pairs; any other mode copies. rows < 1 or
// cols < 1 does nothing. Nothing outside the rows x cols values is written.
#pragma once

namespace qx {

void GatherRows(const float* src, float* dst, int stride, int rows, int cols);
void ScatterRows(float* dst, const float* src, int stride, int rows, int cols, int mode);

// The 256-bit pair, serving VariantAvx and VariantAvxFma: any alignment on both sides, cols a
// multiple of 16 for the gather (16 values per step) and of 8 for the scatter, which converts
// each OctSplitLayout group of eight values to interleaved pairs unless mode is 0.
void GatherRowsV5(const float* src, float* dst, int stride, int rows, int cols);
void ScatterRowsV5(float* dst, const float* src, int stride, int rows, int cols, int mode);

// The same between QuadSplitLayout work and two arrays of real and imaginary parts, row r
// starting r*stride elements after re (im); no caller in the library.
void GatherRowsSplit(const float* re, const float* im, float* dst, int stride, int rows, int cols);
void ScatterRowsSplit(float* re, float* im, const float* src, int stride, int rows, int cols);

// The same copies of VariantSsse3 (V2), VariantSse2InOrder (V3) and VariantSse41 (V4).
void GatherRowsV2(const float* src, float* dst, int stride, int rows, int cols);
void ScatterRowsV2(float* dst, const float* src, int stride, int rows, int cols, int mode);
void GatherRowsV3(const float* src, float* dst, int stride, int rows, int cols);
void ScatterRowsV3(float* dst, const float* src, int stride, int rows, int cols, int mode);
void GatherRowsV4(const float* src, float* dst, int stride, int rows, int cols);
void ScatterRowsV4(float* dst, const float* src, int stride, int rows, int cols, int mode);

}  // namespace qx

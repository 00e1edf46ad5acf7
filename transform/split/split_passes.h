// Real split passes: between the spectrum Z of the half-length complex signal
// z[m] = x[2m] + i x[2m+1] (h = n/2 points) and the real spectrum X of the n reals.
//
//   RealForwardPostPass   after the forward complex FFT: Z[1..h-1] -> X[1..h-1], in place
//   RealInversePrePass    before the inverse complex FFT: X[1..h-1] -> Z[1..h-1] (twice the
//                         usual half-length input, so the unscaled inverse yields n x)
//
// Data: h interleaved (re, im) pairs; bin 0 is neither read nor written (the drivers fold DC
// and Nyquist into it), so with Z[0] = (DC, Nyquist) the data is a KernelSpectrum.
//
// Each bin k is computed with its partner h - k. A group is four pairs, front bins
// k0 = 4g+1 ... k0+3 and back bins h-k0-3 ... h-k0, in the lane order
//
//   lane:    0          1        2          3
//   front:   k0+1       k0       k0+3       k0+2
//   back:    h-k0-1     h-k0     h-k0-3     h-k0-2
//
// which is also the order of the coefficients in the SplitTwiddleTable
// (transform/tables/split_twiddles.h). The middle bin h/2 is lane 2 of the last group, paired with
// itself. One sweep: the front ascends from Z[1], the back descends from Z[h-4].
//
// h is a power of two of at least 16; nothing is checked. The direction argument is not read.
#pragma once

namespace qx {

void RealForwardPostPass(float* data, int h, int direction, const float* table);
// RealForwardPostPass fused with the move from KernelSpectrum to PackedSpectrum: X[k] for
// k = 1 .. h-1 is written to floats 2k - 1 and 2k (bit for bit the post-pass's values); float 1
// (Nyquist) is overwritten and floats 0 and 2h - 1 are not written.
void RealForwardPostPassToPacked(float* data, int h, const float* table);
// Reads src, writes dst (floats 2 ... 2h-1); src is left unchanged when it differs from dst.
void RealInversePrePass(const float* src, float* dst, int h, int direction, const float* table);

// The move from PackedSpectrum fused with RealInversePrePass: X[k] for k = 1 .. h-1 is read at
// floats 2k - 1 and 2k of src, Z[1 .. h-1] written at floats 2 ... 2h - 1 of dst (bit for bit
// the pre-pass's values); floats 0 and 1 of dst are not written. src may equal dst.
void RealInversePrePassFromPacked(const float* src, float* dst, int h, const float* table);

// The 256-bit variants' passes: paired table layout, two groups per step (front 1, back 1,
// front 2, back 2). The VariantAvxFma forward pass fuses (last-bit differences); its inverse
// pass computes what the VariantAvx one does.
void RealForwardPostPassV5(float* data, int h, int direction, const float* table);
void RealForwardPostPassV6(float* data, int h, int direction, const float* table);
void RealInversePrePassV5(const float* src, float* dst, int h, int direction, const float* table);
void RealInversePrePassV6(const float* src, float* dst, int h, int direction, const float* table);
// The members of the other 128-bit variants: the same values with the same roundings, read from
// their own tables (paired layout for VariantSsse3 and VariantSse41, whose passes work in
// interleaved complex arithmetic; two-level from order 18 for VariantSse2InOrder, 21 for
// VariantSse41).
void RealForwardPostPassV2(float* data, int h, int direction, const float* table);
void RealForwardPostPassToPackedV2(float* data, int h, const float* table);
void RealInversePrePassV2(const float* src, float* dst, int h, int direction, const float* table);
void RealInversePrePassFromPackedV2(const float* src, float* dst, int h, const float* table);
void RealForwardPostPassV3(float* data, int h, int direction, const float* table);
void RealForwardPostPassToPackedV3(float* data, int h, const float* table);
void RealInversePrePassV3(const float* src, float* dst, int h, int direction, const float* table);
void RealInversePrePassFromPackedV3(const float* src, float* dst, int h, const float* table);
void RealForwardPostPassV4(float* data, int h, int direction, const float* table);
void RealForwardPostPassToPackedV4(float* data, int h, const float* table);
void RealInversePrePassV4(const float* src, float* dst, int h, int direction, const float* table);
void RealInversePrePassFromPackedV4(const float* src, float* dst, int h, const float* table);

}  // namespace qx

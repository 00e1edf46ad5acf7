// Scaling of a float array by a spec's factor, and the bin-by-bin product of two packed spectra.
#pragma once

#include "transform/status.h"

namespace qx {

// p[i] = s * p[i] for i < len. p null: StatusNullPointer; len <= 0: StatusBadSize. s == 1
// touches nothing; s == 0 (either sign) clears the array to +0 (with ZeroFloats' status);
// anything else, NaN included, multiplies. VariantSse2 member.
TransformStatus ApplyScale(float s, float* p, int len);
// The same for the other 128-bit variants, over their own clear and scale members.
TransformStatus ApplyScaleV2(float s, float* p, int len);  // VariantSsse3
TransformStatus ApplyScaleV3(float s, float* p, int len);  // VariantSse2InOrder
TransformStatus ApplyScaleV4(float s, float* p, int len);  // VariantSse41

// srcdst = src x srcdst bin by bin, both PackedSpectrum of len floats: DC and (for even len)
// Nyquist real, the pairs in between complex (no conjugation), so the product is the spectrum
// of the circular convolution. Null: StatusNullPointer; len <= 0: StatusBadSize. Slots 0, 1.
TransformStatus MultiplyPackedSpectrumImpl(const float* src, float* srcdst, int len);
// Slots 2 and 3: the same roundings, two interleaved pairs per vector. SSE2 only, as the
// in-order processors of slot 3 may lack more.
TransformStatus MultiplyPackedSpectrumImplV2(const float* src, float* srcdst, int len);

// The 256-bit variants' members. ApplyScaleV5 and ApplyScaleV6 multiply inline (one rounded
// product per element, as ApplyScale) and clear through ZeroFloatsV5 / ZeroFloatsV6.
TransformStatus ApplyScaleV5(float s, float* p, int len);
TransformStatus ApplyScaleV6(float s, float* p, int len);
// Slot 5: the roundings of MultiplyPackedSpectrumImpl. Slot 6 fuses: re = a*c - round(b*d),
// im = a*d + round(b*c), each with one rounding, so it may differ in the last bit.
TransformStatus MultiplyPackedSpectrumImplV5(const float* src, float* srcdst, int len);
TransformStatus MultiplyPackedSpectrumImplV6(const float* src, float* srcdst, int len);

}  // namespace qx

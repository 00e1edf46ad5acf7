// Forward and inverse real transform drivers (VariantSse2 members) and the in-place wrappers
// behind the dispatch tables.
//
// Half-length method: from order 5 the n reals are read as h = n/2 complex values
// z[m] = x[2m] + i x[2m+1]; a complex FFT of h points runs on them and a split pass converts
// between its spectrum and the real one. Inside, spectra are KernelSpectrum
// [DC, Nyquist, Re 1, Im 1, ...]; at the interface PackedSpectrum [DC, Re 1, Im 1, ..., Nyquist].
//
// Checks, in order: spec null StatusNullPointer, tag StatusBadSpec, src or dst null
// StatusNullPointer; a work buffer that cannot be allocated StatusNoMemory with dst untouched.
#pragma once

#include "transform/front_end/real_spec.h"

namespace qx {

TransformStatus RealForwardDriver(const float* src, float* dst, const RealSpec* spec, void* work);
// Reached only through InverseRealInPlaceImpl (src == dst), but correct for src != dst too.
TransformStatus RealInverseDriver(const float* src, float* dst, const RealSpec* spec, void* work);

TransformStatus ForwardRealInPlaceImpl(float* srcdst, const RealSpec* spec, void* work);
TransformStatus InverseRealInPlaceImpl(float* srcdst, const RealSpec* spec, void* work);

// The 256-bit variants' drivers (slots 5 and 6), with their own order bands and kernel groups.
TransformStatus RealForwardDriverV5(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus RealInverseDriverV5(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus ForwardRealInPlaceImplV5(float* srcdst, const RealSpec* spec, void* work);
TransformStatus InverseRealInPlaceImplV5(float* srcdst, const RealSpec* spec, void* work);
TransformStatus RealForwardDriverV6(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus RealInverseDriverV6(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus ForwardRealInPlaceImplV6(float* srcdst, const RealSpec* spec, void* work);
TransformStatus InverseRealInPlaceImplV6(float* srcdst, const RealSpec* spec, void* work);
// The drivers and in-place wrappers of the other 128-bit variants (suffix V2 VariantSsse3, V3
// VariantSse2InOrder, V4 VariantSse41): the same checks and steps over their own order bands.
TransformStatus RealForwardDriverV2(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus RealInverseDriverV2(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus ForwardRealInPlaceImplV2(float* srcdst, const RealSpec* spec, void* work);
TransformStatus InverseRealInPlaceImplV2(float* srcdst, const RealSpec* spec, void* work);
TransformStatus RealForwardDriverV3(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus RealInverseDriverV3(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus ForwardRealInPlaceImplV3(float* srcdst, const RealSpec* spec, void* work);
TransformStatus InverseRealInPlaceImplV3(float* srcdst, const RealSpec* spec, void* work);
TransformStatus RealForwardDriverV4(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus RealInverseDriverV4(const float* src, float* dst, const RealSpec* spec, void* work);
TransformStatus ForwardRealInPlaceImplV4(float* srcdst, const RealSpec* spec, void* work);
TransformStatus InverseRealInPlaceImplV4(float* srcdst, const RealSpec* spec, void* work);

}  // namespace qx

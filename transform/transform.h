// The transform library's eight operations: real FFTs of 2^0 to 2^29 points with packed
// spectra, the packed-spectrum multiply, specs, and 64-byte aligned float buffers.
//
// Each entry point reads gVariantIndex and hands the call, unchanged, to that slot of its
// dispatch table (transform/front_end/dispatch.h). Spectra at this interface are PackedSpectrum:
//
//   float:  0    1      2      3      4     ...  n-3          n-2          n-1
//   value:  DC   Re X1  Im X1  Re X2  Im X2 ...  Re X(n/2-1)  Im X(n/2-1)  Nyquist
//
// (n = 1: [X0]; n = 2: [DC, Nyquist].) Forward is X[k] = sum x[m] e^(-2 pi i km/n), inverse
// x[m] = sum X[k] e^(+2 pi i km/n); neither divides by n unless the RealSpec's flag asks for it.
//
// work: null (the transform then allocates and frees spec->workBytes per call when it needs
// any), or a buffer of at least the workBytes that QueryRealSpecSize reports; it is used from
// its first 64-byte boundary.
#pragma once

#include "transform/front_end/real_spec.h"
#include "transform/status.h"

namespace qx {

void FreeAligned(void* p);                                                    // T0
TransformStatus ReleaseRealSpec(RealSpec* spec);                              // T1
TransformStatus InverseRealInPlace(float* srcdst, const RealSpec* spec, void* work);  // T2
TransformStatus MultiplyPackedSpectrum(const float* src, float* srcdst, int len);     // T3
TransformStatus ForwardRealInPlace(float* srcdst, const RealSpec* spec, void* work);  // T4
TransformStatus ForwardReal(const float* src, float* dst, const RealSpec* spec,
                            void* work);                                      // T5
TransformStatus CreateRealSpec(RealSpec** out, int order, int flag, int hint);  // T6
float* AllocFloats(int n);                                                    // T7

}  // namespace qx

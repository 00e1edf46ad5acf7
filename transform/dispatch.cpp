/*
 * Routes each transform and memory call to the body of the slot that gVariantIndex selects. The
 * index is read at call time, the operation's row of kDispatchTables yields a function pointer,
 * and arguments and result pass through unchanged. Nothing here checks the index, so it must name
 * a filled slot: 0, 1, 5 or 6. Slots 0 and 1 share all their bodies.
 */
#include "transform/dispatch.h"

#include "transform/aligned_memory.h"
#include "transform/real_driver.h"
#include "transform/scaling.h"
#include "transform/transform.h"

namespace qx {

// Constant-initialised to slot 0, so the entry points already work during static initialisation.
// Values 2, 3 and 4 select null pointers.
std::int32_t gVariantIndex = 0;

// clang-format off
constinit const DispatchTables kDispatchTables = {
  //                           slot 0                      slot 1                      2        3        4        5                             6
  .freeAligned =              {FreeAlignedImpl,            FreeAlignedImpl,            nullptr, nullptr, nullptr, FreeAlignedImplV5,            FreeAlignedImplV5},
  .releaseRealSpec =          {ReleaseRealSpecImpl,        ReleaseRealSpecImpl,        nullptr, nullptr, nullptr, ReleaseRealSpecImplV5,        ReleaseRealSpecImplV5},
  .inverseRealInPlace =       {InverseRealInPlaceImpl,     InverseRealInPlaceImpl,     nullptr, nullptr, nullptr, InverseRealInPlaceImplV5,     InverseRealInPlaceImplV6},
  .multiplyPackedSpectrum =   {MultiplyPackedSpectrumImpl, MultiplyPackedSpectrumImpl, nullptr, nullptr, nullptr, MultiplyPackedSpectrumImplV5, MultiplyPackedSpectrumImplV6},
  .forwardRealInPlace =       {ForwardRealInPlaceImpl,     ForwardRealInPlaceImpl,     nullptr, nullptr, nullptr, ForwardRealInPlaceImplV5,     ForwardRealInPlaceImplV6},
  .forwardReal =              {RealForwardDriver,          RealForwardDriver,          nullptr, nullptr, nullptr, RealForwardDriverV5,          RealForwardDriverV6},
  .createRealSpec =           {CreateRealSpecImpl,         CreateRealSpecImpl,         nullptr, nullptr, nullptr, CreateRealSpecImplV5,         CreateRealSpecImplV6},
  .allocFloats =              {AllocFloatsImpl,            AllocFloatsImpl,            nullptr, nullptr, nullptr, AllocFloatsImplV5,            AllocFloatsImplV5},
};
// clang-format on

// Each entry point: one load of the index, one indirect (tail) call.
void FreeAligned(void* p) { kDispatchTables.freeAligned[gVariantIndex](p); }

// Slots 5 and 6 share one release body although CreateRealSpec has a separate body for each, so
// ReleaseRealSpecImplV5 must accept specs made by CreateRealSpecImplV6.
TransformStatus ReleaseRealSpec(RealSpec* spec) {
  return kDispatchTables.releaseRealSpec[gVariantIndex](spec);
}

TransformStatus InverseRealInPlace(float* srcdst, const RealSpec* spec, void* work) {
  return kDispatchTables.inverseRealInPlace[gVariantIndex](srcdst, spec, work);
}

TransformStatus MultiplyPackedSpectrum(const float* src, float* srcdst, int len) {
  return kDispatchTables.multiplyPackedSpectrum[gVariantIndex](src, srcdst, len);
}

TransformStatus ForwardRealInPlace(float* srcdst, const RealSpec* spec, void* work) {
  return kDispatchTables.forwardRealInPlace[gVariantIndex](srcdst, spec, work);
}

// This row points straight at the RealForwardDriver functions, where the in-place transforms go
// through Impl functions.
TransformStatus ForwardReal(const float* src, float* dst, const RealSpec* spec, void* work) {
  return kDispatchTables.forwardReal[gVariantIndex](src, dst, spec, work);
}

TransformStatus CreateRealSpec(RealSpec** out, int order, int flag, int hint) {
  return kDispatchTables.createRealSpec[gVariantIndex](out, order, flag, hint);
}

// The allocation row has the same slot pattern as the freeAligned row: with index 6, memory comes
// from AllocFloatsImplV5 and goes back through FreeAlignedImplV5.
float* AllocFloats(int n) { return kDispatchTables.allocFloats[gVariantIndex](n); }

}  // namespace qx

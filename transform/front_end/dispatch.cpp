/*
 * Picks one of seven variant bodies for each of eight transform and memory operations, by two
 * routes. The entry points read gVariantIndex on every call and jump through the matching row of
 * kDispatchTables. The TransformOps sets let a caller hold all eight pointers at once:
 * kEntryPoints still follows the index, while SlotOps binds to one slot and ignores it. Neither
 * route checks its slot number, which must be 0 to 6.
 */
#include "transform/front_end/dispatch.h"

#include "transform/front_end/real_driver.h"
#include "transform/front_end/scaling.h"
#include "transform/memory/aligned_memory.h"
#include "transform/transform.h"

namespace qx {

std::int32_t gVariantIndex = 0;

// clang-format off
constinit const DispatchTables kDispatchTables = {
  //                         slot 0                      slot 1                      slot 2                        slot 3                        slot 4                      slot 5                        slot 6
  .freeAligned =            {FreeAlignedImpl,            FreeAlignedImpl,            FreeAlignedImplV2,            FreeAlignedImplV2,            FreeAlignedImpl,            FreeAlignedImplV5,            FreeAlignedImplV5},
  .releaseRealSpec =        {ReleaseRealSpecImpl,        ReleaseRealSpecImpl,        ReleaseRealSpecImpl,          ReleaseRealSpecImplV3,        ReleaseRealSpecImpl,        ReleaseRealSpecImplV5,        ReleaseRealSpecImplV5},
  .inverseRealInPlace =     {InverseRealInPlaceImpl,     InverseRealInPlaceImpl,     InverseRealInPlaceImplV2,     InverseRealInPlaceImplV3,     InverseRealInPlaceImplV4,   InverseRealInPlaceImplV5,     InverseRealInPlaceImplV6},
  .multiplyPackedSpectrum = {MultiplyPackedSpectrumImpl, MultiplyPackedSpectrumImpl, MultiplyPackedSpectrumImplV2, MultiplyPackedSpectrumImplV2, MultiplyPackedSpectrumImpl, MultiplyPackedSpectrumImplV5, MultiplyPackedSpectrumImplV6},
  .forwardRealInPlace =     {ForwardRealInPlaceImpl,     ForwardRealInPlaceImpl,     ForwardRealInPlaceImplV2,     ForwardRealInPlaceImplV3,     ForwardRealInPlaceImplV4,   ForwardRealInPlaceImplV5,     ForwardRealInPlaceImplV6},
  .forwardReal =            {RealForwardDriver,          RealForwardDriver,          RealForwardDriverV2,          RealForwardDriverV3,          RealForwardDriverV4,        RealForwardDriverV5,          RealForwardDriverV6},
  .createRealSpec =         {CreateRealSpecImpl,         CreateRealSpecImpl,         CreateRealSpecImplV2,         CreateRealSpecImplV3,         CreateRealSpecImplV4,       CreateRealSpecImplV5,         CreateRealSpecImplV6},
  .allocFloats =            {AllocFloatsImpl,            AllocFloatsImpl,            AllocFloatsImplV2,            AllocFloatsImplV2,            AllocFloatsImpl,            AllocFloatsImplV5,            AllocFloatsImplV5},
};
// clang-format on

// Each entry point: one load of the index, one indirect (tail) call.
void FreeAligned(void* p) { kDispatchTables.freeAligned[gVariantIndex](p); }

// Slots 2 and 4 create specs with their own V2 and V4 bodies but release them through the baseline
// ReleaseRealSpecImpl, so a change to how those specs are allocated must keep that body able to
// free them.
TransformStatus ReleaseRealSpec(RealSpec* spec) {
  return kDispatchTables.releaseRealSpec[gVariantIndex](spec);
}

TransformStatus InverseRealInPlace(float* srcdst, const RealSpec* spec, void* work) {
  return kDispatchTables.inverseRealInPlace[gVariantIndex](srcdst, spec, work);
}

// A slot number does not always match the body's suffix: index 3 runs the V2 multiply and index 4
// the baseline one.
TransformStatus MultiplyPackedSpectrum(const float* src, float* srcdst, int len) {
  return kDispatchTables.multiplyPackedSpectrum[gVariantIndex](src, srcdst, len);
}

TransformStatus ForwardRealInPlace(float* srcdst, const RealSpec* spec, void* work) {
  return kDispatchTables.forwardRealInPlace[gVariantIndex](srcdst, spec, work);
}

TransformStatus ForwardReal(const float* src, float* dst, const RealSpec* spec, void* work) {
  return kDispatchTables.forwardReal[gVariantIndex](src, dst, spec, work);
}

// Keep the index unchanged while a spec is in use, because the builder and the drivers take their
// order bands from the same variant's DriverTraits. Order 17, for example, is mid-size in slot 2
// but large-size in slot 3.
TransformStatus CreateRealSpec(RealSpec** out, int order, int flag, int hint) {
  return kDispatchTables.createRealSpec[gVariantIndex](out, order, flag, hint);
}

float* AllocFloats(int n) { return kDispatchTables.allocFloats[gVariantIndex](n); }

// The initialiser is positional and must follow the field order of TransformOps.
// InverseRealInPlace and ForwardRealInPlace have the same type, so swapping them would compile and
// run the wrong direction.
constinit const TransformOps kEntryPoints = {
    FreeAligned,      ReleaseRealSpec, InverseRealInPlace, MultiplyPackedSpectrum,
    ForwardRealInPlace, ForwardReal,   CreateRealSpec,     AllocFloats,
};

// Copies the pointers, so the result stays on its slot when gVariantIndex changes later.
// SlotOps(3), for example, pairs the V3 in-place transforms with the V2 multiply and allocator.
// The positional order matters here as in kEntryPoints.
TransformOps SlotOps(int slot) {
  const DispatchTables& t = kDispatchTables;
  return {t.freeAligned[slot],        t.releaseRealSpec[slot], t.inverseRealInPlace[slot],
          t.multiplyPackedSpectrum[slot], t.forwardRealInPlace[slot], t.forwardReal[slot],
          t.createRealSpec[slot],     t.allocFloats[slot]};
}

}  // namespace qx

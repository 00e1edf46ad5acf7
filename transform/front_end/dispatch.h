// The dispatch layer: one 7-slot table per operation, indexed by gVariantIndex.
//
// Slots: 0 and 1 VariantSse2, 2 VariantSsse3, 3 VariantSse2InOrder, 4 VariantSse41,
// 5 VariantAvx, 6 VariantAvxFma. Nothing in the library writes the index (it stays 0) or the
// tables; tests reach the other slots by calling their entries directly, and the entry points
// of a slot through test::ScopedVariantIndex (tests/support), which puts the index back. Slots
// whose bodies are not built hold null.
#pragma once

#include <cstdint>

#include "transform/front_end/real_spec.h"
#include "transform/variant.h"

namespace qx {

using FreeAlignedFn = void (*)(void* p);
using ReleaseRealSpecFn = TransformStatus (*)(RealSpec* spec);
using InverseRealInPlaceFn = TransformStatus (*)(float* srcdst, const RealSpec* spec, void* work);
using MultiplyPackedSpectrumFn = TransformStatus (*)(const float* src, float* srcdst, int len);
using ForwardRealInPlaceFn = TransformStatus (*)(float* srcdst, const RealSpec* spec, void* work);
using ForwardRealFn = TransformStatus (*)(const float* src, float* dst, const RealSpec* spec,
                                          void* work);
using CreateRealSpecFn = TransformStatus (*)(RealSpec** out, int order, int flag, int hint);
using AllocFloatsFn = float* (*)(int n);

struct DispatchTables {
  FreeAlignedFn freeAligned[kSlotCount];                        // T0
  ReleaseRealSpecFn releaseRealSpec[kSlotCount];                // T1
  InverseRealInPlaceFn inverseRealInPlace[kSlotCount];          // T2
  MultiplyPackedSpectrumFn multiplyPackedSpectrum[kSlotCount];  // T3
  ForwardRealInPlaceFn forwardRealInPlace[kSlotCount];          // T4
  ForwardRealFn forwardReal[kSlotCount];                        // T5
  CreateRealSpecFn createRealSpec[kSlotCount];                  // T6
  AllocFloatsFn allocFloats[kSlotCount];                        // T7
};

extern const DispatchTables kDispatchTables;

// The eight operations as one set of pointers, for a caller that may be pointed at one slot's
// bodies instead of the entry points (tests and benchmarks run each variant this way).
struct TransformOps {
  FreeAlignedFn freeAligned;
  ReleaseRealSpecFn releaseRealSpec;
  InverseRealInPlaceFn inverseRealInPlace;
  MultiplyPackedSpectrumFn multiplyPackedSpectrum;
  ForwardRealInPlaceFn forwardRealInPlace;
  ForwardRealFn forwardReal;
  CreateRealSpecFn createRealSpec;
  AllocFloatsFn allocFloats;
};

// The entry points, which dispatch by gVariantIndex.
extern const TransformOps kEntryPoints;

// The bodies of slot `slot` (0 to 6; null members where a slot holds none).
TransformOps SlotOps(int slot);

// The processor index every entry point reads on every call; 0 for the life of the process
// (tests alone move it, for the length of a scope).
extern std::int32_t gVariantIndex;

}  // namespace qx

// Front-end members of VariantAvx (slot 5), built with -mavx: aligned memory (shared with
// slot 6), the memory-utility entries, scaling and the packed-spectrum multiply, the RealSpec
// routines and the real transform drivers.
#include <cstddef>

#include "transform/front_end/front_end_256_body.h"
#include "transform/front_end/real_driver.h"
#include "transform/front_end/real_driver_body.h"
#include "transform/front_end/real_spec.h"
#include "transform/front_end/real_spec_body.h"
#include "transform/front_end/scaling.h"
#include "transform/large/large_transforms.h"
#include "transform/memory/aligned_memory.h"
#include "transform/memory/memory_utils.h"
#include "transform/passes/passes.h"
#include "transform/split/split_passes.h"
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"

namespace qx {

// Returns null for a zero or negative count and for a size above kMaxAlignedBytes, so callers have
// to test the result.
float* AllocFloatsImplV5(int n) {
  if (n <= 0) return nullptr;
  // Widened before the multiply because the product may not fit an int: n = 600000000 gives
  // 2400000000 bytes, above the 32-bit limit of 2147483647. The sign test comes first, since a
  // negative n would become a huge unsigned value here.
  const std::size_t bytes = static_cast<std::size_t>(n) * 4;
  // Tested on the wide value, because after the cast to int below an oversized request could look
  // small or negative.
  if (bytes > kMaxAlignedBytes) return nullptr;
  return static_cast<float*>(AlignedMalloc(static_cast<int>(bytes)));
}

void FreeAlignedImplV5(void* p) { AlignedFree(p); }

// Makes no range check of its own. The builder tables of slots 5 and 6 both pair it with
// FreeAlignedImplV5, so a change of allocator has to cover both functions.
void* AllocBytesV5(int bytes) { return AlignedMalloc(bytes); }

namespace {

// Entries are matched by position, and the table is constexpr because the three memory entries
// below take it as a template argument.
constexpr MemoryBodies256 kMemoryBodiesV5 = {CopyBlockV5, CopyBlockByStringMoveV5, ZeroBlockV5,
                                             ZeroBlockNonTemporalV5};

// Also positional. Init, create and release share this one table, which keeps the allocator and
// the matching free together.
constexpr SpecBuilders kSpecBuildersV5 = {ZeroBytesV5,
                                          BuildSineTableV5,
                                          BuildBitReverseTable,
                                          BuildStageTwiddlesV5,
                                          BuildForwardSplitTwiddlesV5,
                                          BuildInverseSplitTwiddlesV5,
                                          BuildLargeTablesV5,
                                          QueryRealSpecSizeV5,
                                          AllocBytesV5,
                                          FreeAlignedImplV5};

using SpecCalleesV5 = SpecCallees<kSpecBuildersV5>;

// The bodies the drivers of this variant call, every band.
struct DriverBodiesV5 {
  static const KernelGroupWide& ForwardGroup() { return kKernelTable.forwardAvx; }
  static const KernelGroupWide& InverseGroup() { return kKernelTable.inverseAvx; }
  // The hook has no direction parameter, so the direction is fixed here: 1 for the forward pass,
  // -1 in PrePass.
  static void PostPass(float* data, int h, const float* table) {
    RealForwardPostPassV5(data, h, 1, table);
  }
  static void PrePass(const float* src, float* dst, int h, const float* table) {
    RealInversePrePassV5(src, dst, h, -1, table);
  }
  // The hook returns void, so the status from ApplyScaleV5 stops here.
  static void ApplyScale(float s, float* p, int len) { ApplyScaleV5(s, p, len); }
  // h is narrowed from ptrdiff_t to unsigned, so it must be non-negative and fit 32 bits.
  static void ForwardMid(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                         const std::int32_t* bitReverse, void* work) {
    ComplexForwardMidV5(src, dst, static_cast<unsigned>(h), stage, bitReverse, work);
  }
  static void InverseMid(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                         const std::int32_t* bitReverse, void* work) {
    ComplexInverseMidV5(src, dst, static_cast<unsigned>(h), stage, bitReverse, work);
  }
  // Passes the scale into the core, so no separate ApplyScale call is needed for it.
  static void InverseMidScaled(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                               const std::int32_t* bitReverse, void* work, float scale) {
    ComplexInverseMidScaledV5(src, dst, static_cast<unsigned>(h), stage, bitReverse, work,
                               scale);
  }
  // Takes the whole spec, where the mid hooks receive the stage and bit-reverse tables as separate
  // pointers.
  static void ForwardLarge(const RealSpec* spec, const float* src, float* dst, int k,
                           void* work) {
    ComplexForwardLargeV5(spec, src, dst, k, work);
  }
  static void InverseLarge(const RealSpec* spec, const float* src, float* dst, int k,
                           void* work) {
    ComplexInverseLargeV5(spec, src, dst, k, work);
  }
};
using DriverCalleesV5 = DriverCallees256<DriverBodiesV5>;

}  // namespace

TransformStatus CopyBytesV5(const void* src, void* dst, int bytes) {
  return CopyBytes256<kMemoryBodiesV5>(src, dst, bytes);
}
TransformStatus ZeroFloatsV5(float* p, int count) {
  return ZeroFloats256<kMemoryBodiesV5>(p, count);
}
TransformStatus ZeroBytesV5(void* p, int bytes) { return ZeroBytes256<kMemoryBodiesV5>(p, bytes); }

TransformStatus ApplyScaleV5(float s, float* p, int len) {
  return ApplyScale256<ZeroFloatsV5, ScaleInlineAvx>(s, p, len);
}

// src is read-only; the product replaces the contents of srcdst.
TransformStatus MultiplyPackedSpectrumImplV5(const float* src, float* srcdst, int len) {
  return MultiplyPackedSpectrum256<VariantAvx>(src, srcdst, len);
}

TransformStatus InitRealSpecV5(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init) {
  return InitRealSpecBody<VariantAvx, SpecCalleesV5>(out, order, flag, hint, mem, init);
}
// Takes no mem or init buffer, unlike InitRealSpecV5; the size query and the allocator come from
// the builder table.
TransformStatus CreateRealSpecImplV5(RealSpec** out, int order, int flag, int hint) {
  return CreateRealSpecBody<VariantAvx, SpecCalleesV5>(out, order, flag, hint);
}
// Needs no variant parameter, only the callees, whose free entry matches the allocator used by
// create.
TransformStatus ReleaseRealSpecImplV5(RealSpec* spec) {
  return ReleaseRealSpecBody<SpecCalleesV5>(spec);
}

// src and dst may be the same pointer, as the in-place wrapper below passes it twice; the driver
// body must not assume separate buffers.
TransformStatus RealForwardDriverV5(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  return RealForwardDriverBody<VariantAvx, DriverCalleesV5>(src, dst, spec, work);
}
TransformStatus RealInverseDriverV5(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  return RealInverseDriverBody<VariantAvx, DriverCalleesV5>(src, dst, spec, work);
}
TransformStatus ForwardRealInPlaceImplV5(float* srcdst, const RealSpec* spec, void* work) {
  return RealForwardDriverV5(srcdst, srcdst, spec, work);
}
// Overwrites the input, since srcdst serves as both source and destination.
TransformStatus InverseRealInPlaceImplV5(float* srcdst, const RealSpec* spec, void* work) {
  return RealInverseDriverV5(srcdst, srcdst, spec, work);
}

}  // namespace qx

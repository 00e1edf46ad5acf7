// Front-end members of VariantAvxFma (slot 6), built with -mavx2 -mfma -mbmi2: the
// memory-utility entries, scaling and the fused packed-spectrum multiply, the RealSpec routines
// and the real transform drivers. Aligned memory is VariantAvx's (front_end_avx.cpp).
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

namespace {

// Same positional layout as the slot 5 table, filled with the bodies of this variant. The copy and
// zero entries below receive it at compile time, so the choice of body costs no run-time lookup.
constexpr MemoryBodies256 kMemoryBodiesV6 = {CopyBlockV6, CopyBlockByStringMoveV6, ZeroBlockV6,
                                             ZeroBlockNonTemporalV6};

// Matched by position, so a new entry has to go in the same place in each variant's table. The
// last two entries are the slot 5 allocator and free: memory obtained through this table must go
// back through FreeAlignedImplV5.
constexpr SpecBuilders kSpecBuildersV6 = {ZeroBytesV6,
                                          BuildSineTableV6,
                                          BuildBitReverseTableV6,
                                          BuildStageTwiddlesV6,
                                          BuildForwardSplitTwiddlesV6,
                                          BuildInverseSplitTwiddlesV6,
                                          BuildLargeTablesV6,
                                          QueryRealSpecSizeV6,
                                          AllocBytesV5,
                                          FreeAlignedImplV5};

using SpecCalleesV6 = SpecCallees<kSpecBuildersV6>;

// The bodies the drivers of this variant call, every band.
struct DriverBodiesV6 {
  // Returns a reference into the shared kernel table, so nothing is copied. The driver reaches the
  // kernels of this variant only through this hook and InverseGroup.
  static const KernelGroupWide& ForwardGroup() { return kKernelTable.forwardAvxFma; }
  static const KernelGroupWide& InverseGroup() { return kKernelTable.inverseAvxFma; }
  // Supplies the direction argument that the hook itself lacks: 1 here, -1 in PrePass.
  static void PostPass(float* data, int h, const float* table) {
    RealForwardPostPassV6(data, h, 1, table);
  }
  // Reads src and writes dst, whereas PostPass works on one buffer in place.
  static void PrePass(const float* src, float* dst, int h, const float* table) {
    RealInversePrePassV6(src, dst, h, -1, table);
  }
  // Drops the status of ApplyScaleV6, because the hook returns void.
  static void ApplyScale(float s, float* p, int len) { ApplyScaleV6(s, p, len); }
  // The driver passes h as ptrdiff_t and the core takes unsigned: 4096 passes unchanged, but -1
  // would arrive as 4294967295. Callers must keep h non-negative and within 32 bits.
  static void ForwardMid(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                         const std::int32_t* bitReverse, void* work) {
    ComplexForwardMidV6(src, dst, static_cast<unsigned>(h), stage, bitReverse, work);
  }
  static void InverseMid(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                         const std::int32_t* bitReverse, void* work) {
    ComplexInverseMidV6(src, dst, static_cast<unsigned>(h), stage, bitReverse, work);
  }
  // Differs from InverseMid by the scale argument, which the core receives along with the data.
  // Scaling the same output again with ApplyScale would apply the factor twice.
  static void InverseMidScaled(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                               const std::int32_t* bitReverse, void* work, float scale) {
    ComplexInverseMidScaledV6(src, dst, static_cast<unsigned>(h), stage, bitReverse, work,
                               scale);
  }
  // The core gets the spec itself and finds its tables there, so the spec must be fully
  // initialised before this call.
  static void ForwardLarge(const RealSpec* spec, const float* src, float* dst, int k,
                           void* work) {
    ComplexForwardLargeV6(spec, src, dst, k, work);
  }
  static void InverseLarge(const RealSpec* spec, const float* src, float* dst, int k,
                           void* work) {
    ComplexInverseLargeV6(spec, src, dst, k, work);
  }
};
using DriverCalleesV6 = DriverCallees256<DriverBodiesV6>;

}  // namespace

TransformStatus CopyBytesV6(const void* src, void* dst, int bytes) {
  return CopyBytes256<kMemoryBodiesV6>(src, dst, bytes);
}
// count is in floats, while ZeroBytesV6 takes bytes: 16 floats here cover the same memory as 64
// bytes there.
TransformStatus ZeroFloatsV6(float* p, int count) {
  return ZeroFloats256<kMemoryBodiesV6>(p, count);
}
// Serves as a public entry and as the first entry of kSpecBuildersV6, so a change here also
// affects the spec routines.
TransformStatus ZeroBytesV6(void* p, int bytes) { return ZeroBytes256<kMemoryBodiesV6>(p, bytes); }

// The zeroing routine and the scaling kernel are both template arguments, so they are bound at
// compile time and have to belong to this variant.
TransformStatus ApplyScaleV6(float s, float* p, int len) {
  return ApplyScale256<ZeroFloatsV6, ScaleInlineAvxFma>(s, p, len);
}

TransformStatus MultiplyPackedSpectrumImplV6(const float* src, float* srcdst, int len) {
  return MultiplyPackedSpectrum256<VariantAvxFma>(src, srcdst, len);
}

// Builds in memory supplied by the caller through mem and init, and hands the spec back through
// out. QueryRealSpecSizeV6 is the matching size query in the builder table.
TransformStatus InitRealSpecV6(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init) {
  return InitRealSpecBody<VariantAvxFma, SpecCalleesV6>(out, order, flag, hint, mem, init);
}
// Allocates through AllocBytesV5 in the builder table, so the spec has to be released by a routine
// that frees with FreeAlignedImplV5, as ReleaseRealSpecImplV5 does.
TransformStatus CreateRealSpecImplV6(RealSpec** out, int order, int flag, int hint) {
  return CreateRealSpecBody<VariantAvxFma, SpecCalleesV6>(out, order, flag, hint);
}

TransformStatus RealForwardDriverV6(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  return RealForwardDriverBody<VariantAvxFma, DriverCalleesV6>(src, dst, spec, work);
}
// Must accept src equal to dst, because InverseRealInPlaceImplV6 calls it that way.
TransformStatus RealInverseDriverV6(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  return RealInverseDriverBody<VariantAvxFma, DriverCalleesV6>(src, dst, spec, work);
}
// Passes one buffer as source and destination, so the input is lost. The status of the driver is
// returned unchanged.
TransformStatus ForwardRealInPlaceImplV6(float* srcdst, const RealSpec* spec, void* work) {
  return RealForwardDriverV6(srcdst, srcdst, spec, work);
}
TransformStatus InverseRealInPlaceImplV6(float* srcdst, const RealSpec* spec, void* work) {
  return RealInverseDriverV6(srcdst, srcdst, spec, work);
}

}  // namespace qx

// Front end of VariantSsse3 (slot 2): drivers and in-place wrappers, RealSpec size query,
// initialisation and creation, ApplyScaleV2, the memory entries and CopyBlockV2, and the real
// split passes (interleaved complex arithmetic). Built with SSSE3: the add-subtracts and
// duplicating moves of the split passes, the byte-align shifts of the copy. Release, the aligned
// allocations and the packed-spectrum multiply of slot 2 are shared bodies (real_spec.cpp,
// aligned_memory.cpp, scaling.cpp).
#include "transform/front_end/driver_callees.h"
#include "transform/front_end/kernel_table.h"
#include "transform/front_end/real_driver.h"
#include "transform/front_end/real_driver_body.h"
#include "transform/front_end/real_spec.h"
#include "transform/front_end/real_spec_body.h"
#include "transform/front_end/scaling.h"
#include "transform/front_end/scaling_body.h"
#include "transform/memory/aligned_memory.h"
#include "transform/memory/memory_utils.h"
#include "transform/memory/memory_utils_body.h"
#include "transform/split/split_passes.h"
#include "transform/split/split_passes_sse3_body.h"
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"

namespace qx {
namespace {

using V = VariantSsse3;

// The driver's callees: the complex cores above the kernel band (driver_callees.h), the
// kernel groups, split passes, scale and allocation of this variant.
struct DriverCalleesV2 : DriverCoreCallees<V> {
  static const KernelGroup& ForwardGroup() { return kKernelTable.forwardSsse3; }
  static const KernelGroup& InverseGroup() { return kKernelTable.inverseSsse3; }
  static void ForwardPostPassToPacked(float* data, int h, const float* table) {
    RealForwardPostPassToPackedV2(data, h, table);
  }
  static void InversePrePassFromPacked(const float* src, float* dst, int h, const float* table) {
    RealInversePrePassFromPackedV2(src, dst, h, table);
  }
  static void ApplyScale(float s, float* p, int len) { ApplyScaleV2(s, p, len); }
  static void* AllocBytes(int bytes) { return qx::AllocBytes(bytes); }
  static void FreeAligned(void* p) { FreeAlignedImpl(p); }
};

constexpr SpecBuilders kSpecBuildersV2 = {ZeroBytesV2,
                                          BuildSineTableV2,
                                          qx::BuildBitReverseTable,
                                          BuildStageTwiddlesV2,
                                          BuildForwardSplitTwiddlesV2,
                                          BuildInverseSplitTwiddlesV2,
                                          BuildLargeTablesV2,
                                          QueryRealSpecSizeV2,
                                          qx::AllocBytes,
                                          FreeAlignedImpl};
using SpecCalleesV2 = SpecCallees<kSpecBuildersV2>;

}  // namespace

// ---- Drivers ----

TransformStatus RealForwardDriverV2(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  return RealForwardDriverBody<V, DriverCalleesV2>(src, dst, spec, work);
}

TransformStatus RealInverseDriverV2(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  return RealInverseDriverBody<V, DriverCalleesV2>(src, dst, spec, work);
}

TransformStatus ForwardRealInPlaceImplV2(float* srcdst, const RealSpec* spec, void* work) {
  return RealForwardDriverV2(srcdst, srcdst, spec, work);
}

TransformStatus InverseRealInPlaceImplV2(float* srcdst, const RealSpec* spec, void* work) {
  return RealInverseDriverV2(srcdst, srcdst, spec, work);
}

// ---- RealSpec ----

TransformStatus QueryRealSpecSizeV2(int order, int flag, int /*hint*/, int* specBytes,
                                    int* initBytes, int* workBytes) {
  return QueryRealSpecSizeBody<V, LargeSpecSizesV2>(order, flag, specBytes, initBytes, workBytes);
}

TransformStatus InitRealSpecV2(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init) {
  return InitRealSpecBody<V, SpecCalleesV2>(out, order, flag, hint, mem, init);
}

TransformStatus CreateRealSpecImplV2(RealSpec** out, int order, int flag, int hint) {
  return CreateRealSpecBody<V, SpecCalleesV2>(out, order, flag, hint);
}

// ---- Scaling and memory ----

TransformStatus ApplyScaleV2(float s, float* p, int len) {
  return ApplyScaleBody<ZeroFloatsV2, ScaleFloatsInPlace>(s, p, len);
}

void* CopyBlockV2(const void* src, void* dst, std::size_t n) {
  return CopyBlockPagedBody<V>(src, dst, n);
}

TransformStatus CopyBytesV2(const void* src, void* dst, int bytes) {
  return CopyBytesEntry<CopyBlockV2>(src, dst, bytes);
}

TransformStatus ZeroFloatsV2(float* p, int count) { return ZeroFloatsEntry<ZeroBlock>(p, count); }

TransformStatus ZeroBytesV2(void* p, int bytes) { return ZeroBytesEntry<ZeroBlock>(p, bytes); }

// ---- Real split passes (interleaved complex arithmetic, SSE3) ----

void RealForwardPostPassV2(float* data, int h, int /*direction*/, const float* table) {
  RealForwardPostPassSse3Body<V>(data, h, table);
}

void RealForwardPostPassToPackedV2(float* data, int h, const float* table) {
  RealForwardPostPassToPackedSse3Body<V>(data, h, table);
}

void RealInversePrePassV2(const float* src, float* dst, int h, int /*direction*/,
                          const float* table) {
  RealInversePrePassSse3Body<V>(src, dst, h, table);
}

void RealInversePrePassFromPackedV2(const float* src, float* dst, int h, const float* table) {
  RealInversePrePassFromPackedSse3Body<V>(src, dst, h, table);
}

}  // namespace qx

// Front end of VariantSse2InOrder (slot 3): drivers and in-place wrappers, RealSpec size
// query, initialisation, creation and release, ApplyScaleV3 and ScaleFloatsInPlaceV3, the memory
// entries and CopyBlockV3, and the real split passes. SSE2 scheduled for in-order cores. Its
// aligned allocations and the packed-spectrum multiply are the slot 2 bodies.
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
#include "transform/split/split_passes_body.h"
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"

namespace qx {
namespace {

using V = VariantSse2InOrder;

// The driver's callees: the complex cores above the kernel band (driver_callees.h), the
// kernel groups, split passes, scale and allocation of this variant.
struct DriverCalleesV3 : DriverCoreCallees<V> {
  // The group type is KernelGroup, not the KernelGroupWide used by the 256-bit variants, so the
  // two kinds of callee struct are not interchangeable.
  static const KernelGroup& ForwardGroup() { return kKernelTable.forwardSse2InOrder; }
  static const KernelGroup& InverseGroup() { return kKernelTable.inverseSse2InOrder; }
  // Uses the packed form of the post-pass, which takes no direction argument.
  static void ForwardPostPassToPacked(float* data, int h, const float* table) {
    RealForwardPostPassToPackedV3(data, h, table);
  }
  // Counterpart of the hook above for the inverse path; it reads src and writes dst.
  static void InversePrePassFromPacked(const float* src, float* dst, int h, const float* table) {
    RealInversePrePassFromPackedV3(src, dst, h, table);
  }
  // The status of ApplyScaleV3 is not passed on, since the hook returns void.
  static void ApplyScale(float s, float* p, int len) { ApplyScaleV3(s, p, len); }
  // Memory from this hook goes back through FreeAligned below; the builder table names the same
  // two functions.
  static void* AllocBytes(int bytes) { return qx::AllocBytesV3(bytes); }
  static void FreeAligned(void* p) { FreeAlignedImplV2(p); }
};

// Matched by position. The free entry carries the slot 2 name but is the partner of AllocBytesV3,
// so the last two entries have to change together.
constexpr SpecBuilders kSpecBuildersV3 = {ZeroBytesV3,
                                          BuildSineTableV3,
                                          qx::BuildBitReverseTableV3,
                                          BuildStageTwiddlesV3,
                                          BuildForwardSplitTwiddlesV3,
                                          BuildInverseSplitTwiddlesV3,
                                          BuildLargeTablesV3,
                                          QueryRealSpecSizeV3,
                                          qx::AllocBytesV3,
                                          FreeAlignedImplV2};
using SpecCalleesV3 = SpecCallees<kSpecBuildersV3>;

}  // namespace

// ---- Drivers ----

TransformStatus RealForwardDriverV3(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  // V selects the variant's constants and types, DriverCalleesV3 the functions; both must name the
  // same variant.
  return RealForwardDriverBody<V, DriverCalleesV3>(src, dst, spec, work);
}

TransformStatus RealInverseDriverV3(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  return RealInverseDriverBody<V, DriverCalleesV3>(src, dst, spec, work);
}

// Source and destination are the same buffer, so the driver body has to read each input before
// overwriting it.
TransformStatus ForwardRealInPlaceImplV3(float* srcdst, const RealSpec* spec, void* work) {
  return RealForwardDriverV3(srcdst, srcdst, spec, work);
}

TransformStatus InverseRealInPlaceImplV3(float* srcdst, const RealSpec* spec, void* work) {
  return RealInverseDriverV3(srcdst, srcdst, spec, work);
}

// ---- RealSpec ----

TransformStatus QueryRealSpecSizeV3(int order, int flag, int /*hint*/, int* specBytes,
                                    int* initBytes, int* workBytes) {
  // The hint is ignored here but stays in the signature so that the function fits its entry in
  // SpecBuilders. LargeSpecSizesV3 supplies the size rules for the large transforms.
  return QueryRealSpecSizeBody<V, LargeSpecSizesV3>(order, flag, specBytes, initBytes, workBytes);
}

// Uses the caller's mem and init buffers; their required sizes are what QueryRealSpecSizeV3
// reports as specBytes and initBytes.
TransformStatus InitRealSpecV3(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init) {
  return InitRealSpecBody<V, SpecCalleesV3>(out, order, flag, hint, mem, init);
}

// Has no buffer parameters, so it relies on the size query and allocator in kSpecBuildersV3.
TransformStatus CreateRealSpecImplV3(RealSpec** out, int order, int flag, int hint) {
  return CreateRealSpecBody<V, SpecCalleesV3>(out, order, flag, hint);
}

// Frees through the table's FreeAlignedImplV2, so it suits specs made by CreateRealSpecImplV3, not
// ones built in a caller's own buffer of another origin.
TransformStatus ReleaseRealSpecImplV3(RealSpec* spec) {
  return ReleaseRealSpecBody<SpecCalleesV3>(spec);
}

// ---- Scaling and memory ----

TransformStatus ApplyScaleV3(float s, float* p, int len) {
  // Both callees are defined further down and are bound at compile time; ApplyScaleBody decides
  // which one runs.
  return ApplyScaleBody<ZeroFloatsV3, ScaleFloatsInPlaceV3>(s, p, len);
}

// The raw copy: a size_t length and no status. CopyBytesV3 is the entry with an int length and a
// status.
void* CopyBlockV3(const void* src, void* dst, std::size_t n) {
  return CopyBlockInOrderBody<V>(src, dst, n);
}

TransformStatus CopyBytesV3(const void* src, void* dst, int bytes) {
  return CopyBytesEntry<CopyBlockV3>(src, dst, bytes);
}

// ZeroBlock has no variant suffix because slots 2, 3 and 4 share it. count is in floats, so 8
// means 32 bytes.
TransformStatus ZeroFloatsV3(float* p, int count) { return ZeroFloatsEntry<ZeroBlock>(p, count); }

TransformStatus ZeroBytesV3(void* p, int bytes) { return ZeroBytesEntry<ZeroBlock>(p, bytes); }

// Returns nothing, so it cannot report a bad pointer or length; ApplyScaleV3 is the entry that
// returns a status.
void ScaleFloatsInPlaceV3(float s, float* p, int count) { ScaleFloatsBody<V>(s, p, count); }

// ---- Real split passes ----

void RealForwardPostPassV3(float* data, int h, int /*direction*/, const float* table) {
  // The direction is ignored, as the forward pass has its own function. The parameter keeps the
  // signature in line with the other variants, which are called with 1.
  RealForwardPostPassBody<V>(data, h, table);
}

void RealForwardPostPassToPackedV3(float* data, int h, const float* table) {
  RealForwardPostPassToPackedBody<V>(data, h, table);
}

// Ignores the direction in the same way; callers of the other variants pass -1 here.
void RealInversePrePassV3(const float* src, float* dst, int h, int /*direction*/,
                          const float* table) {
  RealInversePrePassBody<V>(src, dst, h, table);
}

// The form that DriverCalleesV3 hands to the inverse driver.
void RealInversePrePassFromPackedV3(const float* src, float* dst, int h, const float* table) {
  RealInversePrePassFromPackedBody<V>(src, dst, h, table);
}

}  // namespace qx

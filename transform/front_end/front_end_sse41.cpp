// Front end of VariantSse41 (slot 4): drivers and in-place wrappers, RealSpec size query,
// initialisation and creation, ApplyScaleV4, the memory entries and CopyBlockV4 (the
// VariantSsse3 algorithm), and the real split passes (the VariantSsse3 code over this
// variant's tables). Built with SSE4.1. Release, the aligned allocations and the packed-spectrum
// multiply of slot 4 are the slot 0 bodies.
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

using V = VariantSse41;

// The driver's callees: the complex cores above the kernel band (driver_callees.h), the
// kernel groups, split passes, scale and allocation of this variant.
struct DriverCalleesV4 : DriverCoreCallees<V> {
  // Has to name the SSE4.1 group: another variant's group would also compile here, since slots 2
  // and 3 return the same type.
  static const KernelGroup& ForwardGroup() { return kKernelTable.forwardSse41; }
  static const KernelGroup& InverseGroup() { return kKernelTable.inverseSse41; }
  // Forwards to the packed post-pass, which works in place on data.
  static void ForwardPostPassToPacked(float* data, int h, const float* table) {
    RealForwardPostPassToPackedV4(data, h, table);
  }
  // Takes separate source and destination pointers, unlike the post-pass hook.
  static void InversePrePassFromPacked(const float* src, float* dst, int h, const float* table) {
    RealInversePrePassFromPackedV4(src, dst, h, table);
  }
  // The driver sees no status from scaling, because this hook is void.
  static void ApplyScale(float s, float* p, int len) { ApplyScaleV4(s, p, len); }
  // The qx:: is needed: inside the struct a plain AllocBytes would find this member first and call
  // itself without end.
  static void* AllocBytes(int bytes) { return qx::AllocBytes(bytes); }
  // The partner of AllocBytes above; memory from one must be returned through the other.
  static void FreeAligned(void* p) { FreeAlignedImpl(p); }
};

// Matched by position. The stage twiddles come from the slot 2 builder, so a change to
// BuildStageTwiddlesV2 also alters slot 4 specs. The bit-reverse builder, allocator and free are
// shared with slot 2 as well.
constexpr SpecBuilders kSpecBuildersV4 = {ZeroBytesV4,
                                          BuildSineTableV4,
                                          qx::BuildBitReverseTable,
                                          BuildStageTwiddlesV2,
                                          BuildForwardSplitTwiddlesV4,
                                          BuildInverseSplitTwiddlesV4,
                                          BuildLargeTablesV4,
                                          QueryRealSpecSizeV4,
                                          qx::AllocBytes,
                                          FreeAlignedImpl};
using SpecCalleesV4 = SpecCallees<kSpecBuildersV4>;

}  // namespace

// ---- Drivers ----

TransformStatus RealForwardDriverV4(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  return RealForwardDriverBody<V, DriverCalleesV4>(src, dst, spec, work);
}

// Source and destination may be the same buffer, which is how the in-place wrapper below calls it.
TransformStatus RealInverseDriverV4(const float* src, float* dst, const RealSpec* spec,
                                    void* work) {
  return RealInverseDriverBody<V, DriverCalleesV4>(src, dst, spec, work);
}

// Destroys the input, because the result is written over it; callers who still need the samples
// should use the driver with a separate dst.
TransformStatus ForwardRealInPlaceImplV4(float* srcdst, const RealSpec* spec, void* work) {
  return RealForwardDriverV4(srcdst, srcdst, spec, work);
}

TransformStatus InverseRealInPlaceImplV4(float* srcdst, const RealSpec* spec, void* work) {
  return RealInverseDriverV4(srcdst, srcdst, spec, work);
}

// ---- RealSpec ----

TransformStatus QueryRealSpecSizeV4(int order, int flag, int /*hint*/, int* specBytes,
                                    int* initBytes, int* workBytes) {
  // Drops the hint, which the signature keeps to match the SpecBuilders entry. The three results
  // go out through the pointers, and the return value carries only the status.
  return QueryRealSpecSizeBody<V, LargeSpecSizesV4>(order, flag, specBytes, initBytes, workBytes);
}

// The caller owns mem and init. The table sizes must agree with QueryRealSpecSizeV4, so a change
// to a builder's output size has to be made in the size query too.
TransformStatus InitRealSpecV4(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init) {
  return InitRealSpecBody<V, SpecCalleesV4>(out, order, flag, hint, mem, init);
}

// Obtains its memory from the shared qx::AllocBytes, so the release routine must free with
// FreeAlignedImpl.
TransformStatus CreateRealSpecImplV4(RealSpec** out, int order, int flag, int hint) {
  return CreateRealSpecBody<V, SpecCalleesV4>(out, order, flag, hint);
}

// ---- Scaling and memory ----

TransformStatus ApplyScaleV4(float s, float* p, int len) {
  // Slot 4 has its own zeroing entry but borrows the scaling loop: ScaleFloatsInPlace is also what
  // ApplyScaleV2 uses.
  return ApplyScaleBody<ZeroFloatsV4, ScaleFloatsInPlace>(s, p, len);
}

// Uses the paged copy body, where slot 3 uses the in-order one; V sets the variant. It returns a
// pointer, not a status.
void* CopyBlockV4(const void* src, void* dst, std::size_t n) {
  return CopyBlockPagedBody<V>(src, dst, n);
}

// Takes the length as an int and hands the copy to CopyBlockV4, bound as a template argument.
TransformStatus CopyBytesV4(const void* src, void* dst, int bytes) {
  return CopyBytesEntry<CopyBlockV4>(src, dst, bytes);
}

// Counts floats, not bytes: 10 floats are 40 bytes, for which ZeroBytesV4 would be given 40.
TransformStatus ZeroFloatsV4(float* p, int count) { return ZeroFloatsEntry<ZeroBlock>(p, count); }

TransformStatus ZeroBytesV4(void* p, int bytes) { return ZeroBytesEntry<ZeroBlock>(p, bytes); }

// ---- Real split passes (interleaved complex arithmetic, SSE3) ----

void RealForwardPostPassV4(float* data, int h, int /*direction*/, const float* table) {
  // The direction argument has no effect, since the body is forward only.
  RealForwardPostPassSse3Body<V>(data, h, table);
}

// The driver's hook calls this form, so a change here reaches the forward transform directly.
void RealForwardPostPassToPackedV4(float* data, int h, const float* table) {
  RealForwardPostPassToPackedSse3Body<V>(data, h, table);
}

// Also ignores the direction. Passing 1 instead of -1 would not turn it into a forward pass.
void RealInversePrePassV4(const float* src, float* dst, int h, int /*direction*/,
                          const float* table) {
  RealInversePrePassSse3Body<V>(src, dst, h, table);
}

// The packed counterpart, called by the inverse driver's hook. It shares its template body with
// slot 2, so edits to that body affect both variants.
void RealInversePrePassFromPackedV4(const float* src, float* dst, int h, const float* table) {
  RealInversePrePassFromPackedSse3Body<V>(src, dst, h, table);
}

}  // namespace qx

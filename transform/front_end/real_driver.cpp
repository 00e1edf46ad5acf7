// VariantSse2 real transform drivers.
#include "transform/front_end/real_driver.h"

#include "transform/front_end/kernel_table.h"
#include "transform/front_end/real_driver_body.h"
#include "transform/front_end/scaling.h"
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/large_transforms.h"
#include "transform/memory/aligned_memory.h"
#include "transform/passes/passes.h"
#include "transform/split/split_passes.h"

namespace qx {
namespace {

// Binds the driver templates to the VariantSse2 kernels, passes and memory routines, then exposes
// the resulting forward and inverse drivers with their in-place forms. The templates call through
// this stateless struct, so control passes from a driver to its template body and back through one
// of these forwarders. Lengths arrive as std::ptrdiff_t and are narrowed here; the largest order,
// 29, gives h = 2^28, which fits both int and unsigned.
struct DriverCalleesSse2 {
  static const KernelGroup& ForwardGroup() { return kKernelTable.forwardSse2; }
  static const KernelGroup& InverseGroup() { return kKernelTable.inverseSse2; }
  static void ForwardMid(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                         const std::int32_t* bitReverse, void* work) {
    ComplexForwardMid(src, dst, static_cast<unsigned>(h), stage, bitReverse, work);
  }
  static void InverseMid(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                         const std::int32_t* bitReverse, void* work) {
    ComplexInverseMid(src, dst, static_cast<unsigned>(h), stage, bitReverse, work);
  }
  static void InverseMidScaled(const float* src, float* dst, std::ptrdiff_t h, const float* stage,
                               const std::int32_t* bitReverse, void* work, float scale) {
    ComplexInverseMidScaled(src, dst, static_cast<unsigned>(h), stage, bitReverse, work, scale);
  }
  static void BitReverseInPlace(float* data, std::ptrdiff_t h, const std::int32_t* table) {
    // The qx:: is needed: inside the struct the plain name finds this member first, and the call
    // would recurse without end.
    qx::BitReverseInPlace(data, static_cast<int>(h), table);
  }
  static void BitReverseCopy(const float* src, float* dst, std::ptrdiff_t h,
                             const std::int32_t* table) {
    qx::BitReverseCopy(src, dst, static_cast<int>(h), table);
  }
  static void ForwardPasses(float* data, std::ptrdiff_t h, const float* stage, void* work,
                            int mode) {
    // The data must already be in bit-reversed order, so the body runs one of the two bit-reversal
    // forwarders first.
    ComplexForwardPasses(data, static_cast<unsigned>(h), stage, work, mode);
  }
  static void InversePasses(float* data, std::ptrdiff_t h, const float* stage, void* work,
                            int mode) {
    ComplexInversePasses(data, static_cast<unsigned>(h), stage, work, mode);
  }
  static void InversePassesScaled(float* data, std::ptrdiff_t h, const float* stage, void* work,
                                  int mode, float scale) {
    ComplexInversePassesScaled(data, static_cast<unsigned>(h), stage, work, mode, scale);
  }
  static void ForwardLarge(const RealSpec* spec, const float* src, float* dst, int k,
                           void* work) {
    // k is the spec's order - 1, the log2 of the complex length. The body applies no scale after
    // this call.
    ComplexForwardLarge(spec, src, dst, k, work);
  }
  static void InverseLarge(const RealSpec* spec, const float* src, float* dst, int k,
                           void* work) {
    ComplexInverseLarge(spec, src, dst, k, work);
  }
  static void ForwardPostPassToPacked(float* data, int h, const float* table) {
    // This overwrites float 1, so the body reads dst[0] and dst[1] beforehand and stores Nyquist
    // at dst[n - 1] afterwards.
    RealForwardPostPassToPacked(data, h, table);
  }
  static void InversePrePassFromPacked(const float* src, float* dst, int h, const float* table) {
    RealInversePrePassFromPacked(src, dst, h, table);
  }
  // len counts floats, not complex values: order 7 passes n = 128 for h = 64.
  static void ApplyScale(float s, float* p, int len) { qx::ApplyScale(s, p, len); }
  // A null result makes the driver return StatusNoMemory before it writes to dst.
  static void* AllocBytes(int bytes) { return qx::AllocBytes(bytes); }
  static void FreeAligned(void* p) { FreeAlignedImpl(p); }
};

}  // namespace

TransformStatus RealForwardDriver(const float* src, float* dst, const RealSpec* spec, void* work) {
  // With a null work, any area the spec calls for is allocated and freed within this call.
  return RealForwardDriverBody<VariantSse2, DriverCalleesSse2>(src, dst, spec, work);
}

TransformStatus RealInverseDriver(const float* src, float* dst, const RealSpec* spec, void* work) {
  return RealInverseDriverBody<VariantSse2, DriverCalleesSse2>(src, dst, spec, work);
}

TransformStatus ForwardRealInPlaceImpl(float* srcdst, const RealSpec* spec, void* work) {
  // Equal pointers make the passes order permute in place instead of copying.
  return RealForwardDriver(srcdst, srcdst, spec, work);
}

TransformStatus InverseRealInPlaceImpl(float* srcdst, const RealSpec* spec, void* work) {
  // The packed input is overwritten by the real output.
  return RealInverseDriver(srcdst, srcdst, spec, work);
}

}  // namespace qx

// Template bodies of the real transform drivers, instantiated once per variant (inside an
// unnamed namespace of that variant's translation unit). C binds the variant's callees:
//   ForwardGroup(), InverseGroup()                  its kernel groups of kKernelTable
//   ForwardMid, InverseMid, InverseMidScaled        mid-size complex cores
//   BitReverseInPlace, BitReverseCopy, ForwardPasses, InversePasses, InversePassesScaled
//                                                   (passes order)
//   ForwardLarge, InverseLarge                      large-size transforms (scale inside)
//   ForwardPostPassToPacked, InversePrePassFromPacked   real split passes, fused with the
//                                                   moves between the two spectrum layouts
//   ApplyScale, AllocBytes, FreeAligned
#pragma once

#include <cstdint>
#include <cstring>

#include "transform/front_end/driver_traits.h"
#include "transform/front_end/real_spec.h"

namespace qx {
namespace {

// The work area of one call: the caller's buffer from its first 64-byte boundary, or one of
// the RealSpec's workBytes allocated for the call and freed by the destructor.
template <typename C>
class DriverWork {
 public:
  DriverWork(const RealSpec* spec, void* callerWork) {
    if (spec->workBytes <= 0) return;
    if (callerWork != nullptr) {
      const auto bits = reinterpret_cast<std::uintptr_t>(callerWork);
      area_ = reinterpret_cast<void*>((bits + 63) & ~std::uintptr_t{63});
    } else {
      owned_ = C::AllocBytes(spec->workBytes);
      area_ = owned_;
      failed_ = owned_ == nullptr;
    }
  }
  ~DriverWork() {
    if (owned_ != nullptr) C::FreeAligned(owned_);
  }
  DriverWork(const DriverWork&) = delete;
  DriverWork& operator=(const DriverWork&) = delete;

  bool failed() const { return failed_; }
  void* area() const { return area_; }

 private:
  void* area_ = nullptr;
  void* owned_ = nullptr;
  bool failed_ = false;
};

// KernelSpectrum -> PackedSpectrum in place (n > 2): Nyquist moves from float 1 to the end.
inline void KernelToPacked(float* p, std::ptrdiff_t n) {
  const float nyquist = p[1];
  std::memmove(p + 1, p + 2, static_cast<std::size_t>(n - 2) * sizeof(float));
  p[n - 1] = nyquist;
}

// PackedSpectrum of src -> KernelSpectrum in dst; src may equal dst.
inline void PackedToKernel(const float* src, float* dst, std::ptrdiff_t n) {
  if (n >= 2) {
    const float nyquist = src[n - 1];
    std::memmove(dst + 2, src + 1, static_cast<std::size_t>(n - 2) * sizeof(float));
    dst[1] = nyquist;
  }
  dst[0] = src[0];
}

inline TransformStatus CheckDriverArguments(const float* src, const float* dst,
                                            const RealSpec* spec) {
  if (spec == nullptr) return StatusNullPointer;
  if (spec->tag != kRealSpecTag) return StatusBadSpec;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  return StatusOk;
}

template <typename V, typename C>
TransformStatus RealForwardDriverBody(const float* src, float* dst, const RealSpec* spec,
                                      void* work) {
  using T = DriverTraits<V>;
  if (const TransformStatus s = CheckDriverArguments(src, dst, spec); s != StatusOk) return s;
  const int order = spec->order;
  const std::ptrdiff_t n = std::ptrdiff_t{1} << order;
  const auto& group = C::ForwardGroup();

  if (order <= T::kLastRealKernelOrder) {
    if (spec->scaleForward) {
      group.realScaledKernels[order](src, dst, spec->scale);
    } else {
      group.realKernels[order](src, dst);
    }
    if (n > 2) KernelToPacked(dst, n);
    return StatusOk;
  }

  DriverWork<C> w(spec, work);
  if (w.failed()) return StatusNoMemory;
  const int c = order - 1;
  const std::ptrdiff_t h = n / 2;

  if (order <= T::kLastComplexKernelOrder) {
    if (spec->scaleForward) {
      group.complexScaledKernels[c](src, dst, spec->scale);
    } else {
      group.complexKernels[c](src, dst);
    }
  } else if (order <= T::kLastMidOrder) {
    // Specs above kLastBuiltOrder are refused, so a band is reached only once it is built.
    if constexpr (T::kLastBuiltOrder > T::kLastComplexKernelOrder) {
      C::ForwardMid(src, dst, h, spec->stageTwiddles, spec->bitReverseTable, w.area());
      if (spec->scaleForward) C::ApplyScale(spec->scale, dst, static_cast<int>(n));
    }
  } else if (order == T::kPassesOrder) {
    if constexpr (T::kPassesOrder != 0 && T::kLastBuiltOrder >= T::kPassesOrder) {
      if (src == dst) {
        C::BitReverseInPlace(dst, h, spec->bitReverseTable);
      } else {
        C::BitReverseCopy(src, dst, h, spec->bitReverseTable);
      }
      C::ForwardPasses(dst, h, spec->stageTwiddles, w.area(), 1);
      if (spec->scaleForward) C::ApplyScale(spec->scale, dst, static_cast<int>(n));
    }
  } else {
    if constexpr (T::kLastBuiltOrder >= T::kFirstLargeOrder) {
      C::ForwardLarge(spec, src, dst, c, w.area());
    }
  }

  // Z[0] = a + ib gives DC = a + b and Nyquist = a - b. The post-pass turns Z[1 .. h-1] into
  // X[1 .. h-1] and stores them straight at their PackedSpectrum places (floats 1 ... n-2),
  // which is the KernelSpectrum result moved down by one float; Nyquist goes last.
  const float a = dst[0];
  const float b = dst[1];
  dst[0] = a + b;
  const float nyquist = a - b;
  C::ForwardPostPassToPacked(dst, static_cast<int>(h), spec->forwardSplitTwiddles);
  dst[n - 1] = nyquist;
  return StatusOk;
}

template <typename V, typename C>
TransformStatus RealInverseDriverBody(const float* src, float* dst, const RealSpec* spec,
                                      void* work) {
  using T = DriverTraits<V>;
  if (const TransformStatus s = CheckDriverArguments(src, dst, spec); s != StatusOk) return s;
  const int order = spec->order;
  const std::ptrdiff_t n = std::ptrdiff_t{1} << order;
  const auto& group = C::InverseGroup();

  if (order <= T::kLastRealKernelOrder) {
    PackedToKernel(src, dst, n);
    if (spec->scaleInverse) {
      group.realScaledKernels[order](dst, dst, spec->scale);
    } else {
      group.realKernels[order](dst, dst);
    }
    return StatusOk;
  }

  DriverWork<C> w(spec, work);
  if (w.failed()) return StatusNoMemory;
  const int c = order - 1;
  const std::ptrdiff_t h = n / 2;

  // The split pass reads X[1 .. h-1] at their PackedSpectrum places (floats 1 ... n-2) and
  // forms Z[1 .. h-1] at floats 2 ... n-1: the KernelSpectrum move and the pre-pass in one
  // sweep. Z[0] = (DC + Nyquist) + i (DC - Nyquist), with DC and Nyquist read first.
  const float a = src[0];
  const float b = src[n - 1];
  C::InversePrePassFromPacked(src, dst, static_cast<int>(h), spec->inverseSplitTwiddles);
  dst[0] = a + b;
  dst[1] = a - b;

  if (order <= T::kLastComplexKernelOrder) {
    if (spec->scaleInverse) {
      group.complexScaledKernels[c](dst, dst, spec->scale);
    } else {
      group.complexKernels[c](dst, dst);
    }
  } else if (order <= T::kLastMidOrder) {
    // The scaled cores multiply each value as their last stage stores it: the bits of a
    // separate ApplyScale pass, whose 1 and 0 special cases the RealSpec's 1/n or 1/sqrt(n) of
    // these orders never meets.
    if constexpr (T::kLastBuiltOrder > T::kLastComplexKernelOrder) {
      if (spec->scaleInverse) {
        C::InverseMidScaled(dst, dst, h, spec->stageTwiddles, spec->bitReverseTable, w.area(),
                            spec->scale);
      } else {
        C::InverseMid(dst, dst, h, spec->stageTwiddles, spec->bitReverseTable, w.area());
      }
    }
  } else if (order == T::kPassesOrder) {
    if constexpr (T::kPassesOrder != 0 && T::kLastBuiltOrder >= T::kPassesOrder) {
      C::BitReverseInPlace(dst, h, spec->bitReverseTable);
      if (spec->scaleInverse) {
        C::InversePassesScaled(dst, h, spec->stageTwiddles, w.area(), 1, spec->scale);
      } else {
        C::InversePasses(dst, h, spec->stageTwiddles, w.area(), 1);
      }
    }
  } else {
    if constexpr (T::kLastBuiltOrder >= T::kFirstLargeOrder) {
      C::InverseLarge(spec, dst, dst, c, w.area());
    }
  }
  return StatusOk;
}

}  // namespace
}  // namespace qx

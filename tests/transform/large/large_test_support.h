// Helpers of the large-size transform tests: the slot-0 real transforms with a spec holder,
// buffers that need not come from AllocFloats (order 29 is beyond it), and error measures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/real_fft_reference.h"
#include "transform/dispatch.h"
#include "transform/real_driver.h"
#include "transform/real_spec.h"

namespace qx::test {

// The real-transform operations of one variant (slot 0 through the dispatch tables by default,
// the others by their named routines).
struct SlotOps {
  const char* name;
  int slot;
  TransformStatus (*create)(RealSpec**, int order, int flag, int hint);
  TransformStatus (*release)(RealSpec*);
  TransformStatus (*forward)(const float*, float*, const RealSpec*, void*);
  TransformStatus (*inverse)(const float*, float*, const RealSpec*, void*);
};

inline const SlotOps& Slot0() {
  static const SlotOps ops = {"Sse2", kSlotSse2, kDispatchTables.createRealSpec[kSlotSse2],
                              kDispatchTables.releaseRealSpec[kSlotSse2],
                              kDispatchTables.forwardReal[kSlotSse2],
                              RealInverseDriver};
  return ops;
}

inline void PrintTo(const SlotOps& ops, std::ostream* os) { *os << ops.name; }

inline TransformStatus Forward(const float* src, float* dst, const RealSpec* spec,
                               const SlotOps& ops = Slot0()) {
  return ops.forward(src, dst, spec, nullptr);
}
inline TransformStatus InverseInPlace(float* p, const RealSpec* spec,
                                      const SlotOps& ops = Slot0()) {
  return ops.inverse(p, p, spec, nullptr);
}

class Spec {
 public:
  Spec(int order, int flag, const SlotOps& ops = Slot0()) : ops_(&ops) {
    EXPECT_EQ(ops.create(&spec_, order, flag, 0), StatusOk)
        << ops.name << " order " << order << " flag " << flag;
  }
  ~Spec() {
    if (spec_ != nullptr) ops_->release(spec_);
  }
  Spec(const Spec&) = delete;
  Spec& operator=(const Spec&) = delete;
  RealSpec* get() const { return spec_; }

 private:
  const SlotOps* ops_;
  RealSpec* spec_ = nullptr;
};

// p rounded up to the next 64-byte boundary.
inline void* AlignUp64Bytes(void* p) {
  const auto bits = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<void*>((bits + 63) & ~std::uintptr_t{63});
}

// count floats, offsetFloats past a 64-byte boundary, with 64 guard floats on each side.
class Floats {
 public:
  static constexpr std::size_t kGuard = 64;
  static constexpr std::uint32_t kGuardBits = 0x7fc0beefu;

  explicit Floats(std::size_t count, std::size_t offsetFloats = 0) : count_(count) {
    const std::size_t total = count + 2 * kGuard + 16;
    raw_ = static_cast<float*>(std::aligned_alloc(64, (total * 4 + 63) / 64 * 64));
    data_ = raw_ + kGuard + offsetFloats;
    for (std::size_t i = 0; i < kGuard; ++i) {
      std::memcpy(data_ - 1 - i, &kGuardBits, 4);
      std::memcpy(data_ + count_ + i, &kGuardBits, 4);
    }
  }
  ~Floats() { std::free(raw_); }
  Floats(const Floats&) = delete;
  Floats& operator=(const Floats&) = delete;

  float* data() { return data_; }
  const float* data() const { return data_; }
  float& operator[](std::size_t i) { return data_[i]; }
  float operator[](std::size_t i) const { return data_[i]; }

  bool GuardsIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (std::memcmp(data_ - 1 - i, &kGuardBits, 4) != 0) return false;
      if (std::memcmp(data_ + count_ + i, &kGuardBits, 4) != 0) return false;
    }
    return true;
  }

 private:
  std::size_t count_;
  float* raw_;
  float* data_;
};

// sqrt(sum (got - want)^2 / sum want^2) over n values, want(i) given as a function.
template <typename Want>
double RelativeRms(const float* got, std::size_t n, Want want) {
  double num = 0.0;
  double den = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = want(i);
    const double d = static_cast<double>(got[i]) - w;
    num += d * d;
    den += w * w;
  }
  return den == 0.0 ? (num == 0.0 ? 0.0 : INFINITY) : std::sqrt(num / den);
}

// The factor a spec of this flag applies in one direction.
inline double ScaleOf(int flag, int order, bool forward) {
  const double n = std::ldexp(1.0, order);
  switch (flag) {
    case ScaleForwardByN:
      return forward ? 1.0 / n : 1.0;
    case ScaleInverseByN:
      return forward ? 1.0 : 1.0 / n;
    case ScaleBothBySqrtN:
      return 1.0 / std::sqrt(n);
    default:
      return 1.0;
  }
}

inline constexpr double kMaxRelativeRms = 2e-6;

// Forward and inverse of one order and flag against the reference spectrum `ref` of the
// hashed signal of `seed`: out of place with the source checked untouched, in place with the
// same bits, the destination `offset` floats past alignment; the inverse of ref in place.
template <typename Ref>
void CheckOrder(int order, int flag, std::uint64_t seed, const Ref* ref, std::size_t offset,
                const SlotOps& ops = Slot0()) {
  const std::size_t n = std::size_t{1} << order;
  Spec spec(order, flag, ops);
  ASSERT_NE(spec.get(), nullptr);
  const double fs = ScaleOf(flag, order, true);
  const double is = ScaleOf(flag, order, false);
  SCOPED_TRACE(::testing::Message() << ops.name << " order " << order << " flag " << flag
                                    << " offset " << offset);
  Floats src(n, (offset + 3) % 16);
  {
    Floats dst(n, offset);
    for (std::size_t i = 0; i < n; ++i) src[i] = HashedSample(seed, i);
    ASSERT_EQ(Forward(src.data(), dst.data(), spec.get(), ops), StatusOk);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < n; ++i) changed += src[i] != HashedSample(seed, i);
    EXPECT_EQ(changed, 0u) << "source written";
    EXPECT_LE(RelativeRms(dst.data(), n,
                          [&](std::size_t i) { return static_cast<double>(ref[i]) * fs; }),
              kMaxRelativeRms)
        << "forward";
    // In place in the source buffer gives the same bits.
    ASSERT_EQ(Forward(src.data(), src.data(), spec.get(), ops), StatusOk);
    EXPECT_EQ(std::memcmp(src.data(), dst.data(), 4 * n), 0) << "in place differs";
    EXPECT_TRUE(src.GuardsIntact() && dst.GuardsIntact());
  }
  for (std::size_t i = 0; i < n; ++i) src[i] = static_cast<float>(ref[i]);
  ASSERT_EQ(InverseInPlace(src.data(), spec.get(), ops), StatusOk);
  const double gain = static_cast<double>(n) * is;
  EXPECT_LE(RelativeRms(src.data(), n,
                        [&](std::size_t i) {
                          return static_cast<double>(HashedSample(seed, i)) * gain;
                        }),
            kMaxRelativeRms)
      << "inverse";
  EXPECT_TRUE(src.GuardsIntact());
}

}  // namespace qx::test

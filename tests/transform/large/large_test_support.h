// Helpers of the large-size transform tests: the real transforms of a slot with a spec holder,
// buffers that need not come from AllocFloats (order 29 is beyond it), and error measures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "support/real_fft_reference.h"
#include "support/variant_cpu.h"
#include "transform/front_end/dispatch.h"
#include "transform/front_end/real_driver.h"
#include "transform/front_end/real_spec.h"

namespace qx::test {

// The real transforms of one dispatch slot (slot 0 unless named).
inline TransformStatus Forward(const float* src, float* dst, const RealSpec* spec,
                               int slot = kSlotSse2) {
  return kDispatchTables.forwardReal[slot](src, dst, spec, nullptr);
}
inline TransformStatus InverseInPlace(float* p, const RealSpec* spec, int slot = kSlotSse2) {
  return kDispatchTables.inverseRealInPlace[slot](p, spec, nullptr);
}
// The slot's inverse driver itself, which the dispatch reaches only in place.
inline TransformStatus Inverse(const float* src, float* dst, const RealSpec* spec, int slot) {
  switch (slot) {
    case kSlotSsse3:
      return RealInverseDriverV2(src, dst, spec, nullptr);
    case kSlotSse2InOrder:
      return RealInverseDriverV3(src, dst, spec, nullptr);
    case kSlotSse41:
      return RealInverseDriverV4(src, dst, spec, nullptr);
    case kSlotAvx:
      return RealInverseDriverV5(src, dst, spec, nullptr);
    case kSlotAvxFma:
      return RealInverseDriverV6(src, dst, spec, nullptr);
    default:
      return RealInverseDriver(src, dst, spec, nullptr);
  }
}

class Spec {
 public:
  Spec(int order, int flag, int slot = kSlotSse2) : slot_(slot) {
    EXPECT_EQ(kDispatchTables.createRealSpec[slot](&spec_, order, flag, 0), StatusOk)
        << "order " << order << " flag " << flag << " slot " << slot;
  }
  ~Spec() {
    if (spec_ != nullptr) kDispatchTables.releaseRealSpec[slot_](spec_);
  }
  Spec(const Spec&) = delete;
  Spec& operator=(const Spec&) = delete;
  RealSpec* get() const { return spec_; }

 private:
  int slot_;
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

// One slot at one real order, as a test parameter.
struct SlotOrder {
  int slot;
  int order;
};
inline void PrintTo(const SlotOrder& p, std::ostream* os) {
  *os << "slot " << p.slot << " order " << p.order;
}
inline std::vector<SlotOrder> SlotOrders(std::initializer_list<int> slots, int first, int last) {
  std::vector<SlotOrder> out;
  for (int slot : slots) {
    for (int order = first; order <= last; ++order) out.push_back({slot, order});
  }
  return out;
}
inline std::string SlotOrderName(const ::testing::TestParamInfo<SlotOrder>& p) {
  return "Slot" + std::to_string(p.param.slot) + "_Order" + std::to_string(p.param.order);
}

// Forward and inverse of one order and flag in one slot against the reference spectrum `ref`
// of the hashed signal of `seed`: out of place with the source checked untouched, in place with
// the same bits, the destination `offset` floats past alignment; the inverse of ref in place,
// and out of place (source untouched) with the same bits.
template <typename Ref>
void CheckOrder(int order, int flag, std::uint64_t seed, const Ref* ref, std::size_t offset,
                int slot = kSlotSse2) {
  const std::size_t n = std::size_t{1} << order;
  Spec spec(order, flag, slot);
  ASSERT_NE(spec.get(), nullptr);
  const double fs = ScaleOf(flag, order, true);
  const double is = ScaleOf(flag, order, false);
  SCOPED_TRACE(::testing::Message() << "slot " << slot << " order " << order << " flag " << flag
                                    << " offset " << offset);
  Floats src(n, (offset + 3) % 16);
  Floats dst(n, offset);
  for (std::size_t i = 0; i < n; ++i) src[i] = HashedSample(seed, i);
  ASSERT_EQ(Forward(src.data(), dst.data(), spec.get(), slot), StatusOk);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < n; ++i) changed += src[i] != HashedSample(seed, i);
  EXPECT_EQ(changed, 0u) << "source written";
  EXPECT_LE(
      RelativeRms(dst.data(), n, [&](std::size_t i) { return static_cast<double>(ref[i]) * fs; }),
      kMaxRelativeRms)
      << "forward";
  // In place in the source buffer gives the same bits.
  ASSERT_EQ(Forward(src.data(), src.data(), spec.get(), slot), StatusOk);
  EXPECT_EQ(std::memcmp(src.data(), dst.data(), 4 * n), 0) << "in place differs";
  EXPECT_TRUE(src.GuardsIntact() && dst.GuardsIntact());

  // The inverse of ref out of place (the driver body), then in place with the same bits.
  for (std::size_t i = 0; i < n; ++i) src[i] = static_cast<float>(ref[i]);
  ASSERT_EQ(Inverse(src.data(), dst.data(), spec.get(), slot), StatusOk);
  changed = 0;
  for (std::size_t i = 0; i < n; ++i) changed += src[i] != static_cast<float>(ref[i]);
  EXPECT_EQ(changed, 0u) << "inverse source written";
  ASSERT_EQ(InverseInPlace(src.data(), spec.get(), slot), StatusOk);
  EXPECT_EQ(std::memcmp(src.data(), dst.data(), 4 * n), 0) << "inverse in place differs";
  const double gain = static_cast<double>(n) * is;
  EXPECT_LE(
      RelativeRms(src.data(), n,
                  [&](std::size_t i) { return static_cast<double>(HashedSample(seed, i)) * gain; }),
      kMaxRelativeRms)
      << "inverse";
  EXPECT_TRUE(src.GuardsIntact() && dst.GuardsIntact());
}

// Slots a and b give the same bits at this order: forward out of place and inverse in place
// (of a's forward result), unscaled and with the non-power-of-two factor 1/sqrt(n).
inline void ExpectSlotsAgreeBitForBit(int a, int b, int order) {
  if (!VariantRunsHere(a) || !VariantRunsHere(b)) return;
  const std::size_t n = std::size_t{1} << order;
  for (int flag : {ScaleNone, ScaleBothBySqrtN}) {
    SCOPED_TRACE(::testing::Message()
                 << "slots " << a << " and " << b << " order " << order << " flag " << flag);
    Spec specA(order, flag, a), specB(order, flag, b);
    ASSERT_TRUE(specA.get() != nullptr && specB.get() != nullptr);
    Floats src(n), outA(n), outB(n);
    for (std::size_t i = 0; i < n; ++i) src[i] = HashedSample(90 + order, i);
    ASSERT_EQ(Forward(src.data(), outA.data(), specA.get(), a), StatusOk);
    ASSERT_EQ(Forward(src.data(), outB.data(), specB.get(), b), StatusOk);
    EXPECT_EQ(std::memcmp(outA.data(), outB.data(), 4 * n), 0) << "forward";
    std::memcpy(outB.data(), outA.data(), 4 * n);
    ASSERT_EQ(InverseInPlace(outA.data(), specA.get(), a), StatusOk);
    ASSERT_EQ(InverseInPlace(outB.data(), specB.get(), b), StatusOk);
    EXPECT_EQ(std::memcmp(outA.data(), outB.data(), 4 * n), 0) << "inverse";
  }
}

}  // namespace qx::test

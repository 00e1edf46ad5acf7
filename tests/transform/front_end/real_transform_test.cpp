// Forward and inverse real transforms through the dispatch slots, against a double-precision
// reference: every order the build runs, every scaling, in place and out of place, buffers off
// alignment, caller work buffers, and the statuses with their checking order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/reference_dft.h"
#include "support/variant_cpu.h"
#include "transform/front_end/dispatch.h"
#include "transform/front_end/driver_traits.h"
#include "transform/front_end/real_driver.h"
#include "transform/memory/aligned_memory.h"
#include "transform/transform.h"

namespace qx {
namespace {

using test::GuardedBuffer;
using test::RelativeRmsError;

// The slots under test and the last order each one runs here (at most 17; below that the
// variant's last built order).
struct SlotCase {
  int slot;
  int lastOrder;
};
void PrintTo(const SlotCase& c, std::ostream* os) { *os << "slot " << c.slot; }

std::vector<double> RandomSignal(int order, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> x(std::size_t{1} << order);
  for (auto& v : x) v = static_cast<double>(static_cast<float>(dist(rng)));
  return x;
}

// The operations of one dispatch slot.
struct Slot {
  int index;
  TransformStatus Create(RealSpec** out, int order, int flag) const {
    return kDispatchTables.createRealSpec[index](out, order, flag, 0);
  }
  TransformStatus Release(RealSpec* spec) const {
    return kDispatchTables.releaseRealSpec[index](spec);
  }
  TransformStatus Forward(const float* src, float* dst, const RealSpec* spec, void* work) const {
    return kDispatchTables.forwardReal[index](src, dst, spec, work);
  }
  TransformStatus ForwardInPlace(float* p, const RealSpec* spec, void* work) const {
    return kDispatchTables.forwardRealInPlace[index](p, spec, work);
  }
  TransformStatus InverseInPlace(float* p, const RealSpec* spec, void* work) const {
    return kDispatchTables.inverseRealInPlace[index](p, spec, work);
  }
  // The slot's inverse driver itself, which the dispatch reaches only in place.
  TransformStatus Inverse(const float* src, float* dst, const RealSpec* spec, void* work) const {
    switch (index) {
      case kSlotSsse3:
        return RealInverseDriverV2(src, dst, spec, work);
      case kSlotSse2InOrder:
        return RealInverseDriverV3(src, dst, spec, work);
      case kSlotSse41:
        return RealInverseDriverV4(src, dst, spec, work);
      case kSlotAvx:
        return RealInverseDriverV5(src, dst, spec, work);
      case kSlotAvxFma:
        return RealInverseDriverV6(src, dst, spec, work);
      default:
        return RealInverseDriver(src, dst, spec, work);
    }
  }
};

// A spec of one slot, released at the end of the scope.
class SpecHolder {
 public:
  SpecHolder(const Slot& slot, int order, int flag) : slot_(slot) {
    EXPECT_EQ(slot.Create(&spec_, order, flag), StatusOk) << "order " << order;
  }
  ~SpecHolder() {
    if (spec_ != nullptr) slot_.Release(spec_);
  }
  SpecHolder(const SpecHolder&) = delete;
  SpecHolder& operator=(const SpecHolder&) = delete;
  const RealSpec* get() const { return spec_; }

 private:
  Slot slot_;
  RealSpec* spec_ = nullptr;
};

class RealTransform : public ::testing::TestWithParam<SlotCase> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
  Slot slot{GetParam().slot};
  int lastOrder = GetParam().lastOrder;
};

double ScaleOf(int flag, int order, bool forward) {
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

TEST_P(RealTransform, ForwardAndInverseMatchTheReferenceAtEveryOrderAndScaling) {
  for (int order = 0; order <= lastOrder; ++order) {
    const std::size_t n = std::size_t{1} << order;
    const auto x = RandomSignal(order, 100u + static_cast<unsigned>(order));
    const auto spectrum = test::RealForwardPacked(x);
    for (int flag : {ScaleForwardByN, ScaleInverseByN, ScaleBothBySqrtN, ScaleNone}) {
      SpecHolder spec(slot, order, flag);
      ASSERT_NE(spec.get(), nullptr);
      GuardedBuffer in(n), out(n);
      for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<float>(x[i]);
      ASSERT_EQ(slot.Forward(in.data(), out.data(), spec.get(), nullptr), StatusOk);
      auto want = spectrum;
      for (auto& v : want) v *= ScaleOf(flag, order, true);
      EXPECT_LE(RelativeRmsError(out.data(), want), 1e-6)
          << "forward order " << order << " flag " << flag;
      // Inverse of the exact spectrum.
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(spectrum[i]);
      ASSERT_EQ(slot.InverseInPlace(out.data(), spec.get(), nullptr), StatusOk);
      auto back = test::RealInversePacked(spectrum);
      for (auto& v : back) v *= ScaleOf(flag, order, false);
      EXPECT_LE(RelativeRmsError(out.data(), back), 1e-6)
          << "inverse order " << order << " flag " << flag;
      // Round trip: forward then inverse gives x times the product of both scales (n for
      // ScaleNone, 1 for the others).
      ASSERT_EQ(slot.Forward(in.data(), out.data(), spec.get(), nullptr), StatusOk);
      ASSERT_EQ(slot.InverseInPlace(out.data(), spec.get(), nullptr), StatusOk);
      auto trip = x;
      const double gain = flag == ScaleNone ? static_cast<double>(n) : 1.0;
      for (auto& v : trip) v *= gain;
      EXPECT_LE(RelativeRmsError(out.data(), trip), 1e-6) << "round trip order " << order;
      EXPECT_TRUE(in.GuardsIntact() && out.GuardsIntact()) << order;
    }
  }
}

// Order 2 by hand: unit impulses at 0 and 1, and the 1- and 2-point cases.
TEST_P(RealTransform, SmallOrdersGiveTheirExactSpectra) {
  struct Case {
    int order;
    std::vector<float> in, want;
  };
  const Case cases[] = {
      {0, {3.5f}, {3.5f}},
      {1, {1.0f, 2.0f}, {3.0f, -1.0f}},
      {2, {1, 0, 0, 0}, {1, 1, 0, 1}},
      {2, {0, 1, 0, 0}, {1, 0, -1, -1}},
  };
  for (const auto& c : cases) {
    SpecHolder spec(slot, c.order, ScaleNone);
    std::vector<float> out(c.in.size());
    ASSERT_EQ(slot.Forward(c.in.data(), out.data(), spec.get(), nullptr), StatusOk);
    EXPECT_EQ(out, c.want) << "order " << c.order;
  }
}

// In place equals out of place bit for bit, the out-of-place source stays as it was, and
// buffers off 64-byte alignment give the very same bits.
TEST_P(RealTransform, InPlaceOutOfPlaceAndOffsetsGiveIdenticalBits) {
  for (int order : {0, 1, 3, 4, 5, 6, 7, 8, 11, 12, 16, 17}) {
    if (order > lastOrder) break;
    const std::size_t n = std::size_t{1} << order;
    const auto x = RandomSignal(order, 7u);
    SpecHolder spec(slot, order, ScaleInverseByN);
    GuardedBuffer src(n), ref(n);
    for (std::size_t i = 0; i < n; ++i) src[i] = static_cast<float>(x[i]);
    ASSERT_EQ(slot.Forward(src.data(), ref.data(), spec.get(), nullptr), StatusOk);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(src[i], static_cast<float>(x[i]));
    for (std::size_t offset : {0u, 1u, 2u, 3u, 5u}) {
      GuardedBuffer a(n, offset), b(n, offset), c(n, (offset + 2) % 16);
      for (std::size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<float>(x[i]);
      ASSERT_EQ(slot.ForwardInPlace(a.data(), spec.get(), nullptr), StatusOk);
      ASSERT_EQ(slot.Forward(b.data(), b.data(), spec.get(), nullptr), StatusOk);
      ASSERT_EQ(slot.Forward(src.data(), c.data(), spec.get(), nullptr), StatusOk);
      ASSERT_EQ(std::memcmp(a.data(), ref.data(), 4 * n), 0) << order << " +" << offset;
      ASSERT_EQ(std::memcmp(b.data(), ref.data(), 4 * n), 0) << order << " +" << offset;
      ASSERT_EQ(std::memcmp(c.data(), ref.data(), 4 * n), 0) << order << " +" << offset;
      // The inverse off alignment equals the aligned inverse.
      GuardedBuffer d(n), e(n, offset);
      std::memcpy(d.data(), ref.data(), 4 * n);
      std::memcpy(e.data(), ref.data(), 4 * n);
      ASSERT_EQ(slot.InverseInPlace(d.data(), spec.get(), nullptr), StatusOk);
      ASSERT_EQ(slot.InverseInPlace(e.data(), spec.get(), nullptr), StatusOk);
      ASSERT_EQ(std::memcmp(d.data(), e.data(), 4 * n), 0) << order << " +" << offset;
      EXPECT_TRUE(a.GuardsIntact() && b.GuardsIntact() && c.GuardsIntact() && e.GuardsIntact());
    }
  }
}

// Power-of-two factors scale exactly, so a scaled transform must give, bit for bit, the
// unscaled one times 1/n: the factor is applied once, in every band (the large-size transforms
// scale inside) and both directions. The
// inverse body also runs out of place (the dispatch reaches it only in place) with the same
// bits, leaving its source as it was.
TEST_P(RealTransform, ScalingByNIsTheUnscaledResultTimesOneOverNBitForBit) {
  // The first large orders too, where the slot runs them.
  for (int order = 0; order <= std::min(lastOrder, 19); ++order) {
    const std::size_t n = std::size_t{1} << order;
    const float scale = 1.0f / static_cast<float>(n);
    const auto x = RandomSignal(order, 500u + static_cast<unsigned>(order));
    SpecHolder plain(slot, order, ScaleNone), forward(slot, order, ScaleForwardByN),
        inverse(slot, order, ScaleInverseByN);
    std::vector<float> in(n), a(n), b(n), c(n);
    for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<float>(x[i]);
    ASSERT_EQ(slot.Forward(in.data(), a.data(), plain.get(), nullptr), StatusOk);
    ASSERT_EQ(slot.Forward(in.data(), b.data(), forward.get(), nullptr), StatusOk);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(b[i], a[i] * scale) << order << " " << i;
    b = a;
    ASSERT_EQ(slot.InverseInPlace(a.data(), plain.get(), nullptr), StatusOk);
    c = b;
    ASSERT_EQ(slot.InverseInPlace(c.data(), inverse.get(), nullptr), StatusOk);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(c[i], a[i] * scale) << order << " " << i;
    std::vector<float> d(n), spectrum = b;
    ASSERT_EQ(slot.Inverse(spectrum.data(), d.data(), inverse.get(), nullptr), StatusOk);
    EXPECT_EQ(d, c) << order;
    EXPECT_EQ(spectrum, b) << order;
  }
}

// A caller's work buffer is used from its first 64-byte boundary for workBytes, and gives the
// same bits as the driver's own buffer; the driver then allocates nothing.
TEST_P(RealTransform, CallerWorkBufferIsUsedFromItsFirst64ByteBoundary) {
  static int mallocs = 0;
  const MemoryHooks saved = gMemoryHooks;
  for (int order : {7, 10, 13, 16, 17}) {
    if (order > lastOrder) break;
    if (order == 7 && GetParam().slot >= kSlotAvx) continue;  // 64-point kernels: no work
    const std::size_t n = std::size_t{1} << order;
    SpecHolder spec(slot, order, ScaleInverseByN);
    const int workBytes = spec.get()->workBytes;
    ASSERT_GT(workBytes, 0);
    const auto x = RandomSignal(order, 3u);
    std::vector<float> ref(n), got(n);
    for (std::size_t i = 0; i < n; ++i) ref[i] = got[i] = static_cast<float>(x[i]);
    ASSERT_EQ(slot.ForwardInPlace(ref.data(), spec.get(), nullptr), StatusOk);

    std::vector<std::uint8_t> raw(static_cast<std::size_t>(workBytes) + 256, 0x5a);
    const auto base = (reinterpret_cast<std::uintptr_t>(raw.data()) + 63) & ~std::uintptr_t{63};
    auto* work = reinterpret_cast<std::uint8_t*>(base + 8);  // 8 bytes past a boundary
    const std::size_t first = static_cast<std::size_t>(work + 56 - raw.data());
    gMemoryHooks.malloc = [](std::size_t bytes) {
      ++mallocs;
      return std::malloc(bytes);
    };
    mallocs = 0;
    ASSERT_EQ(slot.ForwardInPlace(got.data(), spec.get(), work), StatusOk);
    ASSERT_EQ(slot.InverseInPlace(ref.data(), spec.get(), work), StatusOk);
    gMemoryHooks = saved;
    EXPECT_EQ(mallocs, 0);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (i >= first && i < first + static_cast<std::size_t>(workBytes)) continue;
      ASSERT_EQ(raw[i], 0x5a) << "order " << order << " byte " << i;
    }
    // Same bits as with the driver's own work buffer.
    std::vector<float> again(n);
    for (std::size_t i = 0; i < n; ++i) again[i] = static_cast<float>(x[i]);
    ASSERT_EQ(slot.ForwardInPlace(again.data(), spec.get(), nullptr), StatusOk);
    EXPECT_EQ(std::memcmp(got.data(), again.data(), 4 * n), 0);
  }
}

TEST_P(RealTransform, BadArgumentsAreRejectedInOrderBeforeAnythingIsWritten) {
  const int order = std::min(8, lastOrder);
  SpecHolder spec(slot, order, ScaleInverseByN);
  std::vector<float> src(std::size_t{1} << order, 1.0f), dst(std::size_t{1} << order, 2.0f);
  RealSpec bad = *spec.get();
  bad.tag = 0;
  EXPECT_EQ(slot.Forward(nullptr, nullptr, nullptr, nullptr), StatusNullPointer);
  EXPECT_EQ(slot.Forward(nullptr, nullptr, &bad, nullptr), StatusBadSpec);
  EXPECT_EQ(slot.Forward(nullptr, dst.data(), spec.get(), nullptr), StatusNullPointer);
  EXPECT_EQ(slot.Forward(src.data(), nullptr, spec.get(), nullptr), StatusNullPointer);
  EXPECT_EQ(slot.Forward(src.data(), dst.data(), &bad, nullptr), StatusBadSpec);
  EXPECT_EQ(slot.ForwardInPlace(nullptr, nullptr, nullptr), StatusNullPointer);
  EXPECT_EQ(slot.ForwardInPlace(nullptr, &bad, nullptr), StatusBadSpec);
  EXPECT_EQ(slot.ForwardInPlace(nullptr, spec.get(), nullptr), StatusNullPointer);
  EXPECT_EQ(slot.InverseInPlace(nullptr, nullptr, nullptr), StatusNullPointer);
  EXPECT_EQ(slot.InverseInPlace(dst.data(), &bad, nullptr), StatusBadSpec);
  EXPECT_EQ(slot.InverseInPlace(nullptr, spec.get(), nullptr), StatusNullPointer);
  for (float v : dst) ASSERT_EQ(v, 2.0f);

  // A failing work allocation: StatusNoMemory with dst untouched, in both directions.
  if (spec.get()->workBytes == 0) return;
  static bool failing = false;
  const MemoryHooks saved = gMemoryHooks;
  gMemoryHooks.malloc = [](std::size_t bytes) { return failing ? nullptr : std::malloc(bytes); };
  failing = true;
  EXPECT_EQ(slot.Forward(src.data(), dst.data(), spec.get(), nullptr), StatusNoMemory);
  EXPECT_EQ(slot.InverseInPlace(dst.data(), spec.get(), nullptr), StatusNoMemory);
  failing = false;
  gMemoryHooks = saved;
  for (float v : dst) ASSERT_EQ(v, 2.0f);
}

// Orders above those a slot runs are refused before anything is allocated.
TEST_P(RealTransform, SpecsAboveTheBuiltOrdersAreRefused) {
  static int mallocs = 0;
  const MemoryHooks saved = gMemoryHooks;
  gMemoryHooks.malloc = [](std::size_t bytes) {
    ++mallocs;
    return std::malloc(bytes);
  };
  mallocs = 0;
  for (int order = test::LastBuiltOrder(slot.index) + 1; order <= kMaxRealOrder; ++order) {
    RealSpec* spec = nullptr;
    EXPECT_EQ(slot.Create(&spec, order, ScaleInverseByN), StatusBadOrder) << order;
    EXPECT_EQ(spec, nullptr);
  }
  gMemoryHooks = saved;
  EXPECT_EQ(mallocs, 0);
}

// The kernels of the 128-bit variants are copies of one another and their split passes round
// alike, so over the kernel band (orders 0 to 6) every one of their slots gives slot 0's bits,
// each scaling, both directions, aligned or not. Instantiated for the 128-bit slots only.
class RealTransform128Bit : public RealTransform {};

TEST_P(RealTransform128Bit, KernelBandGivesSlotZerosBits) {
  const Slot zero{kSlotSse2};
  const int last = std::min(lastOrder, DriverTraits<VariantSse2>::kLastComplexKernelOrder);
  for (int order = 0; order <= last; ++order) {
    const std::size_t n = std::size_t{1} << order;
    const auto x = RandomSignal(order, 900u + static_cast<unsigned>(order));
    for (int flag : {ScaleForwardByN, ScaleInverseByN, ScaleBothBySqrtN, ScaleNone}) {
      SpecHolder mine(slot, order, flag), ref(zero, order, flag);
      for (std::size_t offset : {0u, 1u}) {
        GuardedBuffer a(n, offset), b(n, offset);
        for (std::size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<float>(x[i]);
        ASSERT_EQ(slot.ForwardInPlace(a.data(), mine.get(), nullptr), StatusOk);
        ASSERT_EQ(zero.ForwardInPlace(b.data(), ref.get(), nullptr), StatusOk);
        ASSERT_EQ(std::memcmp(a.data(), b.data(), 4 * n), 0) << "forward " << order << " " << flag;
        ASSERT_EQ(slot.InverseInPlace(a.data(), mine.get(), nullptr), StatusOk);
        ASSERT_EQ(zero.InverseInPlace(b.data(), ref.get(), nullptr), StatusOk);
        ASSERT_EQ(std::memcmp(a.data(), b.data(), 4 * n), 0) << "inverse " << order << " " << flag;
      }
    }
  }
}

std::string SlotName(const ::testing::TestParamInfo<SlotCase>& p) {
  return "Slot" + std::to_string(p.param.slot);
}

const SlotCase kSlotCases[] = {SlotCase{0, 17},
                               SlotCase{1, 17},
                               SlotCase{2, std::min(17, test::LastBuiltOrder(2))},
                               SlotCase{3, std::min(17, test::LastBuiltOrder(3))},
                               SlotCase{4, std::min(17, test::LastBuiltOrder(4))},
                               SlotCase{5, std::min(17, test::LastBuiltOrder(5))},
                               SlotCase{6, std::min(17, test::LastBuiltOrder(6))}};

INSTANTIATE_TEST_SUITE_P(Slots, RealTransform, ::testing::ValuesIn(kSlotCases), SlotName);
// Slots 0 to 4.
INSTANTIATE_TEST_SUITE_P(Slots, RealTransform128Bit,
                         ::testing::ValuesIn(kSlotCases, kSlotCases + kSlotSse41 + 1), SlotName);

// Slot 1 holds the bodies of slot 0; the entry points run slot 0.
TEST(Dispatch, SlotOneIsSlotZeroAndTheEntryPointsRunIt) {
  EXPECT_EQ(gVariantIndex, 0);
  EXPECT_EQ(kDispatchTables.forwardReal[0], kDispatchTables.forwardReal[1]);
  EXPECT_EQ(kDispatchTables.inverseRealInPlace[0], kDispatchTables.inverseRealInPlace[1]);
  RealSpec* spec = nullptr;
  ASSERT_EQ(CreateRealSpec(&spec, 9, ScaleInverseByN, 1), StatusOk);
  float* a = AllocFloats(512);
  float* b = AllocFloats(512);
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 512; ++i) a[i] = b[i] = std::sin(0.1f * static_cast<float>(i));
  ASSERT_EQ(ForwardRealInPlace(a, spec, nullptr), StatusOk);
  ASSERT_EQ(kDispatchTables.forwardReal[1](b, b, spec, nullptr), StatusOk);
  EXPECT_EQ(std::memcmp(a, b, 2048), 0);
  ASSERT_EQ(MultiplyPackedSpectrum(a, b, 512), StatusOk);
  ASSERT_EQ(InverseRealInPlace(b, spec, nullptr), StatusOk);
  FreeAligned(a);
  FreeAligned(b);
  EXPECT_EQ(ReleaseRealSpec(spec), StatusOk);
}

}  // namespace
}  // namespace qx

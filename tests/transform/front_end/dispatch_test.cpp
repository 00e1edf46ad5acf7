// The dispatch layer: every table entry is the body of its slot's variant, and with the
// processor index set to a slot each of the eight entry points hands its call to that body
// (same statuses, same allocations, same bits).
#include "transform/front_end/dispatch.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/scoped_variant_index.h"
#include "support/variant_cpu.h"
#include "transform/front_end/real_driver.h"
#include "transform/front_end/real_spec.h"
#include "transform/front_end/scaling.h"
#include "transform/memory/aligned_memory.h"
#include "transform/transform.h"

namespace qx {
namespace {

using test::ScopedVariantIndex;

// The bodies of each slot: slot 1 repeats slot 0, and the variants share the memory, release
// and multiply bodies as listed.
// clang-format off
const TransformOps kBodies[kSlotCount] = {
  {FreeAlignedImpl, ReleaseRealSpecImpl, InverseRealInPlaceImpl, MultiplyPackedSpectrumImpl,
   ForwardRealInPlaceImpl, RealForwardDriver, CreateRealSpecImpl, AllocFloatsImpl},  // slot 0
  {FreeAlignedImpl, ReleaseRealSpecImpl, InverseRealInPlaceImpl, MultiplyPackedSpectrumImpl,
   ForwardRealInPlaceImpl, RealForwardDriver, CreateRealSpecImpl, AllocFloatsImpl},  // slot 1
  {FreeAlignedImplV2, ReleaseRealSpecImpl, InverseRealInPlaceImplV2, MultiplyPackedSpectrumImplV2,
   ForwardRealInPlaceImplV2, RealForwardDriverV2, CreateRealSpecImplV2, AllocFloatsImplV2},  // slot 2
  {FreeAlignedImplV2, ReleaseRealSpecImplV3, InverseRealInPlaceImplV3, MultiplyPackedSpectrumImplV2,
   ForwardRealInPlaceImplV3, RealForwardDriverV3, CreateRealSpecImplV3, AllocFloatsImplV2},  // slot 3
  {FreeAlignedImpl, ReleaseRealSpecImpl, InverseRealInPlaceImplV4, MultiplyPackedSpectrumImpl,
   ForwardRealInPlaceImplV4, RealForwardDriverV4, CreateRealSpecImplV4, AllocFloatsImpl},  // slot 4
  {FreeAlignedImplV5, ReleaseRealSpecImplV5, InverseRealInPlaceImplV5, MultiplyPackedSpectrumImplV5,
   ForwardRealInPlaceImplV5, RealForwardDriverV5, CreateRealSpecImplV5, AllocFloatsImplV5},  // slot 5
  {FreeAlignedImplV5, ReleaseRealSpecImplV5, InverseRealInPlaceImplV6, MultiplyPackedSpectrumImplV6,
   ForwardRealInPlaceImplV6, RealForwardDriverV6, CreateRealSpecImplV6, AllocFloatsImplV5},  // slot 6
};
// clang-format on

TEST(DispatchTables, EverySlotHoldsTheBodiesOfItsVariant) {
  // The table is checked in two ways: column by column through kDispatchTables, which names the
  // entry at fault, and as a whole through SlotOps, which gathers one slot's entries into a
  // TransformOps.
  for (int s = 0; s < kSlotCount; ++s) {
    const TransformOps& want = kBodies[s];
    const DispatchTables& t = kDispatchTables;
    EXPECT_EQ(t.freeAligned[s], want.freeAligned) << "T0 slot " << s;
    EXPECT_EQ(t.releaseRealSpec[s], want.releaseRealSpec) << "T1 slot " << s;
    EXPECT_EQ(t.inverseRealInPlace[s], want.inverseRealInPlace) << "T2 slot " << s;
    EXPECT_EQ(t.multiplyPackedSpectrum[s], want.multiplyPackedSpectrum) << "T3 slot " << s;
    EXPECT_EQ(t.forwardRealInPlace[s], want.forwardRealInPlace) << "T4 slot " << s;
    EXPECT_EQ(t.forwardReal[s], want.forwardReal) << "T5 slot " << s;
    EXPECT_EQ(t.createRealSpec[s], want.createRealSpec) << "T6 slot " << s;
    EXPECT_EQ(t.allocFloats[s], want.allocFloats) << "T7 slot " << s;
    const TransformOps ops = SlotOps(s);
    // TransformOps is filled with eight function pointers and nothing else, so a byte comparison
    // covers the whole set at once.
    EXPECT_EQ(std::memcmp(&ops, &want, sizeof ops), 0) << "SlotOps(" << s << ")";
  }
}

// Every request the allocator hooks see: the sizes asked for, the blocks handed out, the
// blocks given back.
struct HookLog {
  // The logs are static because the hooks are plain function pointers and carry no context. They
  // build up across calls, so a test clears them just before each call it wants to measure and
  // copies whatever it needs before the next clear.
  static inline std::vector<std::size_t> sizes;
  static inline std::vector<void*> blocks;
  static inline std::vector<void*> freed;

  // Sizes and blocks grow together: entry i of one belongs to entry i of the other. The block
  // logged is the raw malloc result, not the aligned address that AllocFloats later returns.
  static void* Malloc(std::size_t bytes) {
    void* p = std::malloc(bytes);
    sizes.push_back(bytes);
    blocks.push_back(p);
    return p;
  }
  static void Free(void* p) {
    // The pointer is logged before it is freed, because its value may no longer be used once the
    // block is gone.
    freed.push_back(p);
    std::free(p);
  }
  static void Clear() {
    sizes.clear();
    blocks.clear();
    freed.clear();
  }
};

// The parameter is the slot number. For the length of a test the library's memory hooks point at
// HookLog, so allocations made through an entry point can be compared with those made by the
// slot's body.
class DispatchEntry : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so saved_ stays zeroed and the hooks stay as they were;
    // TearDown relies on this.
    if (!test::VariantRunsHere(slot)) GTEST_SKIP() << "processor lacks the variant";
    saved_ = gMemoryHooks;
    gMemoryHooks.malloc = &HookLog::Malloc;
    gMemoryHooks.free = &HookLog::Free;
    HookLog::Clear();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after SetUp skipped. A null saved_.malloc then means nothing
    // was saved, and copying saved_ back would overwrite the hooks with nulls.
    if (saved_.malloc != nullptr) gMemoryHooks = saved_;
    // The ScopedVariantIndex is a local of the test body, so it has already been destroyed here
    // and the index must be back at 0.
    EXPECT_EQ(gVariantIndex, 0) << "index not restored";
  }

  // GoogleTest sets the parameter before it constructs the fixture, so these member initializers
  // may call GetParam().
  const int slot = GetParam();
  const TransformOps& body = kBodies[GetParam()];
  // Highest transform order built for this slot; the tests leave out the larger orders in their
  // lists.
  const int lastOrder = test::LastBuiltOrder(GetParam());

 private:
  MemoryHooks saved_{};
};

// Each size is run through the entry point and then directly through the body, and the logged
// requests must match. The later frees must hand back exactly the blocks logged for each
// allocation.
TEST_P(DispatchEntry, AllocFloatsAndFreeAlignedRunTheSlotsBodies) {
  ScopedVariantIndex index(slot);
  // 813 and 1 are ordinary sizes; 0 and -4 are not valid counts; 1 << 29 floats take 2^31 bytes,
  // one more than a signed 32-bit size can hold.
  for (int n : {813, 1, 0, -4, 1 << 29}) {
    HookLog::Clear();
    float* viaEntry = AllocFloats(n);
    // Copies, not references: the static logs are cleared before the body runs.
    const auto entrySizes = HookLog::sizes;
    const auto entryBlocks = HookLog::blocks;
    HookLog::Clear();
    float* viaBody = body.allocFloats(n);
    EXPECT_EQ(entrySizes, HookLog::sizes) << "n " << n;
    ASSERT_EQ(viaEntry == nullptr, viaBody == nullptr) << "n " << n;
    // For a refused size both pointers are null and the logged requests have already been
    // compared, so there is nothing to write to or free.
    if (viaEntry == nullptr) continue;
    const auto bodyBlocks = HookLog::blocks;
    // Exactly one request is expected, of 4 bytes per float plus 72 more: 813 floats ask for 3252
    // + 72 = 3324 bytes, and one float asks for 76.
    ASSERT_EQ(entrySizes, (std::vector<std::size_t>{4 * static_cast<std::size_t>(n) + 72}));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(viaEntry) % 64, 0u);
    // Touches the last float, the one nearest the end of the block.
    viaEntry[n - 1] = 1.0f;

    HookLog::Clear();
    FreeAligned(viaEntry);
    // The freed pointer must be the raw block from malloc, although the caller passes in the
    // aligned address.
    EXPECT_EQ(HookLog::freed, entryBlocks) << "n " << n;
    HookLog::Clear();
    body.freeAligned(viaBody);
    EXPECT_EQ(HookLog::freed, bodyBlocks) << "n " << n;
  }
  HookLog::Clear();
  // Freeing null must not reach the free hook at all.
  FreeAligned(nullptr);
  EXPECT_TRUE(HookLog::freed.empty());
}

// The same seed gives the same numbers within a run, so each comparison starts from identical
// input. Values lie in [-1, 1).
std::vector<float> RandomFloats(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (float& v : x) v = dist(rng);
  return x;
}

// Each table pointer of the header as an offset from the spec (-1 for null).
std::vector<std::ptrdiff_t> TableOffsets(const RealSpec* spec) {
  // Two specs live at different addresses, so their table pointers can't be compared directly.
  // Distances from the start of the spec can, and they show whether both blocks are laid out
  // alike.
  const auto at = [spec](const void* p) {
    return p == nullptr ? std::ptrdiff_t{-1}
                        : static_cast<const char*>(p) - reinterpret_cast<const char*>(spec);
  };
  return {at(spec->bitReverseTable),      at(spec->stageTwiddles),
          at(spec->forwardSplitTwiddles), at(spec->inverseSplitTwiddles),
          at(spec->columnTwiddles[0]),    at(spec->columnTwiddles[1]),
          at(spec->columnTwiddles[2])};
}

// One spec is made through the entry point and one by the body. Their allocations, header fields,
// table offsets and table contents are compared, then each is released by the route that made it.
TEST_P(DispatchEntry, CreateAndReleaseRealSpecRunTheSlotsBodies) {
  ScopedVariantIndex index(slot);
  const struct {
    int order, flag;
  } cases[] = {{0, ScaleNone},  {4, ScaleForwardByN},  {6, ScaleBothBySqrtN}, {7, ScaleInverseByN},
               {11, ScaleNone}, {16, ScaleInverseByN}, {20, ScaleForwardByN}};
  for (const auto& c : cases) {
    if (c.order > lastOrder) continue;
    SCOPED_TRACE(testing::Message() << "order " << c.order << " flag " << c.flag);
    RealSpec* a = nullptr;
    RealSpec* b = nullptr;
    HookLog::Clear();
    ASSERT_EQ(CreateRealSpec(&a, c.order, c.flag, 3), StatusOk);
    const auto entrySizes = HookLog::sizes;
    const auto entryBlocks = HookLog::blocks;
    // Blocks given back while the spec is still being created; the body must free the same number.
    const std::size_t entryFrees = HookLog::freed.size();
    HookLog::Clear();
    ASSERT_EQ(body.createRealSpec(&b, c.order, c.flag, 3), StatusOk);
    EXPECT_EQ(entrySizes, HookLog::sizes);
    EXPECT_EQ(entryFrees, HookLog::freed.size());
    const auto bodyBlocks = HookLog::blocks;
    ASSERT_FALSE(entryBlocks.empty());

    EXPECT_EQ(a->tag, kRealSpecTag);
    EXPECT_EQ(a->order, b->order);
    EXPECT_EQ(a->scaleForward, b->scaleForward);
    EXPECT_EQ(a->scaleInverse, b->scaleInverse);
    // Compared as bits, so even a difference in the last place or in the sign of a zero would
    // show.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a->scale), std::bit_cast<std::uint32_t>(b->scale));
    EXPECT_EQ(a->hint, 3);
    EXPECT_EQ(a->workBytes, b->workBytes);
    EXPECT_EQ(a->owned, 1);
    EXPECT_EQ(TableOffsets(a), TableOffsets(b));
    // The tables behind the pointers: the slot's forward transform reads the same numbers.
    const std::size_t n = std::size_t{1} << c.order;
    const auto x = RandomFloats(n, 40u + static_cast<unsigned>(c.order));
    std::vector<float> ya(n), yb(n);
    // Both calls use the same body and the same input, so the spec is the only thing that can make
    // the outputs differ.
    ASSERT_EQ(body.forwardReal(x.data(), ya.data(), a, nullptr), StatusOk);
    ASSERT_EQ(body.forwardReal(x.data(), yb.data(), b, nullptr), StatusOk);
    EXPECT_EQ(std::memcmp(ya.data(), yb.data(), 4 * n), 0);

    // Release gives back the spec block.
    HookLog::Clear();
    EXPECT_EQ(ReleaseRealSpec(a), StatusOk);
    // Exactly one block is freed, and it is the first one requested during creation. Any later
    // block from creation must not turn up here.
    EXPECT_EQ(HookLog::freed, std::vector<void*>{entryBlocks.front()});
    HookLog::Clear();
    EXPECT_EQ(body.releaseRealSpec(b), StatusOk);
    EXPECT_EQ(HookLog::freed, std::vector<void*>{bodyBlocks.front()});
  }

  // Refusals: the body's status, nothing allocated, *out untouched.
  RealSpec* untouched = nullptr;
  // An order too large, a negative order, and a valid order with a scale flag outside the accepted
  // values.
  const int refusals[][2] = {{30, ScaleNone}, {-1, ScaleNone}, {5, 3}};  // {order, flag}
  for (const auto& c : refusals) {
    HookLog::Clear();
    const TransformStatus viaEntry = CreateRealSpec(&untouched, c[0], c[1], 0);
    EXPECT_NE(viaEntry, StatusOk);
    EXPECT_EQ(viaEntry, body.createRealSpec(&untouched, c[0], c[1], 0));
    EXPECT_TRUE(HookLog::sizes.empty());
    EXPECT_EQ(untouched, nullptr);
  }
  EXPECT_EQ(CreateRealSpec(nullptr, 5, ScaleNone, 0),
            body.createRealSpec(nullptr, 5, ScaleNone, 0));
  // A zeroed spec has tag 0, which is also what a release leaves behind in caller memory, so it
  // stands for a spec that is not valid.
  RealSpec bad{};
  EXPECT_EQ(ReleaseRealSpec(&bad), body.releaseRealSpec(&bad));
  EXPECT_EQ(ReleaseRealSpec(nullptr), body.releaseRealSpec(nullptr));
  // Agreement alone would also hold if both returned StatusOk; this pins the result down as a
  // refusal.
  EXPECT_NE(ReleaseRealSpec(nullptr), StatusOk);
}

// A spec made by the slot's own creator, released at the end of the scope.
class SlotSpec {
 public:
  // A constructor can't use the ASSERT macros, since they return from the function. A failed
  // creation therefore leaves spec_ null, and the user has to check get() before relying on it.
  SlotSpec(const TransformOps& body, int order, int flag) : body_(body) {
    EXPECT_EQ(body.createRealSpec(&spec_, order, flag, 0), StatusOk) << "order " << order;
  }
  ~SlotSpec() {
    // Released by the same slot that created it, as the release bodies differ between slots.
    if (spec_ != nullptr) body_.releaseRealSpec(spec_);
  }
  // The object owns its spec; a copy would release it a second time.
  SlotSpec(const SlotSpec&) = delete;
  SlotSpec& operator=(const SlotSpec&) = delete;
  const RealSpec* get() const { return spec_; }

 private:
  // Held by reference, so the ops must outlive this object; the tests pass an element of the
  // static kBodies.
  const TransformOps& body_;
  RealSpec* spec_ = nullptr;
};

// For each order the entry and the body get equal inputs, and the outputs are compared byte for
// byte. The steps form a chain: the forward spectrum in a is multiplied into c and d, and those
// products are then the input of the inverse.
TEST_P(DispatchEntry, TransformEntriesGiveTheBitsOfTheSlotsBodies) {
  ScopedVariantIndex index(slot);
  const int flags[] = {ScaleInverseByN, ScaleNone, ScaleForwardByN, ScaleBothBySqrtN};
  int f = 0;
  for (int order : {0, 1, 2, 3, 5, 6, 7, 9, 12, 16, 20}) {
    // The orders are ascending, so the first one past the limit ends the loop.
    if (order > lastOrder) break;
    SCOPED_TRACE(testing::Message() << "order " << order);
    // The flags rotate with the orders: order 0 takes ScaleInverseByN, 1 ScaleNone, 2
    // ScaleForwardByN, 3 ScaleBothBySqrtN, and 5 starts again with ScaleInverseByN.
    const SlotSpec spec(body, order, flags[f++ % 4]);
    ASSERT_NE(spec.get(), nullptr);
    const std::size_t n = std::size_t{1} << order;
    const auto x = RandomFloats(n, 70u + static_cast<unsigned>(order));

    std::vector<float> a(n), b(n);
    ASSERT_EQ(ForwardReal(x.data(), a.data(), spec.get(), nullptr), StatusOk);
    ASSERT_EQ(body.forwardReal(x.data(), b.data(), spec.get(), nullptr), StatusOk);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 4 * n), 0) << "ForwardReal";

    std::vector<float> c = x, d = x;
    ASSERT_EQ(ForwardRealInPlace(c.data(), spec.get(), nullptr), StatusOk);
    ASSERT_EQ(body.forwardRealInPlace(d.data(), spec.get(), nullptr), StatusOk);
    EXPECT_EQ(std::memcmp(c.data(), d.data(), 4 * n), 0) << "ForwardRealInPlace";

    const auto other = RandomFloats(n, 90u + static_cast<unsigned>(order));
    // The multiply writes its result over its second operand, so c and d are refilled with the
    // same fresh values.
    c = other;
    d = other;
    ASSERT_EQ(MultiplyPackedSpectrum(a.data(), c.data(), static_cast<int>(n)), StatusOk);
    ASSERT_EQ(body.multiplyPackedSpectrum(a.data(), d.data(), static_cast<int>(n)), StatusOk);
    EXPECT_EQ(std::memcmp(c.data(), d.data(), 4 * n), 0) << "MultiplyPackedSpectrum";

    ASSERT_EQ(InverseRealInPlace(c.data(), spec.get(), nullptr), StatusOk);
    ASSERT_EQ(body.inverseRealInPlace(d.data(), spec.get(), nullptr), StatusOk);
    EXPECT_EQ(std::memcmp(c.data(), d.data(), 4 * n), 0) << "InverseRealInPlace";
  }

  // Refusals come from the body too.
  const SlotSpec spec(body, 5, ScaleNone);
  // Only the header is copied, so the table pointers still lead into the block owned by spec. The
  // copy differs from a valid spec in its tag alone, and it is never released.
  RealSpec bad = *spec.get();
  bad.tag = 0;
  float buffer[32] = {};
  EXPECT_EQ(ForwardReal(buffer, buffer, &bad, nullptr),
            body.forwardReal(buffer, buffer, &bad, nullptr));
  EXPECT_EQ(ForwardReal(nullptr, buffer, spec.get(), nullptr),
            body.forwardReal(nullptr, buffer, spec.get(), nullptr));
  EXPECT_EQ(ForwardRealInPlace(buffer, &bad, nullptr),
            body.forwardRealInPlace(buffer, &bad, nullptr));
  EXPECT_EQ(InverseRealInPlace(nullptr, spec.get(), nullptr),
            body.inverseRealInPlace(nullptr, spec.get(), nullptr));
  EXPECT_EQ(MultiplyPackedSpectrum(buffer, buffer, 0),
            body.multiplyPackedSpectrum(buffer, buffer, 0));
  EXPECT_NE(MultiplyPackedSpectrum(buffer, buffer, 0), StatusOk);
}

// Slot 6 fuses products into sums, so its bits differ from slot 0's: through the entry points
// with the index at 6 they must, which shows the entries read the index on every call.
TEST(DispatchIndex, EntryPointsFollowTheIndexFromCallToCall) {
  if (!test::VariantRunsHere(kSlotAvxFma)) GTEST_SKIP() << "processor lacks the variant";
  // 4096 = 2^12, matching the order 12 specs created further down.
  const std::size_t n = 4096;
  const auto x = RandomFloats(n, 11u);
  const auto y = RandomFloats(n, 12u);
  std::vector<float> fused = y, plain = y;
  {
    // The index returns to its earlier value when this block ends, so the next multiply runs with
    // slot 0.
    ScopedVariantIndex index(kSlotAvxFma);
    ASSERT_EQ(MultiplyPackedSpectrum(x.data(), fused.data(), static_cast<int>(n)), StatusOk);
  }
  ASSERT_EQ(MultiplyPackedSpectrum(x.data(), plain.data(), static_cast<int>(n)), StatusOk);
  EXPECT_NE(std::memcmp(fused.data(), plain.data(), 4 * n), 0);
  std::vector<float> want = y;
  ASSERT_EQ(MultiplyPackedSpectrumImplV6(x.data(), want.data(), static_cast<int>(n)), StatusOk);
  // Being different from slot 0 is not enough; the bits must be exactly those of slot 6's own
  // body.
  EXPECT_EQ(std::memcmp(fused.data(), want.data(), 4 * n), 0);

  RealSpec* spec = nullptr;
  std::vector<float> a(n), b(n);
  {
    // Creation, transform and release stay within one scope, so the spec is never handed to
    // another slot's bodies.
    ScopedVariantIndex index(kSlotAvxFma);
    ASSERT_EQ(CreateRealSpec(&spec, 12, ScaleNone, 0), StatusOk);
    ASSERT_EQ(ForwardReal(x.data(), a.data(), spec, nullptr), StatusOk);
    ASSERT_EQ(ReleaseRealSpec(spec), StatusOk);
  }
  EXPECT_EQ(gVariantIndex, 0);
  // The earlier spec has been released, so the pointer is reused for a new one made under slot 0.
  ASSERT_EQ(CreateRealSpec(&spec, 12, ScaleNone, 0), StatusOk);
  ASSERT_EQ(ForwardReal(x.data(), b.data(), spec, nullptr), StatusOk);
  ASSERT_EQ(ReleaseRealSpec(spec), StatusOk);
  EXPECT_NE(std::memcmp(a.data(), b.data(), 4 * n), 0);
}

// Range excludes its end, so the slots run from 0 to kSlotCount - 1, each shown under a name such
// as Slot3.
INSTANTIATE_TEST_SUITE_P(Slots, DispatchEntry, ::testing::Range(0, kSlotCount),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Slot" + std::to_string(p.param);
                         });

}  // namespace
}  // namespace qx

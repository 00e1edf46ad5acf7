// Real split passes of the 256-bit variants: with the same coefficient values (each in its
// variant's layout) they give the SSE2 passes' bits, but for the forward pass of VariantAvxFma,
// which matches a scalar model with std::fma where it fuses; one-level and two-level forms,
// buffers off alignment, the inverse out of place.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/variant_cpu.h"
#include "transform/split/split_passes.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"

namespace qx {
namespace {

using test::GuardedBuffer;

using SplitBuilder = float* (*)(int order, const float* sine, int tableOrder, float* out);

// One split table built by a variant's builder, 64-byte aligned.
struct Table {
  // The one-level form read by FusedForwardModel needs a (c, s) pair for each k up to h/2, which
  // is n/2 floats. The 2048 extra floats hold the fine part of a two-level table, and the last 64
  // leave room for the shift to an aligned start.
  Table(SplitBuilder build, int order, const float* sine, int tableOrder)
      : store((std::size_t{1} << order) / 2 + 2048 + 64) {
    const auto bits = reinterpret_cast<std::uintptr_t>(store.data());
    // Adding 63 and clearing the low six bits rounds up to the next multiple of 64: an address
    // ending in 0x10 moves to 0x40, and an aligned one stays put.
    data = reinterpret_cast<float*>((bits + 63) & ~std::uintptr_t{63});
    build(order, sine, tableOrder, data);
  }
  std::vector<float> store;
  // Points into store, so it is valid only while this object lives, and a copied Table would still
  // point into the original's store.
  float* data;
};

// Supplies the sine table the split builders read. Orders up to 10 share the built-in table; a
// larger order builds its own, with n/4 floats plus slack for alignment, for example 1024 + 32 at
// order 12.
struct Sines {
  explicit Sines(int order) {
    // Returning here keeps the member defaults, so sine and tableOrder still describe the built-in
    // table.
    if (order <= 10) return;
    store.resize((std::size_t{1} << (order - 2)) + 32);
    const auto bits = reinterpret_cast<std::uintptr_t>(store.data());
    auto* s = reinterpret_cast<float*>((bits + 63) & ~std::uintptr_t{63});
    BuildSineTable(order, s);
    sine = s;
    tableOrder = order;
  }
  std::vector<float> store;
  const float* sine = kSineTable1024;
  int tableOrder = 10;
};

std::vector<float> RandomFloats(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& f : v) f = dist(rng);
  return v;
}

// Comparing bit patterns is stricter than comparing floats: +0 and -0 count as different. The
// ASSERT leaves only this helper at the first mismatch, and the calling test goes on.
void ExpectSameBits(const float* got, const float* want, std::size_t n, const std::string& what) {
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
        << what << " float " << i << ": " << got[i] << " vs " << want[i];
  }
}

// The VariantAvxFma forward pass, pair by pair from a copy of the input, on the paired table:
// (c, s) of bin k at lane {1, 0, 3, 2}[(k - 1) % 4] of group (k - 1) / 4.
std::vector<float> FusedForwardModel(const std::vector<float>& in, std::size_t h,
                                     const float* table, bool twoLevel) {
  // Starting from a copy leaves bin 0 as it was, since the loop below starts at k = 1.
  std::vector<float> out = in;
  auto coefficient = [&](std::size_t k, float& c, float& s) {
    const std::size_t f = twoLevel ? (k - 1) % 1024 : k - 1;
    // XOR with 1 swaps neighbours within a group of four. For k = 1, f is 0 and the lane is 1, so
    // the pair is at floats 2 and 3; for k = 6, f is 5 and the lane is 0, so it is at floats 8 and
    // 9.
    const std::size_t lane = std::size_t{1} ^ (f % 4);
    c = table[8 * (f / 4) + 2 * lane];
    s = table[8 * (f / 4) + 2 * lane + 1];
    if (twoLevel) {
      // The coarse pairs follow the 1024 fine pairs, which fill floats 0 to 2047. For k = 1030 the
      // fine index is 5 and the coarse index is 1, read at floats 2050 and 2051.
      const float cc = table[2048 + 2 * ((k - 1) / 1024)],
                  cs = table[2048 + 2 * ((k - 1) / 1024) + 1];
      const float fc = c, fs = s;
      // Complex product of the coarse and fine factors. It is written without std::fma because the
      // model has to round where the pass rounds.
      c = (cc * fc) - (cs * fs);
      s = (cc * fs) + (cs * fc);
    }
  };
  // Each step handles bin k and its mirror h - k, so half the range covers all bins. With h = 16,
  // k = 1 pairs with 15 and k = 8 pairs with itself.
  for (std::size_t k = 1; k <= h / 2; ++k) {
    const std::size_t j = h - k;
    const float ar = in[2 * k], ai = in[2 * k + 1], br = in[2 * j], bi = in[2 * j + 1];
    float c, s;
    coefficient(k, c, s);
    float fr, fi, kr, ki;  // front Z[k], back Z[h-k]
    if (!twoLevel) {
      const float dr = ar - br, si = ai + bi;
      // Which product is fused decides the last bit: si * c and dr * c are rounded first, then the
      // product with s is added exactly before the final rounding. Swapping the roles would break
      // the bit comparison.
      const float u = std::fma(dr, s, si * c), v = std::fma(si, s, -(dr * c));
      fr = br + u, fi = v - bi, kr = ar - u, ki = v - ai;
    } else {
      const float hbr = 0.5f * br, hbi = 0.5f * bi;
      // Here the halves are explicit. The sum sr and difference di fuse the half of the front
      // value, while dr and si use two separately rounded halves.
      const float sr = std::fma(ar, 0.5f, hbr), di = std::fma(ai, 0.5f, -hbi);
      const float dr = (0.5f * ar) - hbr, si = (0.5f * ai) + hbi;
      const float p = std::fma(dr, s, si * c), q = std::fma(si, s, -(dr * c));
      fr = sr + p, fi = q + di, kr = sr - p, ki = q - di;
    }
    out[2 * k] = fr;
    out[2 * k + 1] = fi;
    if (k != j) {
      out[2 * j] = kr;
      out[2 * j + 1] = ki;
    } else {  // the middle bin: the back write lands last
      out[2 * k] = kr;
      out[2 * k + 1] = ki;
    }
  }
  return out;
}

struct Case {
  int order;
  std::size_t offset;  // floats past a 64-byte boundary
};
void PrintTo(const Case& c, std::ostream* os) { *os << "order " << c.order << " +" << c.offset; }

class SplitPasses256 : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // One check covers both tests, which run the V5 and V6 passes side by side.
    if (!test::VariantRunsHere(kSlotAvxFma)) GTEST_SKIP() << "processor lacks the variants";
  }
};

TEST_P(SplitPasses256, ForwardGivesTheSse2BitsAndTheFusedModel) {
  const int order = GetParam().order;
  const std::size_t n = std::size_t{1} << order, h = n / 2;
  const Sines sines(order);
  const Table sse2(BuildForwardSplitTwiddles, order, sines.sine, sines.tableOrder);
  const Table avx(BuildForwardSplitTwiddlesV5, order, sines.sine, sines.tableOrder);
  const Table fma(BuildForwardSplitTwiddlesV6, order, sines.sine, sines.tableOrder);
  // The seed depends on the order alone, so cases that differ only in offset work on the same
  // input.
  const auto in = RandomFloats(n, 3u + static_cast<unsigned>(order));
  GuardedBuffer want(n), v5(n, GetParam().offset), v6(n, GetParam().offset);
  for (std::size_t i = 0; i < n; ++i) want[i] = v5[i] = v6[i] = in[i];
  RealForwardPostPass(want.data(), static_cast<int>(h), 1, sse2.data);
  RealForwardPostPassV5(v5.data(), static_cast<int>(h), 1, avx.data);
  RealForwardPostPassV6(v6.data(), static_cast<int>(h), 1, fma.data);
  ExpectSameBits(v5.data(), want.data(), n, "VariantAvx");
  // The flag must match the form the builder wrote for this order. The model reads the V6 table
  // itself, so this comparison checks the pass's arithmetic and not the coefficient values.
  const auto model = FusedForwardModel(in, h, fma.data, order >= 19);
  ExpectSameBits(v6.data(), model.data(), n, "VariantAvxFma");
  EXPECT_TRUE(v5.GuardsIntact() && v6.GuardsIntact());
  // Bin 0 is not touched; the fused pass differs from the other only in the last bits.
  EXPECT_EQ(v6[0], in[0]);
  EXPECT_EQ(v6[1], in[1]);
  double worst = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    worst = std::max(worst, std::abs(static_cast<double>(v6[i]) - v5[i]));
  }
  // An absolute bound, suited to inputs between -1 and 1.
  EXPECT_LE(worst, 4e-7);
}

// The V5 pass runs in place and the V6 pass from src to dst, both compared with the SSE2 pass in
// place.
TEST_P(SplitPasses256, InverseGivesTheSse2BitsInAndOutOfPlace) {
  const int order = GetParam().order;
  const std::size_t n = std::size_t{1} << order, h = n / 2;
  const Sines sines(order);
  const Table sse2(BuildInverseSplitTwiddles, order, sines.sine, sines.tableOrder);
  const Table avx(BuildInverseSplitTwiddlesV5, order, sines.sine, sines.tableOrder);
  const Table fma(BuildInverseSplitTwiddlesV6, order, sines.sine, sines.tableOrder);
  const auto in = RandomFloats(n, 5u + static_cast<unsigned>(order));
  // The destination offset is one more than the case's, so dst is off a 64-byte boundary even for
  // the cases with offset 0.
  GuardedBuffer want(n), v5(n, GetParam().offset), src(n), dst(n, (GetParam().offset + 1) % 16);
  for (std::size_t i = 0; i < n; ++i) want[i] = v5[i] = src[i] = in[i];
  // Markers outside the input range, so a write to bin 0 of dst, even a plain copy from src, would
  // show.
  dst[0] = 7.0f;
  dst[1] = 8.0f;
  RealInversePrePass(want.data(), want.data(), static_cast<int>(h), -1, sse2.data);
  RealInversePrePassV5(v5.data(), v5.data(), static_cast<int>(h), -1, avx.data);
  RealInversePrePassV6(src.data(), dst.data(), static_cast<int>(h), -1, fma.data);
  ExpectSameBits(v5.data(), want.data(), n, "VariantAvx");
  // Bin 0 is left out because want holds the input there and dst holds the markers.
  ExpectSameBits(dst.data() + 2, want.data() + 2, n - 2, "VariantAvxFma out of place");
  EXPECT_EQ(dst[0], 7.0f);
  EXPECT_EQ(dst[1], 8.0f);
  ExpectSameBits(src.data(), in.data(), n, "source");
  EXPECT_TRUE(v5.GuardsIntact() && src.GuardsIntact() && dst.GuardsIntact());
}

// Orders 5 to 7 are the drivers' kernel band; 19 is the first two-level order.
INSTANTIATE_TEST_SUITE_P(Avx, SplitPasses256,
                         ::testing::Values(Case{5, 0}, Case{5, 1}, Case{6, 2}, Case{7, 0},
                                           Case{7, 3}, Case{12, 1}, Case{19, 0}, Case{19, 2}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           // Order and offset together keep the names unique, for example
                           // Order7Offset3, and use only letters and digits as GoogleTest
                           // requires.
                           return "Order" + std::to_string(p.param.order) + "Offset" +
                                  std::to_string(p.param.offset);
                         });

}  // namespace
}  // namespace qx

// Real split passes of VariantSse2, through the identity they implement: the forward post-pass
// turns the spectrum of z[m] = x[2m] + i x[2m+1] into the real spectrum of x, and the inverse
// pre-pass turns a real spectrum into the input whose inverse complex transform is n x.
#include "transform/split/split_passes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "split_tables_check.h"
#include "support/guarded_buffer.h"
#include "support/reference_dft.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"

namespace qx {
namespace {

using test::Complex;
using test::GuardedBuffer;

using test::SplitTables;

std::vector<double> RandomSignal(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> x(n);
  for (double& v : x) v = static_cast<float>(dist(rng));
  return x;
}

struct Case {
  int order;
  std::size_t offset;  // floats past a 64-byte boundary
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "order " << c.order << " offset " << c.offset;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return "Order" + std::to_string(info.param.order) + "Offset" + std::to_string(info.param.offset);
}

class SplitPasses : public ::testing::TestWithParam<Case> {};

TEST_P(SplitPasses, ForwardPostPassGivesTheRealSpectrum) {
  const int order = GetParam().order;
  const std::size_t n = std::size_t{1} << order;
  const std::size_t h = n / 2;
  const SplitTables tables(order);
  const std::vector<double> x = RandomSignal(n, 11 + order);
  std::vector<Complex> z(h);
  for (std::size_t m = 0; m < h; ++m) z[m] = Complex(x[2 * m], x[2 * m + 1]);
  test::Fft(z, -1);
  GuardedBuffer data(n, GetParam().offset);
  for (std::size_t k = 0; k < h; ++k) {
    data[2 * k] = static_cast<float>(z[k].real());
    data[2 * k + 1] = static_cast<float>(z[k].imag());
  }
  data[0] = 123.0f;  // bin 0 belongs to the driver
  data[1] = -456.0f;
  RealForwardPostPass(data.data(), static_cast<int>(h), 1, tables.forward);
  EXPECT_TRUE(data.GuardsIntact());
  EXPECT_EQ(data[0], 123.0f);
  EXPECT_EQ(data[1], -456.0f);
  // X[1..h-1] against the double real transform, packed as (Re, Im) from float 2.
  const std::vector<double> packed = test::RealForwardPacked(x);
  std::vector<double> want(packed.begin() + 1, packed.end() - 1);
  EXPECT_LT(test::RelativeRmsError(data.data() + 2, want), 2e-7);
}

TEST_P(SplitPasses, InversePrePassFeedsAnInverseTransformOfNTimesTheSignal) {
  const int order = GetParam().order;
  const std::size_t n = std::size_t{1} << order;
  const std::size_t h = n / 2;
  const SplitTables tables(order);
  const std::vector<double> x = RandomSignal(n, 29 + order);
  std::vector<double> packed = test::RealForwardPacked(x);
  for (double& v : packed) v = static_cast<float>(v);
  // KernelSpectrum: DC, Nyquist, then the bins.
  GuardedBuffer src(n, GetParam().offset);
  src[0] = static_cast<float>(packed[0]);
  src[1] = static_cast<float>(packed[n - 1]);
  for (std::size_t i = 1; i + 1 < n; ++i) src[i + 1] = static_cast<float>(packed[i]);
  std::vector<float> original(src.data(), src.data() + n);

  // Out of place: src untouched, dst's bin 0 not written.
  GuardedBuffer dst(n, (GetParam().offset + 2) % 4);
  dst[0] = 7.0f;
  dst[1] = 8.0f;
  RealInversePrePass(src.data(), dst.data(), static_cast<int>(h), -1, tables.inverse);
  EXPECT_TRUE(dst.GuardsIntact());
  EXPECT_EQ(std::memcmp(src.data(), original.data(), 4 * n), 0);
  EXPECT_EQ(dst[0], 7.0f);
  EXPECT_EQ(dst[1], 8.0f);

  // In place gives the same floats.
  RealInversePrePass(src.data(), src.data(), static_cast<int>(h), -1, tables.inverse);
  EXPECT_TRUE(src.GuardsIntact());
  EXPECT_EQ(std::memcmp(src.data() + 2, dst.data() + 2, 4 * (n - 2)), 0);

  const double dc = src[0];
  const double nyquist = src[1];
  std::vector<Complex> zz(h);
  zz[0] = Complex(dc + nyquist, dc - nyquist);
  for (std::size_t k = 1; k < h; ++k) zz[k] = Complex(src[2 * k], src[2 * k + 1]);
  test::Fft(zz, +1);
  std::vector<double> got(n);
  for (std::size_t m = 0; m < h; ++m) {
    got[2 * m] = zz[m].real();
    got[2 * m + 1] = zz[m].imag();
  }
  std::vector<double> want(n);
  for (std::size_t i = 0; i < n; ++i) want[i] = static_cast<double>(n) * x[i];
  EXPECT_LT(test::RelativeRmsError(got.data(), want), 4e-7);
}

// Orders 5 and 6 (no core tables), the built-in sine table's last order 10, a spec-built sine
// table (13), the last one-level order (18) and the first two-level ones (19, 20).
INSTANTIATE_TEST_SUITE_P(Orders, SplitPasses,
                         ::testing::Values(Case{5, 0}, Case{5, 1}, Case{5, 2}, Case{6, 0},
                                           Case{7, 3}, Case{10, 0}, Case{13, 2}, Case{18, 0},
                                           Case{19, 0}, Case{19, 1}, Case{20, 2}),
                         CaseName);

TEST(SplitPassesAlignment, OffsetDataGivesTheAlignedResultBitForBit) {
  // The aligned and the half-move paths of both forms (orders 9 and 19).
  for (int order : {9, 19}) {
    const std::size_t n = std::size_t{1} << order;
    const int h = static_cast<int>(n / 2);
    const SplitTables tables(order);
    const std::vector<double> x = RandomSignal(n, 5);
    std::vector<std::vector<float>> forward;
    std::vector<std::vector<float>> inverse;
    for (std::size_t offset : {0, 1, 2, 3}) {
      GuardedBuffer a(n, offset);
      for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<float>(x[i]);
      GuardedBuffer b(n, (offset + 1) % 4);
      RealInversePrePass(a.data(), b.data(), h, -1, tables.inverse);
      RealForwardPostPass(a.data(), h, 1, tables.forward);
      forward.emplace_back(a.data(), a.data() + n);
      inverse.emplace_back(b.data() + 2, b.data() + n);
    }
    for (std::size_t i = 1; i < forward.size(); ++i) {
      EXPECT_EQ(std::memcmp(forward[i].data(), forward[0].data(), 4 * n), 0) << order;
      EXPECT_EQ(std::memcmp(inverse[i].data(), inverse[0].data(), 4 * (n - 2)), 0) << order;
    }
  }
}

// The forward pass that stores at PackedSpectrum places gives, bit for bit, the post-pass
// followed by the move down by one float, and writes nothing at floats 0 and n - 1 nor outside
// the array: one- and two-level forms (up to order 20), aligned and off alignment.
TEST(SplitPassesToPacked, EqualsThePostPassFollowedByTheLayoutMove) {
  for (int order = 5; order <= 20; ++order) {
    const std::size_t n = std::size_t{1} << order;
    const int h = static_cast<int>(n / 2);
    const SplitTables tables(order);
    const std::vector<double> x = RandomSignal(n, 40u + static_cast<unsigned>(order));
    for (std::size_t offset : {0, 1, 2, 3}) {
      GuardedBuffer want(n, offset), got(n, offset);
      for (std::size_t i = 0; i < n; ++i) want[i] = got[i] = static_cast<float>(x[i]);
      RealForwardPostPass(want.data(), h, 1, tables.forward);
      std::memmove(want.data() + 1, want.data() + 2, 4 * (n - 2));
      want[n - 1] = static_cast<float>(x[n - 1]);  // not written by the fused pass
      RealForwardPostPassToPacked(got.data(), h, tables.forward);
      EXPECT_EQ(got[0], static_cast<float>(x[0])) << order;
      EXPECT_EQ(std::memcmp(got.data(), want.data(), 4 * n), 0) << order << " +" << offset;
      EXPECT_TRUE(got.GuardsIntact()) << order << " +" << offset;
    }
  }
}

// The inverse pass that reads PackedSpectrum places gives, bit for bit, the move up by one
// float followed by the pre-pass, in place and out of place (the source then unchanged), and
// writes nothing at floats 0 and 1 nor outside the array.
TEST(SplitPassesFromPacked, EqualsTheLayoutMoveFollowedByThePrePass) {
  for (int order = 5; order <= 20; ++order) {
    const std::size_t n = std::size_t{1} << order;
    const int h = static_cast<int>(n / 2);
    const SplitTables tables(order);
    const std::vector<double> x = RandomSignal(n, 70u + static_cast<unsigned>(order));
    for (std::size_t offset : {0, 1, 2, 3}) {
      GuardedBuffer want(n, offset), inPlace(n, offset), src(n, (offset + 1) % 4), dst(n, offset);
      for (std::size_t i = 0; i < n; ++i) {
        want[i] = inPlace[i] = src[i] = dst[i] = static_cast<float>(x[i]);
      }
      std::memmove(want.data() + 2, want.data() + 1, 4 * (n - 2));
      want[1] = static_cast<float>(x[1]);  // not written by the fused pass
      RealInversePrePass(want.data(), want.data(), h, -1, tables.inverse);
      RealInversePrePassFromPacked(inPlace.data(), inPlace.data(), h, tables.inverse);
      RealInversePrePassFromPacked(src.data(), dst.data(), h, tables.inverse);
      EXPECT_EQ(std::memcmp(inPlace.data(), want.data(), 4 * n), 0) << order << " +" << offset;
      EXPECT_EQ(std::memcmp(dst.data(), want.data(), 4 * n), 0) << order << " +" << offset;
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(src[i], static_cast<float>(x[i])) << order;
      EXPECT_TRUE(inPlace.GuardsIntact() && src.GuardsIntact() && dst.GuardsIntact()) << order;
    }
  }
}

TEST(SplitPassesMiddleBin, OneLevelFormConjugatesItExactly) {
  const SplitTables tables(6);
  const int h = 32;
  std::vector<float> storage(2 * h + 16);
  float* data = AlignUp64(storage.data());
  for (int i = 0; i < 2 * h; ++i) data[i] = 0.25f * static_cast<float>(i % 7) - 0.6f;
  const float re = data[h];
  const float im = data[h + 1];
  RealForwardPostPass(data, h, 1, tables.forward);
  EXPECT_EQ(data[h], re);
  EXPECT_EQ(data[h + 1], -im);
  data[h] = re;
  data[h + 1] = im;
  RealInversePrePass(data, data, h, -1, tables.inverse);
  EXPECT_EQ(data[h], 2 * re);
  EXPECT_EQ(data[h + 1], -2 * im);
}

TEST(SplitPassesPairing, OrderFivePairsEachFrontBinWithItsPartner) {
  // h = 16: a value placed only at bin k (as Z) reaches exactly bins k and 16 - k.
  const SplitTables tables(5);
  std::vector<float> storage(32 + 16);
  float* data = AlignUp64(storage.data());
  for (int k = 1; k < 16; ++k) {
    std::fill(data, data + 32, 0.0f);
    data[2 * k] = 1.0f;
    data[2 * k + 1] = 0.5f;
    RealForwardPostPass(data, 16, 1, tables.forward);
    for (int j = 1; j < 16; ++j) {
      const bool touched = data[2 * j] != 0.0f || data[2 * j + 1] != 0.0f;
      EXPECT_EQ(touched, j == k || j == 16 - k) << "k " << k << " j " << j;
    }
  }
}

}  // namespace
}  // namespace qx

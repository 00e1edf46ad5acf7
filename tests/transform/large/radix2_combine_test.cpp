// Radix-2 combining stages, forward and inverse, in every variant: against the double-precision
// DFT of the whole sequence, reading only the n/4 table entries, and bit for bit against a
// scalar model of the stage arithmetic (plain products, or one std::fma per component in the
// fused variant).
#include "transform/large/radix2_combine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/reference_dft.h"
#include "support/variant_cpu.h"
#include "transform/variant.h"

namespace qx {
namespace {

using test::Complex;
using test::GuardedBuffer;
using CombineFn = void (*)(float*, std::int32_t, std::int32_t, const float*, std::int32_t,
                           std::int32_t);

struct Member {
  const char* name;
  int slot;
  CombineFn forward;
  CombineFn inverse;
  bool fused;
};

void PrintTo(const Member& m, std::ostream* os) { *os << m.name; }

// clang-format off
const Member kMembers[] = {
  {"Sse2", kSlotSse2, Radix2CombineStages, Radix2CombineStagesInverse, false},
  {"Sse2InOrder", kSlotSse2InOrder, Radix2CombineStagesV3, Radix2CombineStagesInverseV3, false},
  {"Avx", kSlotAvx, Radix2CombineStagesV5, Radix2CombineStagesInverseV5, false},
  {"AvxFma", kSlotAvxFma, Radix2CombineStagesV6, Radix2CombineStagesInverseV6, true},
};
// clang-format on

struct Case {
  int n;
  int m;
  int blockFloats;
};

// R = n/m from 1 to 128, one stage to seven; from one column block per span half at the first
// stage (m = blockFloats) to 64.
const Case kCases[] = {{64, 64, 16},  {32, 16, 16},     {16, 4, 4},      {64, 8, 4},
                       {256, 32, 16}, {1024, 64, 32},   {4096, 256, 8},  {2048, 16, 4},
                       {512, 4, 4},   {8192, 512, 512}, {8192, 1024, 16}};

int Log2(int n) {
  int c = 0;
  while ((1 << c) < n) ++c;
  return c;
}
int Reverse(int i, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

// W_n^i for i < n/4 as (cos, -sin), in a guarded buffer: an entry read beyond them is a NaN.
GuardedBuffer TwiddlesFor(int n) {
  GuardedBuffer t(static_cast<std::size_t>(n / 2), 2);
  for (int i = 0; i < n / 4; ++i) {
    const double angle = 2.0 * std::numbers::pi * i / n;
    t[2 * static_cast<std::size_t>(i)] = static_cast<float>(std::cos(angle));
    t[2 * static_cast<std::size_t>(i) + 1] = static_cast<float>(-std::sin(angle));
  }
  return t;
}

struct Fixture {
  std::vector<Complex> x;      // the whole input
  std::vector<float> subDfts;  // the R sub-transforms, rounded to float
};

// Sub-sequence p holds the m-point transform (sign) of x(rev_r(p) + R*l).
Fixture MakeInput(const Case& c, int sign, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  Fixture f;
  f.x.resize(static_cast<std::size_t>(c.n));
  for (Complex& v : f.x) v = Complex(dist(rng), dist(rng));
  const int r = c.n / c.m;
  f.subDfts.resize(2 * static_cast<std::size_t>(c.n));
  for (int p = 0; p < r; ++p) {
    std::vector<Complex> piece(static_cast<std::size_t>(c.m));
    for (int l = 0; l < c.m; ++l)
      piece[l] = f.x[static_cast<std::size_t>(Reverse(p, Log2(r)) + r * l)];
    test::Fft(piece, sign);
    for (int l = 0; l < c.m; ++l) {
      f.subDfts[2 * static_cast<std::size_t>(p * c.m + l)] = static_cast<float>(piece[l].real());
      f.subDfts[2 * static_cast<std::size_t>(p * c.m + l) + 1] =
          static_cast<float>(piece[l].imag());
    }
  }
  return f;
}

std::vector<float> Combine(CombineFn fn, const Case& c, const std::vector<float>& input) {
  GuardedBuffer data(input.size(), 1);
  std::memcpy(data.data(), input.data(), input.size() * 4);
  const GuardedBuffer table = TwiddlesFor(c.n);
  fn(data.data(), c.n, c.m, table.data(), 12345, c.blockFloats);
  EXPECT_TRUE(data.GuardsIntact()) << "n " << c.n << " m " << c.m;
  EXPECT_TRUE(table.GuardsIntact());
  return std::vector<float>(data.data(), data.data() + input.size());
}

// The stages in their plain order (no blocks): value p and p + M of each group of 2M, with the
// twiddle of p taken from the quarter-period table as the operation defines it, and each
// component of t = w*b one plain product and one that the fused variant fuses.
std::vector<float> Model(const Case& c, std::vector<float> v, bool inverse, bool fused) {
  const GuardedBuffer table = TwiddlesFor(c.n);
  auto fusedOrNot = [fused](float a, float b, float rest) {
    return fused ? std::fma(a, b, rest) : (a * b) + rest;
  };
  for (int half = c.m; half < c.n; half *= 2) {
    for (int g = 0; g < c.n; g += 2 * half) {
      for (int p = 0; p < half; ++p) {
        const bool upper = p >= half / 2;
        const std::size_t e = static_cast<std::size_t>((p % (half / 2)) * (c.n / (2 * half)));
        const float cs = table.data()[2 * e];
        const float sn = table.data()[2 * e + 1];
        // w = c + i s forward, c - i s inverse; times -i (forward) or +i (inverse) above M/2.
        float wr = cs;
        float wi = inverse ? -sn : sn;
        if (upper) {
          const float r0 = wr;
          wr = inverse ? -wi : wi;
          wi = inverse ? r0 : -r0;
        }
        float* a = &v[2 * static_cast<std::size_t>(g + p)];
        float* b = &v[2 * static_cast<std::size_t>(g + p + half)];
        const float tr = fusedOrNot(b[0], wr, -(b[1] * wi));
        const float ti = fusedOrNot(b[0], wi, b[1] * wr);
        const float ar = a[0];
        const float ai = a[1];
        a[0] = ar + tr;
        a[1] = ai + ti;
        b[0] = ar - tr;
        b[1] = ai - ti;
      }
    }
  }
  return v;
}

class Radix2Combine : public ::testing::TestWithParam<Member> {
 protected:
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

TEST_P(Radix2Combine, JoinsTheSubTransformsIntoTheWholeDftBothWays) {
  const Member& member = GetParam();
  for (const Case& c : kCases) {
    for (int sign : {-1, +1}) {
      const Fixture f = MakeInput(c, sign, static_cast<unsigned>(c.n + c.m + sign));
      const auto got = Combine(sign < 0 ? member.forward : member.inverse, c, f.subDfts);
      if (c.n == c.m) {
        EXPECT_EQ(0, std::memcmp(got.data(), f.subDfts.data(), got.size() * 4)) << "R = 1";
        continue;
      }
      std::vector<Complex> whole = f.x;
      test::Fft(whole, sign);
      std::vector<double> want;
      for (const Complex& w : whole) want.insert(want.end(), {w.real(), w.imag()});
      EXPECT_LT(test::RelativeRmsError(got.data(), want), 1e-6)
          << "n " << c.n << " m " << c.m << " block " << c.blockFloats << " sign " << sign;
    }
  }
}

TEST_P(Radix2Combine, GivesTheBitsOfTheStageModelOfItsArithmetic) {
  const Member& member = GetParam();
  for (const Case& c : kCases) {
    for (bool inverse : {false, true}) {
      const Fixture f = MakeInput(c, inverse ? +1 : -1, 7u * static_cast<unsigned>(c.n));
      const auto got = Combine(inverse ? member.inverse : member.forward, c, f.subDfts);
      const auto want = Model(c, f.subDfts, inverse, member.fused);
      EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * 4))
          << "n " << c.n << " m " << c.m << " block " << c.blockFloats << " inverse " << inverse;
    }
  }
}

std::string MemberName(const ::testing::TestParamInfo<Member>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Variants, Radix2Combine, ::testing::ValuesIn(kMembers), MemberName);

// The fused variant differs from the others only by rounding, and does differ somewhere.
TEST(Radix2CombineFused, StaysWithinRoundingOfThePlainMembers) {
  if (!test::VariantRunsHere(kSlotAvxFma)) GTEST_SKIP() << "processor lacks the variant";
  const Case c{4096, 64, 16};
  for (bool inverse : {false, true}) {
    const Fixture f = MakeInput(c, inverse ? +1 : -1, 99u);
    const auto plain =
        Combine(inverse ? Radix2CombineStagesInverse : Radix2CombineStages, c, f.subDfts);
    const auto fused =
        Combine(inverse ? Radix2CombineStagesInverseV6 : Radix2CombineStagesV6, c, f.subDfts);
    const std::vector<double> want(plain.begin(), plain.end());
    const double diff = test::RelativeRmsError(fused.data(), want);
    EXPECT_GT(diff, 0.0);
    EXPECT_LT(diff, 1e-6);
  }
}

}  // namespace
}  // namespace qx

// The fixed-size kernels against a double-precision DFT, their exact values at unit impulses,
// the scaled forms against the plain ones, and their memory behaviour (in place, unaligned,
// nothing outside their arrays touched).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/reference_dft.h"
#include "support/variant_cpu.h"
#include "transform/kernels/kernels.h"

namespace qx {
namespace {

using test::Complex;
using test::GuardedBuffer;

// Selects the reference transform and the data layout. The members of one and two points that
// serve both directions are listed as forward, which is sound because the DFT of one or two points
// is the same for either sign.
enum class Kind { kRealForward, kRealInverse, kComplexForward, kComplexInverse };

// Where a scaled member applies its scale: to the outputs (then it equals the plain output times
// the scale, rounded once) or earlier (then only to rounding).
enum class ScaleAt { kOutputs, kEarlier };

// One kernel under test, in its plain and scaled forms. The scaleAt field decides how strictly the
// scaled form is compared. The rows of kCases leave out slot and so take the SSE2 default.
struct KernelCase {
  const char* name;
  Kind kind;
  int points;  // real points, or complex values
  KernelFn plain;
  ScaledKernelFn scaled;
  ScaleAt scaleAt;
  int slot = kSlotSse2;  // the variant whose instructions it needs
};

void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

// Length of the kernel's array in floats. Real kernels use one float per point for both signal and
// spectrum, complex ones two: 32 complex points need 64 floats.
int Floats(const KernelCase& c) {
  return c.kind == Kind::kRealForward || c.kind == Kind::kRealInverse ? c.points : 2 * c.points;
}

// Kernel spectrum order [DC, Nyquist, Re 1, Im 1, ...] of the forward DFT of n reals.
std::vector<double> RealForwardKernelOrder(const std::vector<double>& x) {
  const std::size_t n = x.size();
  const auto spectrum = test::NaiveDft(std::vector<Complex>(x.begin(), x.end()), -1);
  std::vector<double> y(n);
  // DC and Nyquist of a real signal have no imaginary part, so they share the first two places and
  // the whole spectrum fits in n values. For {1, 2, 3, 4} the bins are 10, -2 + 2i and -2, stored
  // as {10, -2, -2, 2}.
  y[0] = spectrum[0].real();
  // A single point has no Nyquist bin, and y[1] would lie past the end. With two points the loop
  // below does not run.
  if (n == 1) return y;
  y[1] = spectrum[n / 2].real();
  for (std::size_t k = 1; k < n / 2; ++k) {
    y[2 * k] = spectrum[k].real();
    y[2 * k + 1] = spectrum[k].imag();
  }
  return y;
}

// x(m) = sum_k X(k) e^(+2 pi i k m / n) of a spectrum in kernel order, Hermitian.
std::vector<double> RealInverseFromKernelOrder(const std::vector<double>& y) {
  const std::size_t n = y.size();
  std::vector<Complex> spectrum(n);
  spectrum[0] = y[0];
  // With one point, y[1] does not exist and DC is the whole spectrum.
  if (n > 1) spectrum[n / 2] = y[1];
  for (std::size_t k = 1; k < n / 2; ++k) {
    spectrum[k] = Complex(y[2 * k], y[2 * k + 1]);
    // The upper half is the mirrored conjugate of the lower half, which makes the result real.
    // This is why a unit in bin 1 contributes twice, as 2 cos rather than cos.
    spectrum[n - k] = std::conj(spectrum[k]);
  }
  const auto x = test::NaiveDft(spectrum, +1);
  std::vector<double> out(n);
  // The imaginary parts hold nothing but rounding residue and are dropped. There is no division by
  // n, so a forward transform followed by this one gives n times the signal.
  for (std::size_t m = 0; m < n; ++m) out[m] = x[m].real();
  return out;
}

// Interleaved re, im pairs in and out, in natural bin order. The sign is that of the exponent: -1
// for forward, +1 for inverse, with no normalisation in either case.
std::vector<double> ComplexReference(const std::vector<double>& in, int sign) {
  std::vector<Complex> z(in.size() / 2);
  for (std::size_t j = 0; j < z.size(); ++j) z[j] = Complex(in[2 * j], in[2 * j + 1]);
  const auto x = test::NaiveDft(z, sign);
  std::vector<double> out(in.size());
  for (std::size_t j = 0; j < x.size(); ++j) {
    out[2 * j] = x[j].real();
    out[2 * j + 1] = x[j].imag();
  }
  return out;
}

std::vector<double> Reference(const KernelCase& c, const std::vector<double>& in) {
  switch (c.kind) {
    case Kind::kRealForward:
      return RealForwardKernelOrder(in);
    case Kind::kRealInverse:
      return RealInverseFromKernelOrder(in);
    case Kind::kComplexForward:
      return ComplexReference(in, -1);
    case Kind::kComplexInverse:
      return ComplexReference(in, +1);
  }
  // The switch covers the four kinds and returns from each, so this line serves just to give the
  // function a value on every path.
  return {};
}

// A fixed seed makes the input repeatable, so a failure that names its seed can be run again with
// the same data. Values lie in [-1, 1).
std::vector<float> RandomFloats(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(count));
  for (float& f : v) f = dist(rng);
  return v;
}

// Comparing through the bit pattern separates -0 from +0 and lets NaNs be compared, neither of
// which float equality does.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Runs a kernel on a copy of `in` in a guarded buffer at `offsetFloats` from 64-byte alignment;
// out of place unless `inPlace`. Checks the guards, and that an out-of-place source is unchanged.
std::vector<float> RunKernel(const KernelCase& c, const std::vector<float>& in, bool scaled, float scale,
                       bool inPlace, std::size_t offsetFloats = 0) {
  const std::size_t n = in.size();
  GuardedBuffer src(n, offsetFloats);
  // The destination is shifted by three floats against the source, modulo the 16 floats of a
  // 64-byte block. Source and destination are therefore not both 16-byte aligned in the same run,
  // so a kernel cannot rely on them sharing an alignment.
  GuardedBuffer dst(n, (offsetFloats + 3) % 16);
  std::memcpy(src.data(), in.data(), n * sizeof(float));
  // In place, dst still exists but is not handed to the kernel; src then serves as both arguments.
  float* out = inPlace ? src.data() : dst.data();
  if (scaled) {
    c.scaled(src.data(), out, scale);
  } else {
    c.plain(src.data(), out);
  }
  // EXPECT rather than ASSERT is needed here, because GoogleTest's fatal assertions can be used
  // just in functions that return void.
  EXPECT_TRUE(src.GuardsIntact()) << c.name;
  EXPECT_TRUE(dst.GuardsIntact()) << c.name;
  if (!inPlace) {
    EXPECT_EQ(0, std::memcmp(src.data(), in.data(), n * sizeof(float)))
        << c.name << ": source changed";
  }
  // The result is copied out before the guarded buffers go out of scope.
  return std::vector<float>(out, out + n);
}

void ExpectSameBits(const std::vector<float>& a, const std::vector<float>& b, const char* what) {
  // The sizes must agree before the loop indexes both vectors. A failure here leaves this helper,
  // not the calling test.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(Bits(a[i]), Bits(b[i])) << what << " at float " << i << ": " << a[i] << " vs "
                                      << b[i];
  }
}

// clang-format off
const KernelCase kCases[] = {
  {"RealOrder0", Kind::kRealForward, 1, RealKernelOrder0, RealScaledKernelOrder0, ScaleAt::kOutputs},
  {"RealOrder1", Kind::kRealForward, 2, RealKernelOrder1, RealScaledKernelOrder1, ScaleAt::kOutputs},
  {"RealForward4", Kind::kRealForward, 4, RealForwardKernelOrder2, RealForwardScaledKernelOrder2, ScaleAt::kEarlier},
  {"RealForward8", Kind::kRealForward, 8, RealForwardKernelOrder3, RealForwardScaledKernelOrder3, ScaleAt::kEarlier},
  {"RealForward16", Kind::kRealForward, 16, RealForwardKernelOrder4, RealForwardScaledKernelOrder4, ScaleAt::kEarlier},
  {"RealForward32", Kind::kRealForward, 32, RealForwardKernelOrder5, RealForwardScaledKernelOrder5, ScaleAt::kEarlier},
  {"RealInverse4", Kind::kRealInverse, 4, RealInverseKernelOrder2, RealInverseScaledKernelOrder2, ScaleAt::kEarlier},
  {"RealInverse8", Kind::kRealInverse, 8, RealInverseKernelOrder3, RealInverseScaledKernelOrder3, ScaleAt::kEarlier},
  {"RealInverse16", Kind::kRealInverse, 16, RealInverseKernelOrder4, RealInverseScaledKernelOrder4, ScaleAt::kEarlier},
  {"RealInverse32", Kind::kRealInverse, 32, RealInverseKernelOrder5, RealInverseScaledKernelOrder5, ScaleAt::kEarlier},
  {"ComplexOrder0", Kind::kComplexForward, 1, ComplexKernelOrder0, ComplexScaledKernelOrder0, ScaleAt::kOutputs},
  {"ComplexOrder1", Kind::kComplexForward, 2, ComplexKernelOrder1, ComplexScaledKernelOrder1, ScaleAt::kOutputs},
  {"ComplexForward4", Kind::kComplexForward, 4, ComplexForwardKernelOrder2, ComplexForwardScaledKernelOrder2, ScaleAt::kOutputs},
  {"ComplexForward8", Kind::kComplexForward, 8, ComplexForwardKernelOrder3, ComplexForwardScaledKernelOrder3, ScaleAt::kOutputs},
  {"ComplexForward16", Kind::kComplexForward, 16, ComplexForwardKernelOrder4, ComplexForwardScaledKernelOrder4, ScaleAt::kEarlier},
  {"ComplexForward32", Kind::kComplexForward, 32, ComplexForwardKernelOrder5, ComplexForwardScaledKernelOrder5, ScaleAt::kOutputs},
  {"ComplexInverse4", Kind::kComplexInverse, 4, ComplexInverseKernelOrder2, ComplexInverseScaledKernelOrder2, ScaleAt::kOutputs},
  {"ComplexInverse8", Kind::kComplexInverse, 8, ComplexInverseKernelOrder3, ComplexInverseScaledKernelOrder3, ScaleAt::kOutputs},
  {"ComplexInverse16", Kind::kComplexInverse, 16, ComplexInverseKernelOrder4, ComplexInverseScaledKernelOrder4, ScaleAt::kEarlier},
  {"ComplexInverse32", Kind::kComplexInverse, 32, ComplexInverseKernelOrder5, ComplexInverseScaledKernelOrder5, ScaleAt::kOutputs},
};
// clang-format on

// The forward members of the 256-bit variants (and their direction-free members).
// clang-format off
const KernelCase kAvxForwardCases[] = {
  {"RealOrder1V5", Kind::kRealForward, 2, RealKernelOrder1V5, RealScaledKernelOrder1V5, ScaleAt::kOutputs, kSlotAvx},
  {"RealScaled0V5", Kind::kRealForward, 1, RealKernelOrder0, RealScaledKernelOrder0V5, ScaleAt::kOutputs, kSlotAvx},
  {"RealForward4V5", Kind::kRealForward, 4, RealForwardKernelOrder2V5, RealForwardScaledKernelOrder2V5, ScaleAt::kEarlier, kSlotAvx},
  {"RealForward8V5", Kind::kRealForward, 8, RealForwardKernelOrder3V5, RealForwardScaledKernelOrder3V5, ScaleAt::kEarlier, kSlotAvx},
  {"RealForward16V5", Kind::kRealForward, 16, RealForwardKernelOrder4V5, RealForwardScaledKernelOrder4V5, ScaleAt::kEarlier, kSlotAvx},
  {"RealForward32V5", Kind::kRealForward, 32, RealForwardKernelOrder5V5, RealForwardScaledKernelOrder5V5, ScaleAt::kEarlier, kSlotAvx},
  {"ComplexOrder1V5", Kind::kComplexForward, 2, ComplexKernelOrder1V5, ComplexScaledKernelOrder1V5, ScaleAt::kOutputs, kSlotAvx},
  {"ComplexScaled0V5", Kind::kComplexForward, 1, ComplexKernelOrder0, ComplexScaledKernelOrder0V5, ScaleAt::kOutputs, kSlotAvx},
  {"ComplexForward4V5", Kind::kComplexForward, 4, ComplexForwardKernelOrder2V5, ComplexForwardScaledKernelOrder2V5, ScaleAt::kOutputs, kSlotAvx},
  {"ComplexForward8V5", Kind::kComplexForward, 8, ComplexForwardKernelOrder3V5, ComplexForwardScaledKernelOrder3V5, ScaleAt::kOutputs, kSlotAvx},
  {"ComplexForward16V5", Kind::kComplexForward, 16, ComplexForwardKernelOrder4V5, ComplexForwardScaledKernelOrder4V5, ScaleAt::kOutputs, kSlotAvx},
  {"ComplexForward32V5", Kind::kComplexForward, 32, ComplexForwardKernelOrder5V5, ComplexForwardScaledKernelOrder5V5, ScaleAt::kEarlier, kSlotAvx},
  {"ComplexForward64V5", Kind::kComplexForward, 64, ComplexForwardKernelOrder6V5, ComplexForwardScaledKernelOrder6V5, ScaleAt::kEarlier, kSlotAvx},
  {"RealForward8V6", Kind::kRealForward, 8, RealForwardKernelOrder3V6, RealForwardScaledKernelOrder3V6, ScaleAt::kEarlier, kSlotAvxFma},
  {"RealForward16V6", Kind::kRealForward, 16, RealForwardKernelOrder4V6, RealForwardScaledKernelOrder4V6, ScaleAt::kEarlier, kSlotAvxFma},
  {"RealForward32V6", Kind::kRealForward, 32, RealForwardKernelOrder5V6, RealForwardScaledKernelOrder5V6, ScaleAt::kEarlier, kSlotAvxFma},
  {"ComplexForward4V6", Kind::kComplexForward, 4, ComplexForwardKernelOrder2V6, ComplexForwardScaledKernelOrder2V6, ScaleAt::kOutputs, kSlotAvxFma},
  {"ComplexForward8V6", Kind::kComplexForward, 8, ComplexForwardKernelOrder3V6, ComplexForwardScaledKernelOrder3V6, ScaleAt::kOutputs, kSlotAvxFma},
  {"ComplexForward16V6", Kind::kComplexForward, 16, ComplexForwardKernelOrder4V6, ComplexForwardScaledKernelOrder4V6, ScaleAt::kOutputs, kSlotAvxFma},
  {"ComplexForward32V6", Kind::kComplexForward, 32, ComplexForwardKernelOrder5V6, ComplexForwardScaledKernelOrder5V6, ScaleAt::kEarlier, kSlotAvxFma},
  {"ComplexForward64V6", Kind::kComplexForward, 64, ComplexForwardKernelOrder6V6, ComplexForwardScaledKernelOrder6V6, ScaleAt::kEarlier, kSlotAvxFma},
};
// clang-format on

// The inverse members of the 256-bit variants.
// clang-format off
const KernelCase kAvxInverseCases[] = {
  {"RealInverse4V5", Kind::kRealInverse, 4, RealInverseKernelOrder2V5, RealInverseScaledKernelOrder2V5, ScaleAt::kEarlier, kSlotAvx},
  {"RealInverse8V5", Kind::kRealInverse, 8, RealInverseKernelOrder3V5, RealInverseScaledKernelOrder3V5, ScaleAt::kEarlier, kSlotAvx},
  {"RealInverse16V5", Kind::kRealInverse, 16, RealInverseKernelOrder4V5, RealInverseScaledKernelOrder4V5, ScaleAt::kEarlier, kSlotAvx},
  {"RealInverse32V5", Kind::kRealInverse, 32, RealInverseKernelOrder5V5, RealInverseScaledKernelOrder5V5, ScaleAt::kEarlier, kSlotAvx},
  {"ComplexInverse4V5", Kind::kComplexInverse, 4, ComplexInverseKernelOrder2V5, ComplexInverseScaledKernelOrder2V5, ScaleAt::kOutputs, kSlotAvx},
  {"ComplexInverse8V5", Kind::kComplexInverse, 8, ComplexInverseKernelOrder3V5, ComplexInverseScaledKernelOrder3V5, ScaleAt::kOutputs, kSlotAvx},
  {"ComplexInverse16V5", Kind::kComplexInverse, 16, ComplexInverseKernelOrder4V5, ComplexInverseScaledKernelOrder4V5, ScaleAt::kOutputs, kSlotAvx},
  {"ComplexInverse32V5", Kind::kComplexInverse, 32, ComplexInverseKernelOrder5V5, ComplexInverseScaledKernelOrder5V5, ScaleAt::kEarlier, kSlotAvx},
  {"ComplexInverse64V5", Kind::kComplexInverse, 64, ComplexInverseKernelOrder6V5, ComplexInverseScaledKernelOrder6V5, ScaleAt::kEarlier, kSlotAvx},
  {"RealInverse4V6", Kind::kRealInverse, 4, RealInverseKernelOrder2V6, RealInverseScaledKernelOrder2V5, ScaleAt::kEarlier, kSlotAvxFma},
  {"RealInverse8V6", Kind::kRealInverse, 8, RealInverseKernelOrder3V6, RealInverseScaledKernelOrder3V6, ScaleAt::kEarlier, kSlotAvxFma},
  {"RealInverse16V6", Kind::kRealInverse, 16, RealInverseKernelOrder4V6, RealInverseScaledKernelOrder4V6, ScaleAt::kEarlier, kSlotAvxFma},
  {"RealInverse32V6", Kind::kRealInverse, 32, RealInverseKernelOrder5V6, RealInverseScaledKernelOrder5V6, ScaleAt::kEarlier, kSlotAvxFma},
  {"ComplexInverse4V6", Kind::kComplexInverse, 4, ComplexInverseKernelOrder2V6, ComplexInverseScaledKernelOrder2V6, ScaleAt::kOutputs, kSlotAvxFma},
  {"ComplexInverse8V6", Kind::kComplexInverse, 8, ComplexInverseKernelOrder3V6, ComplexInverseScaledKernelOrder3V6, ScaleAt::kOutputs, kSlotAvxFma},
  {"ComplexInverse16V6", Kind::kComplexInverse, 16, ComplexInverseKernelOrder4V6, ComplexInverseScaledKernelOrder4V6, ScaleAt::kOutputs, kSlotAvxFma},
  {"ComplexInverse32V6", Kind::kComplexInverse, 32, ComplexInverseKernelOrder5V6, ComplexInverseScaledKernelOrder5V6, ScaleAt::kEarlier, kSlotAvxFma},
  {"ComplexInverse64V6", Kind::kComplexInverse, 64, ComplexInverseKernelOrder6V6, ComplexInverseScaledKernelOrder6V6, ScaleAt::kEarlier, kSlotAvxFma},
};
// clang-format on

class KernelTest : public ::testing::TestWithParam<KernelCase> {
 protected:
  // Skips before the body runs, so rows for AVX or FMA do not execute on a processor without them.
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

TEST_P(KernelTest, MatchesDoublePrecisionDftOnRandomData) {
  const KernelCase& c = GetParam();
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const auto in = RandomFloats(Floats(c), seed);
    // The reference receives the very same floats widened to double, which is exact, so the
    // measured error comes from the kernel's arithmetic and not from the input.
    const auto want = Reference(c, std::vector<double>(in.begin(), in.end()));
    const auto got = RunKernel(c, in, false, 1.0f, false);
    // The bound of 2e-7 is less than two float epsilons (2^-23 is about 1.19e-7), at sizes up to
    // 64 points. It leaves room for rounding but not for a wrong constant of visible size.
    EXPECT_LE(test::RelativeRmsError(got.data(), want), 2e-7) << c.name << " seed " << seed;
  }
}

TEST_P(KernelTest, ScaledFormIsThePlainFormAtScaleOneAndScalesOtherwise) {
  const KernelCase& c = GetParam();
  const auto in = RandomFloats(Floats(c), 42);
  const auto plain = RunKernel(c, in, false, 1.0f, false);
  // Multiplying by one is exact wherever in the computation it happens, so the bits must match
  // even for kernels that scale early.
  ExpectSameBits(RunKernel(c, in, true, 1.0f, false), plain, "scale 1");

  // The three scales cover different cases: 0.37 is inexact, 1 / points is a power of two because
  // the sizes are, and -3 also flips signs.
  for (float scale : {0.37f, 1.0f / static_cast<float>(c.points), -3.0f}) {
    const auto scaled = RunKernel(c, in, true, scale, false);
    std::vector<double> want(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // The product of two floats has at most 48 significant bits and fits a double exactly, so
      // want carries no rounding of its own.
      want[i] = static_cast<double>(plain[i]) * static_cast<double>(scale);
    }
    // A kernel that scales its outputs must reproduce the single rounding of plain * scale bit for
    // bit. One that scales earlier rounds in other places and is held to the relative error bound
    // instead. A row with the wrong ScaleAt is therefore either too strict or too lax.
    if (c.scaleAt == ScaleAt::kOutputs) {
      // The plain output times the scale, rounded once.
      std::vector<float> rounded(plain.size());
      for (std::size_t i = 0; i < plain.size(); ++i) rounded[i] = plain[i] * scale;
      ExpectSameBits(scaled, rounded, c.name);
    } else {
      EXPECT_LE(test::RelativeRmsError(scaled.data(), want), 2e-7) << c.name << " " << scale;
    }
  }

  // Scale 0 of finite inputs gives zeros.
  for (float v : RunKernel(c, in, true, 0.0f, false)) EXPECT_EQ(v, 0.0f) << c.name;
}

TEST_P(KernelTest, InPlaceAndEveryOffsetGiveTheSameBits) {
  const KernelCase& c = GetParam();
  const auto in = RandomFloats(Floats(c), 7);
  for (bool scaled : {false, true}) {
    // The baseline is an out-of-place run at offset 0, made separately for the plain and the
    // scaled form. The plain form ignores the 0.25.
    const auto reference = RunKernel(c, in, scaled, 0.25f, false, 0);
    // Offsets count floats from a 64-byte boundary. An offset of 4 is 16 bytes, aligned for
    // 128-bit loads but not for 256-bit ones, while 1, 2, 3 and 6 are aligned for neither.
    for (std::size_t offset : {0u, 1u, 2u, 3u, 4u, 6u}) {
      ExpectSameBits(RunKernel(c, in, scaled, 0.25f, true, offset), reference, "in place");
      ExpectSameBits(RunKernel(c, in, scaled, 0.25f, false, offset), reference, "offset");
    }
  }
}

TEST_P(KernelTest, ImpulseAtZeroGivesAFlatResult) {
  const KernelCase& c = GetParam();
  std::vector<float> in(static_cast<std::size_t>(Floats(c)), 0.0f);
  in[0] = 1.0f;
  const auto got = RunKernel(c, in, false, 1.0f, false);
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Real forward: DC 1, Nyquist 1, bins (1, 0). Real inverse: x(m) = 1 + ... of DC 1 only.
    // Complex: (1, 0) everywhere.
    float want = 1.0f;
    // Floats 0 and 1 are DC and Nyquist, both 1 for this input. From float 2 on, even places hold
    // real parts and odd places imaginary parts.
    if (c.kind == Kind::kRealForward && i >= 2) want = (i % 2 == 0) ? 1.0f : 0.0f;
    if (c.kind == Kind::kComplexForward || c.kind == Kind::kComplexInverse) {
      want = (i % 2 == 0) ? 1.0f : 0.0f;
    }
    // The comparison is exact: with a single 1 among zeros there is nothing to round. A zero of
    // either sign passes.
    EXPECT_EQ(got[i], want) << c.name << " float " << i;
  }
}

// Supplies the test name suffix, so names must be unique within each of the three instantiations
// below.
std::string CaseName(const ::testing::TestParamInfo<KernelCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Sse2, KernelTest, ::testing::ValuesIn(kCases), CaseName);
// The instantiation called Avx runs the inverse rows, including those that need FMA. The forward
// rows are under AvxForward, which matters when filtering tests by name.
INSTANTIATE_TEST_SUITE_P(Avx, KernelTest, ::testing::ValuesIn(kAvxInverseCases), CaseName);
INSTANTIATE_TEST_SUITE_P(AvxForward, KernelTest, ::testing::ValuesIn(kAvxForwardCases), CaseName);

// Searches kCases alone, so the 256-bit rows cannot be fetched by name. The name must exist there:
// the empty row returned otherwise keeps the reference valid but has null kernel pointers.
const KernelCase& Case(const char* name) {
  for (const KernelCase& c : kCases) {
    if (std::string(c.name) == name) return c;
  }
  static const KernelCase none{};
  ADD_FAILURE() << "no kernel " << name;
  return none;
}

// Distance in units in the last place between two floats of the same sign (or both zero).
std::int64_t UlpDistance(float a, float b) {
  // Float bits are sign and magnitude, so negative values are mapped to descending integers to
  // give one ordered line. Both zeros map to 0, and 0x80000001, the smallest negative float, maps
  // to -1. The keys are 64 bits wide so that the difference cannot overflow.
  auto key = [](float f) {
    const auto bits = static_cast<std::int64_t>(Bits(f));
    return bits >= 0x80000000LL ? 0x80000000LL - bits : bits;
  };
  const std::int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

// The float nearest to cos or sin of a whole-turn fraction; exact 0 at the quarter turns.
float NearestCos(double turns) {
  const double v = std::cos(2.0 * std::numbers::pi * turns);
  // At a quarter turn std::cos returns something near 6e-17 because pi is rounded. The threshold
  // cannot swallow a real value: at 32 points the smallest nonzero magnitude is about 0.195.
  return std::abs(v) < 1e-12 ? 0.0f : static_cast<float>(v);
}
// Uses sin(t) = cos(t - quarter turn), so it inherits the exact zeros: 0.5 turns becomes cos of
// 0.25 turns, which is 0.
float NearestSin(double turns) { return NearestCos(turns - 0.25); }

TEST(RealForwardKernels, ImpulseAtOneGivesTheRoundedTwiddlesInKernelOrder) {
  // Bins whose values pass through a product by sqrt(1/2) may be one unit off (32 points).
  struct Row {
    const char* name;
    int n;
    std::vector<int> inexactBins;
  };
  const Row rows[] = {{"RealForward8", 8, {}}, {"RealForward16", 16, {}},
                      {"RealForward32", 32, {3, 5, 11, 13}}};
  for (const Row& row : rows) {
    std::vector<float> in(static_cast<std::size_t>(row.n), 0.0f);
    // A unit at position 1 makes bin k equal to e^(-2 pi i k / n), so the output shows the twiddle
    // factors directly. DC is then 1 and Nyquist e^(-pi i) = -1.
    in[1] = 1.0f;
    const auto got = RunKernel(Case(row.name), in, false, 1.0f, false);
    EXPECT_EQ(got[0], 1.0f) << row.name << " DC";
    EXPECT_EQ(got[1], -1.0f) << row.name << " Nyquist";
    for (int k = 1; k < row.n / 2; ++k) {
      const double turns = static_cast<double>(k) / row.n;
      // The sine is negated because the forward exponent is negative. Bin 4 of 16 is a quarter
      // turn and should come out as (0, -1).
      const float re = NearestCos(turns), im = -NearestSin(turns);
      const bool inexact =
          std::find(row.inexactBins.begin(), row.inexactBins.end(), k) != row.inexactBins.end();
      // An allowance of 0 demands the float nearest to the true value, though either sign of zero
      // passes, since UlpDistance maps both to the same key.
      const std::int64_t allowed = inexact ? 1 : 0;
      EXPECT_LE(UlpDistance(got[2 * k], re), allowed) << row.name << " bin " << k << " re";
      EXPECT_LE(UlpDistance(got[2 * k + 1], im), allowed) << row.name << " bin " << k << " im";
    }
  }
  // Bin 1 of 16 points, as stored constants.
  std::vector<float> in(16, 0.0f);
  in[1] = 1.0f;
  const auto got = RunKernel(Case("RealForward16"), in, false, 1.0f, false);
  // The bits of cos(pi/8), about 0.92388, and of -sin(pi/8), about -0.38268. Written as literals,
  // they do not depend on the math library as the loop above does.
  EXPECT_EQ(Bits(got[2]), 0x3f6c835eu);
  EXPECT_EQ(Bits(got[3]), 0xbec3ef15u);
}

// The inputs are small integers whose sums are exact in float, so equality is the right test. For
// {1, 2, 3, 4}, DC is 10, Nyquist is 1 - 2 + 3 - 4 = -2, and bin 1 is (1 - 3, 4 - 2) = (-2, 2).
TEST(RealForwardKernels, SmallMembersGiveTheirExactValues) {
  struct Row {
    const char* name;
    std::vector<float> in, want;
  };
  const Row rows[] = {
      {"RealForward4", {1, 0, 0, 0}, {1, 1, 1, 0}},
      {"RealForward4", {0, 1, 0, 0}, {1, -1, 0, -1}},
      {"RealForward4", {1, 2, 3, 4}, {10, -2, -2, 2}},
      {"RealOrder1", {3, 5}, {8, -2}},
      {"RealForward8", {1, 1, 1, 1, 1, 1, 1, 1}, {8, 0, 0, 0, 0, 0, 0, 0}},
      {"RealForward8", {1, -1, 1, -1, 1, -1, 1, -1}, {0, 8, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    const auto got = RunKernel(Case(row.name), row.in, false, 1.0f, false);
    for (std::size_t i = 0; i < row.want.size(); ++i) EXPECT_EQ(got[i], row.want[i]) << row.name;
  }
}

TEST(RealForwardKernels, ConstantAndAlternatingInputsLandOnDcAndNyquist) {
  for (const char* name : {"RealForward16", "RealForward32"}) {
    const KernelCase& c = Case(name);
    // alt starts as a copy of ones, and the next line negates its odd positions, giving the
    // sequence that oscillates at the Nyquist rate.
    std::vector<float> ones(static_cast<std::size_t>(c.points), 1.0f), alt = ones;
    for (std::size_t i = 1; i < alt.size(); i += 2) alt[i] = -1.0f;
    const auto a = RunKernel(c, ones, false, 1.0f, false);
    const auto b = RunKernel(c, alt, false, 1.0f, false);
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i], i == 0 ? static_cast<float>(c.points) : 0.0f) << name << " " << i;
      // The Nyquist value sits at float 1 of the packed order, not at n / 2. The remaining bins
      // must cancel to exactly zero.
      EXPECT_EQ(b[i], i == 1 ? static_cast<float>(c.points) : 0.0f) << name << " " << i;
    }
  }
}

TEST(KernelConstants, SqrtHalfIsTheLowerRounding) {
  // Bin 1 of an 8-point impulse at 1 is (r, -r); the 8-point inverse's x(1) of z(1) = 1 is (H, H).
  std::vector<float> in(8, 0.0f);
  in[1] = 1.0f;
  const auto fwd = RunKernel(Case("RealForward8"), in, false, 1.0f, false);
  // sqrt(1/2) is about 0.7071067812, and these bits stand for about 0.7071067691, just below it.
  // The imaginary part differs in the sign bit alone.
  EXPECT_EQ(Bits(fwd[2]), 0x3f3504f3u);
  EXPECT_EQ(Bits(fwd[3]), 0xbf3504f3u);

  std::vector<float> z(16, 0.0f);
  // Float 2 is the real part of complex value 1. The inverse exponent is positive, so x(1) has
  // both parts positive, where the forward transform above gave a negative imaginary part.
  z[2] = 1.0f;
  const auto inv = RunKernel(Case("ComplexInverse8"), z, false, 1.0f, false);
  EXPECT_EQ(Bits(inv[2]), 0x3f3504f3u);
  EXPECT_EQ(Bits(inv[3]), 0x3f3504f3u);

  // sqrt(2) of the real inverse kernels: x(1) of Re X1 = 1 at 8 points is 2 cos(pi/4) = R.
  std::vector<float> y(8, 0.0f);
  y[2] = 1.0f;
  const auto real = RunKernel(Case("RealInverse8"), y, false, 1.0f, false);
  // The same significand as sqrt(1/2) with the exponent one higher, so this value is exactly twice
  // the constant checked above.
  EXPECT_EQ(Bits(real[1]), 0x3fb504f3u);
}

TEST(ComplexKernels, ImpulseAtOneGivesTheRoundedTwiddles) {
  struct Row {
    const char* name;
    int sign;
    std::vector<int> inexact;  // outputs formed through products by sqrt(1/2)
    std::int64_t allowedUlps;
  };
  const Row rows[] = {
      {"ComplexForward4", -1, {}, 0},
      {"ComplexForward8", -1, {}, 0},
      {"ComplexForward16", -1, {}, 0},
      {"ComplexForward32", -1, {5, 6, 7, 13, 14, 15, 21, 22, 23, 29, 30, 31}, 2},
      {"ComplexInverse4", +1, {}, 0},
      {"ComplexInverse8", +1, {}, 0},
      {"ComplexInverse16", +1, {}, 0},
      {"ComplexInverse32", +1, {5, 6, 7, 13, 14, 15, 21, 22, 23, 29, 30, 31}, 2},
  };
  for (const Row& row : rows) {
    const KernelCase& c = Case(row.name);
    std::vector<float> in(static_cast<std::size_t>(2 * c.points), 0.0f);
    // Sets the real part of complex point 1, so output k is e^(sign * 2 pi i k / n).
    in[2] = 1.0f;
    const auto got = RunKernel(c, in, false, 1.0f, false);
    for (int k = 0; k < c.points; ++k) {
      const double turns = static_cast<double>(k) / c.points;
      const float re = NearestCos(turns), im = static_cast<float>(row.sign) * NearestSin(turns);
      // The listed outputs of the 32-point kernels are those with k mod 8 equal to 5, 6 or 7. None
      // is a multiple of 8, so the quarter turns, where a zero is expected, are outside the list.
      const bool listed = std::find(row.inexact.begin(), row.inexact.end(), k) != row.inexact.end();
      const std::int64_t allowed = listed ? row.allowedUlps : 0;
      // Zeros: exact (either sign).
      if (re == 0.0f) {
        EXPECT_EQ(got[2 * k], 0.0f) << row.name << " " << k;
      } else {
        EXPECT_LE(UlpDistance(got[2 * k], re), allowed) << row.name << " re " << k;
      }
      // For a forward row im can be -0 here, from -1 times 0. It still compares equal to 0 and
      // takes this branch.
      if (im == 0.0f) {
        EXPECT_EQ(got[2 * k + 1], 0.0f) << row.name << " " << k;
      } else {
        EXPECT_LE(UlpDistance(got[2 * k + 1], im), allowed) << row.name << " im " << k;
      }
    }
  }
}

// A unit real part in bin 1 gives 2 cos(pi m / 2) = {2, 0, -2, 0}, and a unit imaginary part gives
// -2 sin(pi m / 2) = {0, -2, 0, 2}. The factor 2 comes from the implied conjugate bin.
TEST(RealInverseKernels, UnitBinsGiveTheirExactSignals) {
  struct Row {
    std::vector<float> in, want;
  };
  const Row rows[] = {
      {{1, 0, 0, 0}, {1, 1, 1, 1}},
      {{0, 1, 0, 0}, {1, -1, 1, -1}},
      {{0, 0, 1, 0}, {2, 0, -2, 0}},
      {{0, 0, 0, 1}, {0, -2, 0, 2}},
  };
  for (const Row& row : rows) {
    // These runs are in place, so the kernel overwrites its own spectrum.
    const auto got = RunKernel(Case("RealInverse4"), row.in, false, 1.0f, true);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], row.want[i]) << i;
  }
  // DC alone gives n copies, Nyquist alone the alternating sequence.
  for (const char* name : {"RealInverse8", "RealInverse16", "RealInverse32"}) {
    const KernelCase& c = Case(name);
    // nyq copies dc while it is still all zeros; the two are filled in afterwards.
    std::vector<float> dc(static_cast<std::size_t>(c.points), 0.0f), nyq = dc;
    dc[0] = 0.75f;
    nyq[1] = -1.5f;
    const auto a = RunKernel(c, dc, false, 1.0f, true);
    const auto b = RunKernel(c, nyq, false, 1.0f, true);
    for (std::size_t m = 0; m < a.size(); ++m) {
      EXPECT_EQ(a[m], 0.75f) << name << " " << m;
      // The Nyquist term is multiplied by (-1)^m, so even positions keep -1.5 and odd ones become
      // 1.5. Both test values are exact in binary.
      EXPECT_EQ(b[m], m % 2 == 0 ? -1.5f : 1.5f) << name << " " << m;
    }
  }
}

TEST(DirectionFreeKernels, OnePointMembersCopyBitsAndScale) {
  const float nan = std::bit_cast<float>(0x7fa00001u);  // signalling NaN payload
  float r = 0.0f;
  // Arithmetic on a signalling NaN would return it quieted, as 0x7fe00001, so unchanged bits show
  // that the value was moved without being computed on.
  RealKernelOrder0(&nan, &r);
  EXPECT_EQ(Bits(r), 0x7fa00001u);
  const float z[2] = {nan, -0.0f};
  float out[2] = {};
  ComplexKernelOrder0(z, out);
  EXPECT_EQ(Bits(out[0]), 0x7fa00001u);
  // The sign of zero must survive the copy too, which is why bits are compared here.
  EXPECT_EQ(Bits(out[1]), 0x80000000u);

  const float x = 3.0f;
  // r still holds the NaN from the first call, so this also shows that the kernel overwrites its
  // destination. The products here and below are exact.
  RealScaledKernelOrder0(&x, &r, 0.5f);
  EXPECT_EQ(r, 1.5f);
  const float w[2] = {2.0f, -4.0f};
  ComplexScaledKernelOrder0(w, out, 0.25f);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], -1.0f);
}

}  // namespace
}  // namespace qx

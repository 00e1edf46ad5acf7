// Double-precision reference of the real forward transform for large orders (up to 2^29
// points), lean on memory: one complex FFT of n/2 points in double (16 * n/2 bytes), then the
// split into the PackedSpectrum. The complex FFT is radix 2, depth first (each half finished
// before the halves are joined, so the small stages run in cache), with its twiddles taken
// directly from cos/sin. Checked against the naive DFT and the plain reference FFT in
// tests/transform/large/large_transform_test.cpp.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <utility>

namespace qx::test {

// A reproducible signal in [-1, 1): value i of seed s, exactly representable as a float, so a
// test can regenerate its input instead of keeping a second copy.
inline float HashedSample(std::uint64_t seed, std::uint64_t i) {
  std::uint64_t z = seed * 0x9e3779b97f4a7c15ull + i + 1;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return static_cast<float>(static_cast<double>(z >> 40) / 8388608.0 - 1.0);
}

namespace detail {

using C = std::complex<double>;

inline C Root(int sign, std::size_t j, std::size_t len) {
  const double angle =
      sign * 2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(len);
  return {std::cos(angle), std::sin(angle)};
}

// Joins the transforms of a[0, n/2) and a[n/2, n) into one of n points.
inline void Join(C* a, std::size_t n, int sign) {
  const std::size_t half = n / 2;
  for (std::size_t j = 0; j < half; ++j) {
    const C t = a[j + half] * Root(sign, j, n);
    a[j + half] = a[j] - t;
    a[j] += t;
  }
}

// a holds n values in bit-reversed order; leaves their DFT in natural order.
inline void DepthFirst(C* a, std::size_t n, int sign) {
  if (n < 2) return;
  if (n <= 4096) {
    for (std::size_t len = 2; len <= n; len <<= 1) {
      for (std::size_t i = 0; i < n; i += len) Join(a + i, len, sign);
    }
    return;
  }
  DepthFirst(a, n / 2, sign);
  DepthFirst(a + n / 2, n / 2, sign);
  Join(a, n, sign);
}

}  // namespace detail

// In place DFT of n = 2^c complex values, X[m] = sum_j a[j] e^(sign 2 pi i jm/n).
inline void FftDepthFirst(std::complex<double>* a, std::size_t n, int sign) {
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  detail::DepthFirst(a, n, sign);
}

// PackedSpectrum [DC, Re 1, Im 1, ..., Nyquist] of the n = 2^order reals x(i), i = 0 .. n-1,
// (n >= 4) into out[0 .. n-1], each value computed in double and then converted to Out.
template <typename Out, typename Signal>
void RealForwardPackedLarge(Signal x, std::size_t n, Out* out) {
  using detail::C;
  const std::size_t h = n / 2;
  std::unique_ptr<C[]> z(new C[h]);
  for (std::size_t j = 0; j < h; ++j) {
    z[j] = C(static_cast<double>(x(2 * j)), static_cast<double>(x(2 * j + 1)));
  }
  FftDepthFirst(z.get(), h, -1);
  // X[m] = E[m] + e^(-2 pi i m/n) O[m], E = (Z[m] + conj Z[h-m]) / 2, O = (Z[m] - conj Z[h-m]) / 2i.
  auto bin = [&](std::size_t m) {
    const C a = z[m % h];
    const C b = std::conj(z[(h - m) % h]);
    const C e = 0.5 * (a + b);
    const C o = C(0.0, -0.5) * (a - b);
    return e + detail::Root(-1, m, n) * o;
  };
  out[0] = static_cast<Out>(bin(0).real());
  out[n - 1] = static_cast<Out>(bin(h).real());
  for (std::size_t m = 1; m < h; ++m) {
    const C v = bin(m);
    out[2 * m - 1] = static_cast<Out>(v.real());
    out[2 * m] = static_cast<Out>(v.imag());
  }
}

}  // namespace qx::test

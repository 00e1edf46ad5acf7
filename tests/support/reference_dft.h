// Double-precision reference transforms for the tests: a naive DFT and a radix-2 FFT (checked
// against the naive DFT in tests/transform/reference_dft_test.cpp).
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace qx::test {

using Complex = std::complex<double>;

// X[m] = sum_j x[j] e^(sign * 2 pi i j m / N); sign -1 is the forward transform.
inline std::vector<Complex> NaiveDft(const std::vector<Complex>& x, int sign = -1) {
  const std::size_t n = x.size();
  std::vector<Complex> out(n);
  for (std::size_t m = 0; m < n; ++m) {
    Complex acc = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((j * m) % n) /
                           static_cast<double>(n);
      acc += x[j] * Complex(std::cos(angle), std::sin(angle));
    }
    out[m] = acc;
  }
  return out;
}

// Iterative radix-2 FFT in place; n must be a power of two. Twiddles are computed directly per
// index (no recurrence), so the error stays near double rounding at every size.
inline void Fft(std::vector<Complex>& a, int sign = -1) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::size_t half = len / 2;
    std::vector<Complex> w(half);
    for (std::size_t k = 0; k < half; ++k) {
      const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>(k) /
                           static_cast<double>(len);
      w[k] = Complex(std::cos(angle), std::sin(angle));
    }
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < half; ++k) {
        const Complex u = a[i + k];
        const Complex v = a[i + k + half] * w[k];
        a[i + k] = u + v;
        a[i + k + half] = u - v;
      }
    }
  }
}

// Forward real transform of n = 2^order reals as the library packs it at its interface:
// [DC, Re 1, Im 1, ..., Re n/2-1, Im n/2-1, Nyquist] (n = 1: [x0]; n = 2: [DC, Nyquist]).
inline std::vector<double> RealForwardPacked(const std::vector<double>& x) {
  const std::size_t n = x.size();
  std::vector<Complex> a(x.begin(), x.end());
  Fft(a, -1);
  std::vector<double> packed(n);
  packed[0] = a[0].real();
  if (n == 1) return packed;
  for (std::size_t m = 1; m < n / 2; ++m) {
    packed[2 * m - 1] = a[m].real();
    packed[2 * m] = a[m].imag();
  }
  packed[n - 1] = a[n / 2].real();
  return packed;
}

// Unnormalised inverse of RealForwardPacked: x[j] = sum_m X[m] e^(+2 pi i j m / n).
inline std::vector<double> RealInversePacked(const std::vector<double>& packed) {
  const std::size_t n = packed.size();
  std::vector<Complex> a(n);
  a[0] = packed[0];
  if (n > 1) {
    a[n / 2] = packed[n - 1];
    for (std::size_t m = 1; m < n / 2; ++m) {
      a[m] = Complex(packed[2 * m - 1], packed[2 * m]);
      a[n - m] = std::conj(a[m]);
    }
  }
  Fft(a, +1);
  std::vector<double> x(n);
  for (std::size_t j = 0; j < n; ++j) x[j] = a[j].real();
  return x;
}

// sqrt(sum (got - want)^2 / sum want^2); 0 when both are zero.
template <typename Got>
double RelativeRmsError(const Got* got, const std::vector<double>& want) {
  double num = 0.0;
  double den = 0.0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const double d = static_cast<double>(got[i]) - want[i];
    num += d * d;
    den += want[i] * want[i];
  }
  if (den == 0.0) return num == 0.0 ? 0.0 : INFINITY;
  return std::sqrt(num / den);
}

}  // namespace qx::test

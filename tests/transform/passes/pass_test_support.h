// Test inputs and a scalar model for the complex passes.
//
// The tables come from the library's builders and are copied into allocations of exactly their
// size, so the address sanitizer catches a read past their end.
#pragma once

#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/reference_dft.h"
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/stage_twiddles.h"

namespace qx::test {

// Radices, first stage included, of a complex transform of 2^c points (c = 4 .. 16).
inline std::vector<int> PassPlan(int c) {
  static const std::vector<int> kPlans[] = {{4, 4},
                                            {4, 8},
                                            {4, 4, 4},
                                            {4, 8, 4},
                                            {4, 4, 4, 4},
                                            {4, 4, 8, 4},
                                            {4, 8, 8, 4},
                                            {4, 8, 8, 8},
                                            {4, 4, 8, 8, 4},
                                            {4, 8, 8, 8, 4},
                                            {4, 8, 8, 8, 8},
                                            {4, 4, 8, 8, 8, 4},
                                            {4, 4, 8, 8, 8, 8}};
  return kPlans[c - 4];
}

// The same for the plan of the SSSE3, in-order and SSE4.1 variants: radix-4 stages while the
// bits left are not a multiple of 3, then radix 8 (c = 4 .. 17).
inline std::vector<int> PassPlanFourFirst(int c) {
  std::vector<int> plan{4};
  for (int done = 2; done < c;) {
    const int radix = (c - done) % 3 == 0 ? 8 : 4;
    plan.push_back(radix);
    done += radix == 8 ? 3 : 2;
  }
  return plan;
}

template <typename T>
T* AlignUp64(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + 63) & ~std::uintptr_t{63});
}

inline int Log2(std::size_t n) {
  int c = 0;
  while ((std::size_t{1} << c) < n) ++c;
  return c;
}

inline std::size_t ReverseBits(std::size_t i, int bits) {
  std::size_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
  return r;
}

using StageTwiddleBuilder = float* (*)(int c, const float* sine, int tableOrder, float* out);

// The library's StageTwiddleTable of complex order c (from the sine table a RealSpec of real order
// c + 1 uses), copied into an allocation of exactly its 2^(c+1) - 8 floats; `build` is the
// variant's builder.
inline std::vector<float> StageTwiddles(int c, StageTwiddleBuilder build = BuildStageTwiddles) {
  const std::size_t n = std::size_t{1} << c;
  const int realOrder = c + 1;
  const float* sine = kSineTable1024;
  int tableOrder = kSineTable1024Order;
  std::vector<float> sineBuffer;
  if (realOrder > kSineTable1024Order) {
    sineBuffer.resize((std::size_t{1} << realOrder) / 4 + 1 + 16);
    float* at = AlignUp64(sineBuffer.data());
    BuildSineTable(realOrder, at);
    sine = at;
    tableOrder = realOrder;
  }
  std::vector<float> buffer(2 * n + 16);
  float* at = AlignUp64(buffer.data());
  build(c, sine, tableOrder, at);
  return std::vector<float>(at, at + 2 * n - 8);
}

// The library's BitReverseTable of complex order c: 2^(c-2) entries and the end mark.
inline std::vector<std::int32_t> BitReverseTable(int c) {
  const std::size_t m = std::size_t{1} << (c - 2);
  std::vector<std::int32_t> buffer(m + 1 + 16);
  std::int32_t* at = AlignUp64(buffer.data());
  BuildBitReverseTable(c, at);
  return std::vector<std::int32_t>(at, at + m + 1);
}

// True when nothing was written into the buffer itself (it starts out all guard bits).
inline bool Untouched(const GuardedBuffer& buffer) {
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, buffer.data() + i, 4);
    if (bits != GuardedBuffer::kGuardBits) return false;
  }
  return true;
}

inline std::vector<float> RandomFloats(std::size_t count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(count);
  for (float& f : v) f = dist(gen);
  return v;
}

// Double-precision DFT of n interleaved complex floats, as interleaved doubles.
inline std::vector<double> ReferenceTransform(const float* x, std::size_t n, bool inverse) {
  std::vector<Complex> a(n);
  for (std::size_t i = 0; i < n; ++i) a[i] = Complex(x[2 * i], x[2 * i + 1]);
  Fft(a, inverse ? +1 : -1);
  std::vector<double> out(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = a[i].real();
    out[2 * i + 1] = a[i].imag();
  }
  return out;
}

// Interleaved copy of n values stored in QuadSplitLayout.
inline std::vector<float> SplitToInterleaved(const float* split, std::size_t n) {
  std::vector<float> out(2 * n);
  for (std::size_t j = 0; j < n; ++j) {
    out[2 * j] = split[8 * (j / 4) + j % 4];
    out[2 * j + 1] = split[8 * (j / 4) + j % 4 + 4];
  }
  return out;
}

// Position i of the result holds x(rev_c(i)).
inline std::vector<float> BitReversed(const float* x, std::size_t n) {
  const int c = Log2(n);
  std::vector<float> out(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = ReverseBits(i, c);
    out[2 * i] = x[2 * r];
    out[2 * i + 1] = x[2 * r + 1];
  }
  return out;
}

// Scalar evaluation of the staged transform with the butterflies' groupings, one rounded
// float operation at a time, for bit comparisons. `bitReversedInput` selects the first stage
// of the passes (consecutive values of bit-reversed data) over the one of the mid-size form.
class ScalarPassModel {
 public:
  struct Cf {
    float re;
    float im;
  };

  // How a variant's staged transform is laid out: its radices (first stage included), the
  // twiddle group width of the span-16 stage and of the later stages, and whether the twiddle
  // products are fused (the product with cos rounded, the one with -sin fused into the sum).
  struct Plan {
    std::vector<int> radices;
    std::size_t span16Group = 4;
    std::size_t laterGroup = 4;
    bool fused = false;
  };

  // radices: the plan's radices (first stage included), four-wide groups, nothing fused; empty
  // for the VariantSse2 plan.
  static std::vector<float> Run(const float* x, std::size_t n, const std::vector<float>& tw,
                                bool inverse, bool bitReversedInput,
                                std::vector<int> radices = {}) {
    if (radices.empty()) radices = PassPlan(Log2(n));
    return Run(x, n, tw, inverse, bitReversedInput, Plan{radices, 4, 4, false});
  }

  static std::vector<float> Run(const float* x, std::size_t n, const std::vector<float>& tw,
                                bool inverse, bool bitReversedInput, const Plan& plan) {
    const int c = Log2(n);
    std::vector<Cf> w(n);
    for (std::size_t g = 0; g < n / 4; ++g) {
      Cf q[4];
      for (int r = 0; r < 4; ++r) {
        // Sub-transform order: consecutive values y0 y1 y2 y3 are legs 0 2 1 3.
        const std::size_t idx = bitReversedInput
                                    ? 4 * g + static_cast<std::size_t>((r & 1) * 2 + (r >> 1))
                                    : ReverseBits(g, c - 2) + static_cast<std::size_t>(r) * n / 4;
        q[r] = {x[2 * idx], x[2 * idx + 1]};
      }
      Dft4(q, inverse);
      for (int r = 0; r < 4; ++r) w[4 * g + static_cast<std::size_t>(r)] = q[r];
    }
    std::size_t s = 4;
    std::size_t seg = 0;
    for (std::size_t st = 1; st < plan.radices.size(); ++st) {
      const int radix = plan.radices[st];
      const int bits = radix == 8 ? 3 : 2;
      const std::size_t span = s * static_cast<std::size_t>(radix);
      const std::size_t gw = s == 4 ? plan.span16Group : plan.laterGroup;
      for (std::size_t b = 0; b < n; b += span) {
        for (std::size_t k = 0; k < s; ++k) {
          Cf q[8];
          for (int j = 0; j < radix; ++j) {
            const int m = static_cast<int>(ReverseBits(static_cast<std::size_t>(j), bits));
            Cf l = w[b + k + static_cast<std::size_t>(j) * s];
            if (m > 0) {
              const std::size_t at = seg + 2 * gw * static_cast<std::size_t>(radix - 1) * (k / gw) +
                                     2 * gw * static_cast<std::size_t>(m - 1) + k % gw;
              l = Twiddle(l, tw[at], tw[at + gw], inverse, plan.fused);
            }
            q[m] = l;
          }
          if (radix == 4) {
            Dft4(q, inverse);
          } else {
            Dft8(q, inverse);
          }
          for (int j = 0; j < radix; ++j) w[b + k + static_cast<std::size_t>(j) * s] = q[j];
        }
      }
      seg += 2 * static_cast<std::size_t>(radix - 1) * s;
      s = span;
    }
    std::vector<float> out(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      out[2 * i] = w[i].re;
      out[2 * i + 1] = w[i].im;
    }
    return out;
  }

  // The 8-point transform: one radix-8 butterfly on the inputs in order.
  static std::vector<float> Run8(const float* x, bool inverse) {
    Cf q[8];
    for (int i = 0; i < 8; ++i) q[i] = {x[2 * i], x[2 * i + 1]};
    Dft8(q, inverse);
    std::vector<float> out(16);
    for (int i = 0; i < 8; ++i) {
      out[2 * static_cast<std::size_t>(i)] = q[i].re;
      out[2 * static_cast<std::size_t>(i) + 1] = q[i].im;
    }
    return out;
  }

 private:
  static Cf Add(Cf a, Cf b) { return {a.re + b.re, a.im + b.im}; }
  static Cf Sub(Cf a, Cf b) { return {a.re - b.re, a.im - b.im}; }
  static Cf Twiddle(Cf l, float cw, float sw, bool inverse, bool fused) {
    if (fused) {
      const float p = l.re * cw;
      const float q = l.im * cw;
      if (!inverse) return {std::fma(-l.im, sw, p), std::fma(l.re, sw, q)};
      return {std::fma(l.im, sw, p), std::fma(-l.re, sw, q)};
    }
    if (!inverse) return {l.re * cw - l.im * sw, l.im * cw + l.re * sw};
    return {l.re * cw + l.im * sw, l.im * cw - l.re * sw};
  }
  // b - i d and b + i d (forward), the other way round for the inverse.
  static void Rotate(Cf b, Cf d, bool inverse, Cf& x1, Cf& x3) {
    const Cf minus = {b.re + d.im, b.im - d.re};
    const Cf plus = {b.re - d.im, b.im + d.re};
    x1 = inverse ? plus : minus;
    x3 = inverse ? minus : plus;
  }
  static void Dft4(Cf* q, bool inverse) {
    const Cf a = Add(q[0], q[2]), b = Sub(q[0], q[2]);
    const Cf c = Add(q[1], q[3]), d = Sub(q[1], q[3]);
    q[0] = Add(a, c);
    q[2] = Sub(a, c);
    Rotate(b, d, inverse, q[1], q[3]);
  }
  static void Dft8(Cf* q, bool inverse) {
    Cf e[4] = {q[0], q[2], q[4], q[6]};
    Cf o[4] = {q[1], q[3], q[5], q[7]};
    Dft4(e, inverse);
    Dft4(o, inverse);
    const float h = std::bit_cast<float>(0x3f3504f4u);
    q[0] = Add(e[0], o[0]);
    q[4] = Sub(e[0], o[0]);
    Rotate(e[2], o[2], inverse, q[2], q[6]);
    const float u1 = o[1].re * h, u3 = o[1].im * h;
    const float u2 = o[3].re * -h, u4 = o[3].im * -h;
    const Cf t1 = inverse ? Cf{u1 - u3, u3 + u1} : Cf{u1 + u3, u3 - u1};
    const Cf t3 = inverse ? Cf{u2 + u4, u4 - u2} : Cf{u2 - u4, u4 + u2};
    q[1] = Add(e[1], t1);
    q[5] = Sub(e[1], t1);
    q[3] = Add(e[3], t3);
    q[7] = Sub(e[3], t3);
  }
};

}  // namespace qx::test

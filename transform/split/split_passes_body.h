// Template bodies of the real split passes for the 128-bit variants, over the variant tag:
// the two-level threshold and the coefficient layout come from TableTraits<V>. Each variant's
// translation unit instantiates them; they sit in an unnamed namespace (see variant.h).
//
// Per group the four front values and the four back values each become one vector of real
// parts and one of imaginary parts, lane i of the front being the partner of lane i of the back:
//
//   front loads (8-byte halves):  A = [Z(k0+1) | Z(k0)]      B = [Z(k0+3) | Z(k0+2)]
//   back loads (natural order):   C = [Z(h-k0-3) | Z(h-k0-2)] D = [Z(h-k0-1) | Z(h-k0)]
//   front re = [A0 A2 B0 B2], im = [A1 A3 B1 B3]; back re = [D0 D2 C0 C2], im = [D1 D3 C1 C3]
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "transform/simd/simd128.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

namespace split {

using V4 = __m128;

struct Quad {
  V4 re;
  V4 im;
};

[[gnu::always_inline]] inline V4 LoadHalves(const float* lo, const float* hi) {
  const V4 l = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(lo));
  return _mm_loadh_pi(l, reinterpret_cast<const __m64*>(hi));
}

[[gnu::always_inline]] inline void StoreHalves(float* lo, float* hi, V4 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(lo), v);
  _mm_storeh_pi(reinterpret_cast<__m64*>(hi), v);
}

// f points at Z(k0).
[[gnu::always_inline]] inline Quad LoadFront(const float* f) {
  const V4 a = LoadHalves(f + 2, f);
  const V4 b = LoadHalves(f + 6, f + 4);
  return {Simd128::Shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(a, b),
          Simd128::Shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(a, b)};
}

[[gnu::always_inline]] inline void StoreFront(float* f, Quad q) {
  StoreHalves(f + 2, f, Simd128::UnpackLo(q.re, q.im));
  StoreHalves(f + 6, f + 4, Simd128::UnpackHi(q.re, q.im));
}

// b points at Z(h-k0-3).
template <bool kAligned>
[[gnu::always_inline]] inline Quad LoadBack(const float* b) {
  V4 c;
  V4 d;
  if constexpr (kAligned) {
    c = Simd128::Load(b);
    d = Simd128::Load(b + 4);
  } else {
    c = LoadHalves(b, b + 2);
    d = LoadHalves(b + 4, b + 6);
  }
  return {Simd128::Shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(d, c),
          Simd128::Shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(d, c)};
}

template <bool kAligned>
[[gnu::always_inline]] inline void StoreBack(float* b, Quad q) {
  const V4 d = Simd128::UnpackLo(q.re, q.im);
  const V4 c = Simd128::UnpackHi(q.re, q.im);
  if constexpr (kAligned) {
    Simd128::Store(b, c);
    Simd128::Store(b + 4, d);
  } else {
    StoreHalves(b, b + 2, c);
    StoreHalves(b + 4, b + 6, d);
  }
}

// The (c, s) coefficients of one group, as a vector of c and a vector of s in lane order.
template <typename V>
[[gnu::always_inline]] inline Quad LoadCoefficients(const float* t) {
  if constexpr (TableTraits<V>::kSplitLayout == SplitLayout::kBlocked) {
    return {Simd128::Load(t), Simd128::Load(t + 4)};
  } else {
    const V4 l0 = Simd128::Load(t);
    const V4 l1 = Simd128::Load(t + 4);
    return {Simd128::Shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(l0, l1),
            Simd128::Shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(l0, l1)};
  }
}

// (wc, ws) = coarse pair times fine pair: cos t_k and -sin t_k of the two-level form.
[[gnu::always_inline]] inline Quad Combine(V4 cc, V4 cs, Quad fine) {
  return {Simd128::Sub(Simd128::Mul(cc, fine.re), Simd128::Mul(cs, fine.im)),
          Simd128::Add(Simd128::Mul(cc, fine.im), Simd128::Mul(cs, fine.re))};
}

// One-level forward group: the factor 1/2 lives in the coefficients.
[[gnu::always_inline]] inline void ForwardOneLevel(Quad& a, Quad& b, Quad w) {
  using S = Simd128;
  const V4 dr = S::Sub(a.re, b.re);
  const V4 si = S::Add(a.im, b.im);
  const V4 u = S::Add(S::Mul(si, w.re), S::Mul(dr, w.im));
  const V4 v = S::Sub(S::Mul(si, w.im), S::Mul(dr, w.re));
  const Quad front{S::Add(b.re, u), S::Sub(v, b.im)};
  const Quad back{S::Sub(a.re, u), S::Sub(v, a.im)};
  a = front;
  b = back;
}

// Two-level forward group: the inputs are halved first, the coefficients are plain.
[[gnu::always_inline]] inline void ForwardTwoLevel(Quad& a, Quad& b, Quad w) {
  using S = Simd128;
  const V4 half = S::Set1(0.5f);
  const V4 ar = S::Mul(half, a.re);
  const V4 ai = S::Mul(half, a.im);
  const V4 br = S::Mul(half, b.re);
  const V4 bi = S::Mul(half, b.im);
  const V4 sr = S::Add(ar, br);
  const V4 di = S::Sub(ai, bi);
  const V4 dr = S::Sub(ar, br);
  const V4 si = S::Add(ai, bi);
  const V4 p = S::Add(S::Mul(si, w.re), S::Mul(dr, w.im));
  const V4 q = S::Sub(S::Mul(si, w.im), S::Mul(dr, w.re));
  a = {S::Add(sr, p), S::Add(q, di)};
  b = {S::Sub(sr, p), S::Sub(q, di)};
}

// Inverse group, both forms (w = one-level (c, s) or the combined (wc, ws)).
[[gnu::always_inline]] inline void Inverse(Quad& a, Quad& b, Quad w) {
  using S = Simd128;
  const V4 sr = S::Add(a.re, b.re);
  const V4 di = S::Sub(a.im, b.im);
  const V4 dr = S::Sub(a.re, b.re);
  const V4 si = S::Add(a.im, b.im);
  const V4 p = S::Sub(S::Mul(dr, w.im), S::Mul(si, w.re));
  const V4 q = S::Add(S::Mul(dr, w.re), S::Mul(si, w.im));
  a = {S::Add(sr, p), S::Add(q, di)};
  b = {S::Sub(sr, p), S::Sub(q, di)};
}

// One sweep over the h/8 groups. Each group reads its eight values before writing any, then
// writes the front, then the back (so the middle bin's back write lands last).
template <typename V, bool kAligned, bool kTwoLevel, typename Op>
inline void Sweep(const float* src, float* dst, std::ptrdiff_t h, const float* table, Op op) {
  const std::ptrdiff_t groups = h / 8;
  const float* coarse = table + 2048;
  for (std::ptrdiff_t g = 0; g < groups; ++g) {
    const std::ptrdiff_t front = 2 * (4 * g + 1);
    const std::ptrdiff_t back = 2 * (h - 4 * g - 4);
    Quad w;
    if constexpr (kTwoLevel) {
      // Blocks of 256 groups (1024 front bins) share one coarse pair; the fine part restarts.
      const std::ptrdiff_t block = g >> 8;
      const Quad fine = LoadCoefficients<V>(table + 8 * (g & 255));
      w = Combine(Simd128::Set1(coarse[2 * block]), Simd128::Set1(coarse[2 * block + 1]), fine);
    } else {
      w = LoadCoefficients<V>(table + 8 * g);
    }
    Quad a = LoadFront(src + front);
    Quad b = LoadBack<kAligned>(src + back);
    op(a, b, w);
    StoreFront(dst + front, a);
    StoreBack<kAligned>(dst + back, b);
  }
}

// Front and back values from two 16-byte loads of any alignment (the fused passes' loads):
// f points at the first float of bin k0, b at the first float of bin h - k0 - 3.
[[gnu::always_inline]] inline Quad LoadFrontU(const float* f) {
  const V4 p = Simd128::LoadU(f);      // [Z(k0) | Z(k0+1)]
  const V4 q = Simd128::LoadU(f + 4);  // [Z(k0+2) | Z(k0+3)]
  return {Simd128::Shuffle<_MM_SHUFFLE(0, 2, 0, 2)>(p, q),
          Simd128::Shuffle<_MM_SHUFFLE(1, 3, 1, 3)>(p, q)};
}

[[gnu::always_inline]] inline Quad LoadBackU(const float* b) {
  const V4 c = Simd128::LoadU(b);
  const V4 d = Simd128::LoadU(b + 4);
  return {Simd128::Shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(d, c),
          Simd128::Shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(d, c)};
}

// Stores of the forward pass that writes PackedSpectrum positions: bin k goes to floats 2k - 1
// and 2k, one float below its KernelSpectrum place. f points at float 2 k0 - 1.
[[gnu::always_inline]] inline void StoreFrontPacked(float* f, Quad q) {
  // Lanes [k0+1 k0 k0+3 k0+2] -> memory order [k0 k0+1 | k0+2 k0+3].
  const V4 re = Simd128::Shuffle<_MM_SHUFFLE(2, 3, 0, 1)>(q.re, q.re);
  const V4 im = Simd128::Shuffle<_MM_SHUFFLE(2, 3, 0, 1)>(q.im, q.im);
  Simd128::StoreU(f, Simd128::UnpackLo(re, im));
  Simd128::StoreU(f + 4, Simd128::UnpackHi(re, im));
}

// b points at float 2 (h - k0 - 3) - 1.
[[gnu::always_inline]] inline void StoreBackPacked(float* b, Quad q) {
  Simd128::StoreU(b, Simd128::UnpackHi(q.re, q.im));
  Simd128::StoreU(b + 4, Simd128::UnpackLo(q.re, q.im));
}

// The forward sweep fused with the move to PackedSpectrum: the same groups and arithmetic as
// Sweep, each result stored one float lower. A group's back store then covers the last float
// of the next group's back values, so those are loaded before it; the front store only covers
// values already used (the first one covers float 1, which the caller has saved).
template <typename V, bool kAligned, bool kTwoLevel, typename Op>
inline void SweepToPacked(float* data, std::ptrdiff_t h, const float* table, Op op) {
  const std::ptrdiff_t groups = h / 8;
  const float* coarse = table + 2048;
  Quad next = LoadBack<kAligned>(data + 2 * (h - 4));
  for (std::ptrdiff_t g = 0; g < groups; ++g) {
    const std::ptrdiff_t front = 2 * (4 * g + 1);
    const std::ptrdiff_t back = 2 * (h - 4 * g - 4);
    Quad w;
    if constexpr (kTwoLevel) {
      const std::ptrdiff_t block = g >> 8;
      const Quad fine = LoadCoefficients<V>(table + 8 * (g & 255));
      w = Combine(Simd128::Set1(coarse[2 * block]), Simd128::Set1(coarse[2 * block + 1]), fine);
    } else {
      w = LoadCoefficients<V>(table + 8 * g);
    }
    Quad a = LoadFrontU(data + front);
    Quad b = next;
    if (g + 1 < groups) next = LoadBack<kAligned>(data + back - 8);
    op(a, b, w);
    StoreFrontPacked(data + front - 1, a);
    StoreBackPacked(data + back - 1, b);
  }
}

// The inverse sweep fused with the move from PackedSpectrum: the same groups and arithmetic as
// Sweep, each input read one float lower (bin k at floats 2k - 1 and 2k of src). In place, a
// group's front store covers the first float of the next group's front values, so those are
// loaded before it; the back store only covers values already used. kAligned: dst is 16-byte
// aligned, and the front values go out in aligned stores: a group's front covers floats
// 8g + 2 ... 8g + 9, so it stores [Z(k0+1) | Z(k0+2)] whole and [Z(k0-1) | Z(k0)] with the
// value the group before kept back. The last group's kept-back value is the middle bin,
// which its back store writes (as in Sweep, where the back write lands last).
template <typename V, bool kAligned, bool kTwoLevel>
inline void SweepFromPacked(const float* src, float* dst, std::ptrdiff_t h, const float* table) {
  const std::ptrdiff_t groups = h / 8;
  const float* coarse = table + 2048;
  Quad next = LoadFrontU(src + 1);
  V4 kept = Simd128::Zero();  // [Z(k0+3) | Z(k0+2)] of the group before
  for (std::ptrdiff_t g = 0; g < groups; ++g) {
    const std::ptrdiff_t front = 2 * (4 * g + 1);
    const std::ptrdiff_t back = 2 * (h - 4 * g - 4);
    Quad w;
    if constexpr (kTwoLevel) {
      const std::ptrdiff_t block = g >> 8;
      const Quad fine = LoadCoefficients<V>(table + 8 * (g & 255));
      w = Combine(Simd128::Set1(coarse[2 * block]), Simd128::Set1(coarse[2 * block + 1]), fine);
    } else {
      w = LoadCoefficients<V>(table + 8 * g);
    }
    Quad a = next;
    Quad b = LoadBackU(src + back - 1);
    if (g + 1 < groups) next = LoadFrontU(src + front + 7);
    Inverse(a, b, w);
    if constexpr (kAligned) {
      const V4 lo = Simd128::UnpackLo(a.re, a.im);  // [Z(k0+1) | Z(k0)]
      const V4 hi = Simd128::UnpackHi(a.re, a.im);  // [Z(k0+3) | Z(k0+2)]
      if (g == 0) {
        _mm_storeh_pi(reinterpret_cast<__m64*>(dst + 2), lo);
      } else {
        Simd128::Store(dst + front - 2, Simd128::Shuffle<_MM_SHUFFLE(3, 2, 1, 0)>(kept, lo));
      }
      Simd128::Store(dst + front + 2, Simd128::Shuffle<_MM_SHUFFLE(3, 2, 1, 0)>(lo, hi));
      kept = hi;
    } else {
      StoreFront(dst + front, a);
    }
    StoreBack<kAligned>(dst + back, b);
  }
}

inline bool Aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

template <typename V>
inline bool TwoLevel(std::ptrdiff_t h) {
  return h >= (std::ptrdiff_t{1} << (TableTraits<V>::kSplitTwoLevelOrder - 1));
}

}  // namespace split

template <typename V>
void RealForwardPostPassBody(float* data, int h, const float* table) {
  using namespace split;
  const std::ptrdiff_t hh = h;
  if (TwoLevel<V>(hh)) {
    if (Aligned16(data)) {
      Sweep<V, true, true>(data, data, hh, table, ForwardTwoLevel);
    } else {
      Sweep<V, false, true>(data, data, hh, table, ForwardTwoLevel);
    }
  } else if (Aligned16(data)) {
    Sweep<V, true, false>(data, data, hh, table, ForwardOneLevel);
  } else {
    Sweep<V, false, false>(data, data, hh, table, ForwardOneLevel);
  }
}

// RealForwardPostPassBody followed by the move to PackedSpectrum, in one sweep: X[1 .. h-1]
// end up at floats 1 ... 2h - 2, bit for bit what the two steps give. Floats 0 and 2h - 1 are
// not written (the caller stores DC and Nyquist there).
template <typename V>
void RealForwardPostPassToPackedBody(float* data, int h, const float* table) {
  using namespace split;
  const std::ptrdiff_t hh = h;
  if (TwoLevel<V>(hh)) {
    if (Aligned16(data)) {
      SweepToPacked<V, true, true>(data, hh, table, ForwardTwoLevel);
    } else {
      SweepToPacked<V, false, true>(data, hh, table, ForwardTwoLevel);
    }
  } else if (Aligned16(data)) {
    SweepToPacked<V, true, false>(data, hh, table, ForwardOneLevel);
  } else {
    SweepToPacked<V, false, false>(data, hh, table, ForwardOneLevel);
  }
}

template <typename V>
void RealInversePrePassBody(const float* src, float* dst, int h, const float* table) {
  using namespace split;
  const std::ptrdiff_t hh = h;
  const bool aligned = Aligned16(src) && Aligned16(dst);
  if (TwoLevel<V>(hh)) {
    if (aligned) {
      Sweep<V, true, true>(src, dst, hh, table, Inverse);
    } else {
      Sweep<V, false, true>(src, dst, hh, table, Inverse);
    }
  } else if (aligned) {
    Sweep<V, true, false>(src, dst, hh, table, Inverse);
  } else {
    Sweep<V, false, false>(src, dst, hh, table, Inverse);
  }
}

// The move from PackedSpectrum fused with RealInversePrePassBody: reads X[1 .. h-1] at floats
// 1 ... 2h - 2 of src and writes Z[1 .. h-1] at floats 2 ... 2h - 1 of dst, bit for bit what
// the move followed by the pre-pass gives. Floats 0 and 1 of dst are not written. src may
// equal dst.
template <typename V>
void RealInversePrePassFromPackedBody(const float* src, float* dst, int h, const float* table) {
  using namespace split;
  const std::ptrdiff_t hh = h;
  if (TwoLevel<V>(hh)) {
    if (Aligned16(dst)) {
      SweepFromPacked<V, true, true>(src, dst, hh, table);
    } else {
      SweepFromPacked<V, false, true>(src, dst, hh, table);
    }
  } else if (Aligned16(dst)) {
    SweepFromPacked<V, true, false>(src, dst, hh, table);
  } else {
    SweepFromPacked<V, false, false>(src, dst, hh, table);
  }
}

}  // namespace
}  // namespace qx

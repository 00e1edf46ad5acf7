// Template bodies of the real split passes of the 256-bit variants, over the variant tag: the
// two-level threshold comes from TableTraits<V> (paired coefficient layout), the fused
// products of the forward pass from MulAddOps<V> (fused only in VariantAvxFma). Instantiated by
// split_passes_avx.cpp and split_passes_avxfma.cpp, in an unnamed namespace.
//
// Interleaved complex arithmetic, four complex lanes per register, in the table's lane order:
//
//   front (bins k0 .. k0+3 loaded whole, 64-bit units swapped in each half):
//       A = | Z(k0+1)  Z(k0)   | Z(k0+3)  Z(k0+2)  |
//   back (bins h-k0-3 .. h-k0 loaded by 16-byte halves, halves exchanged):
//       B = | Z(h-k0-1) Z(h-k0) | Z(h-k0-3) Z(h-k0-2) |
//   coefficients (one group of the paired table):
//       W = | c0 s0  c1 s1 | c2 s2  c3 s3 |
//
// so lane i of A, B and W belong together. Two consecutive groups per step, written front 1,
// back 1, front 2, back 2 after all four are read (the middle bin's back write lands last).
#pragma once

#include <immintrin.h>

#include <cstddef>

#include "transform/simd/mul_add.h"
#include "transform/simd/simd256.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

namespace split256 {

using S = Simd256;
using V8 = S::V;

// The imaginary float of every lane flipped: conj.
[[gnu::always_inline]] inline V8 Conj(V8 v) {
  return S::Xor(v, S::SignMask(false, true, false, true));
}

// Complex lanes [z0 z1 | z2 z3] -> [z1 z0 | z3 z2] (its own inverse).
[[gnu::always_inline]] inline V8 SwapComplexInHalves(V8 v) {
  return _mm256_castpd_ps(_mm256_permute_pd(_mm256_castps_pd(v), 0x5));
}

// f points at Z(k0).
[[gnu::always_inline]] inline V8 LoadFront(const float* f) {
  return SwapComplexInHalves(S::LoadU(f));
}
[[gnu::always_inline]] inline void StoreFront(float* f, V8 v) {
  S::StoreU(f, SwapComplexInHalves(v));
}

// b points at Z(h-k0-3).
[[gnu::always_inline]] inline V8 LoadBack(const float* b) { return S::LoadHalves(b + 4, b); }
[[gnu::always_inline]] inline void StoreBack(float* b, V8 v) { S::StoreHalves(b + 4, b, v); }

// Per lane (c, c) and (s, s) from the pairs (c, s).
[[gnu::always_inline]] inline V8 Evens(V8 v) { return _mm256_moveldup_ps(v); }
[[gnu::always_inline]] inline V8 Odds(V8 v) { return _mm256_movehdup_ps(v); }

// (wc, ws) = (C fc - S fs, C fs + S fc): the coarse pair (C, S) times the lane's fine pair.
[[gnu::always_inline]] inline V8 CombineCoarse(V8 coarseC, V8 coarseS, V8 fine) {
  return _mm256_addsub_ps(S::Mul(fine, coarseC), S::Mul(S::SwapPairs(fine), coarseS));
}

// (U, V) = (si c + dr s, si s - dr c) for x = (dr, si): s times x added to (c si, -(c dr)),
// the sum fused in VariantAvxFma.
template <typename V>
[[gnu::always_inline]] inline V8 TurnForward(V8 x, V8 w) {
  const V8 cx = Conj(S::Mul(S::SwapPairs(x), Evens(w)));  // (c si, -(c dr))
  return MulAddOps<V>::MulAdd(x, Odds(w), cx);
}

// One-level forward: Z[k] = (Re b + U, V - Im b), Z[h-k] = (Re a - U, V - Im a).
template <typename V>
[[gnu::always_inline]] inline void ForwardOneLevel(V8& a, V8& b, V8 w) {
  const V8 x = _mm256_addsub_ps(a, b);  // (dr, si)
  const V8 uv = TurnForward<V>(x, w);
  const V8 front = S::Add(Conj(b), uv);
  const V8 back = _mm256_addsub_ps(Conj(a), uv);
  a = front;
  b = back;
}

// Two-level forward: inputs halved first; (sr, di) = 0.5 a + conj(0.5 b), fused in
// VariantAvxFma; (P, Q) as (U, V) with the combined coefficients.
template <typename V>
[[gnu::always_inline]] inline void ForwardTwoLevel(V8& a, V8& b, V8 w) {
  const V8 half = S::Set1(0.5f);
  const V8 hb = S::Mul(half, b);
  const V8 sd = MulAddOps<V>::MulAdd(a, half, Conj(hb));  // (sr, di)
  const V8 x = _mm256_addsub_ps(S::Mul(half, a), hb);     // (dr, si)
  const V8 pq = TurnForward<V>(x, w);
  a = S::Add(sd, pq);
  b = _mm256_addsub_ps(Conj(sd), pq);
}

// Inverse, both forms: (sr, di) = a + conj b, (dr, si) = a -+ b, (P, Q) = (dr s - si c,
// dr c + si s); Z[k] = (sr + P, Q + di), Z[h-k] = (sr - P, Q - di). Never fused.
[[gnu::always_inline]] inline void Inverse(V8& a, V8& b, V8 w) {
  const V8 sd = S::Add(a, Conj(b));
  const V8 x = _mm256_addsub_ps(a, b);
  const V8 pq = _mm256_addsub_ps(S::Mul(x, Odds(w)), S::Mul(S::SwapPairs(x), Evens(w)));
  a = S::Add(sd, pq);
  b = _mm256_addsub_ps(Conj(sd), pq);
}

// One sweep of h/16 steps of two groups each (h >= 16, so h/8 is even).
template <bool kTwoLevel, typename Op>
inline void Sweep(const float* src, float* dst, std::ptrdiff_t h, const float* table, Op op) {
  const std::ptrdiff_t groups = h / 8;
  const float* coarse = table + 2048;
  for (std::ptrdiff_t g = 0; g < groups; g += 2) {
    const std::ptrdiff_t front = 2 * (4 * g + 1);
    const std::ptrdiff_t back = 2 * (h - 4 * g - 4);
    V8 w1;
    V8 w2;
    if constexpr (kTwoLevel) {
      // Blocks of 256 groups (1024 front bins) share one coarse pair; the fine part restarts.
      const std::ptrdiff_t block = g >> 8;
      const V8 cc = S::Set1(coarse[2 * block]);
      const V8 cs = S::Set1(coarse[2 * block + 1]);
      w1 = CombineCoarse(cc, cs, S::Load(table + 8 * (g & 255)));
      w2 = CombineCoarse(cc, cs, S::Load(table + 8 * (g & 255) + 8));
    } else {
      w1 = S::Load(table + 8 * g);
      w2 = S::Load(table + 8 * g + 8);
    }
    V8 a1 = LoadFront(src + front);
    V8 b1 = LoadBack(src + back);
    V8 a2 = LoadFront(src + front + 8);
    V8 b2 = LoadBack(src + back - 8);
    op(a1, b1, w1);
    op(a2, b2, w2);
    StoreFront(dst + front, a1);
    StoreBack(dst + back, b1);
    StoreFront(dst + front + 8, a2);
    StoreBack(dst + back - 8, b2);
  }
}

template <typename V>
inline bool TwoLevel(std::ptrdiff_t h) {
  return h >= (std::ptrdiff_t{1} << (TableTraits<V>::kSplitTwoLevelOrder - 1));
}

}  // namespace split256

template <typename V>
void RealForwardPostPass256(float* data, int h, const float* table) {
  using namespace split256;
  if (h <= 0) return;
  if (TwoLevel<V>(h)) {
    Sweep<true>(data, data, h, table, ForwardTwoLevel<V>);
  } else {
    Sweep<false>(data, data, h, table, ForwardOneLevel<V>);
  }
  S::ZeroUpper();
}

template <typename V>
void RealInversePrePass256(const float* src, float* dst, int h, const float* table) {
  using namespace split256;
  if (h <= 0) return;
  if (TwoLevel<V>(h)) {
    Sweep<true>(src, dst, h, table, Inverse);
  } else {
    Sweep<false>(src, dst, h, table, Inverse);
  }
  S::ZeroUpper();
}

}  // namespace
}  // namespace qx

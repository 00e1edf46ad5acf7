// Template bodies of the real split passes of VariantSsse3 and VariantSse41: the values of
// split_passes_body.h with the same roundings, computed as interleaved complex arithmetic. A
// vector holds two bins (re, im, re, im); each group of four pairs runs as two halves:
//
//   half 1:  front [Z(k0+1) | Z(k0)]     back [Z(h-k0-1) | Z(h-k0)]     coefficients floats 0-3
//   half 2:  front [Z(k0+3) | Z(k0+2)]   back [Z(h-k0-3) | Z(h-k0-2)]   coefficients floats 4-7
//
// The table is paired (c, s per lane). Conjugates are sign flips of the odd lanes; the
// coefficient pairs are spread by the SSE3 duplicating moves and the products combined by
// add-subtract, so with T = a - conj(b) = (dr, si):
//
//   forward   (V, U) = addsub(dup_hi(T) * (s, c), dup_lo(T) * (c, s))
//             front = (U, V) + conj(b)          back = addsub(conj(a), (U, V))
//   inverse   (P, Q) = addsub(dup_lo(T) * (s, c), dup_hi(T) * (c, s))
//             front = a + conj(b) + (P, Q)      back = addsub(conj(a + conj(b)), (P, Q))
//
// (x - (-y) and x + (-y) are x + y and x - y bit for bit, so every value is the planar one.)
#pragma once

#include <pmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "transform/split/split_passes_body.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

namespace split3 {

using split::Aligned16;
using split::LoadHalves;
using split::StoreHalves;
using V4 = __m128;

[[gnu::always_inline]] inline V4 OddSigns() {
  return _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN));
}
[[gnu::always_inline]] inline V4 Conj(V4 v) { return _mm_xor_ps(v, OddSigns()); }
// (re, im) -> (im, re) in both bins.
[[gnu::always_inline]] inline V4 SwapPairs(V4 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
}
// [x | y] -> [y | x].
[[gnu::always_inline]] inline V4 SwapBins(V4 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2));
}
template <bool kAligned>
[[gnu::always_inline]] inline V4 LoadBack(const float* p) {
  if constexpr (kAligned) {
    return _mm_load_ps(p);
  } else {
    return LoadHalves(p, p + 2);
  }
}
template <bool kAligned>
[[gnu::always_inline]] inline void StoreBack(float* p, V4 v) {
  if constexpr (kAligned) {
    _mm_store_ps(p, v);
  } else {
    StoreHalves(p, p + 2, v);
  }
}

// (wc, ws) = (C fc - S fs, C fs + S fc): the coarse pair times the lanes' fine pairs.
[[gnu::always_inline]] inline V4 Combine(V4 coarseC, V4 coarseS, V4 fine) {
  return _mm_addsub_ps(_mm_mul_ps(fine, coarseC), _mm_mul_ps(SwapPairs(fine), coarseS));
}

// One half of a forward group; a and b become the front and back results.
template <bool kTwoLevel>
[[gnu::always_inline]] inline void Forward(V4& a, V4& b, V4 w) {
  if constexpr (kTwoLevel) {
    const V4 half = _mm_set1_ps(0.5f);
    const V4 ah = _mm_mul_ps(half, a);
    const V4 cb = Conj(_mm_mul_ps(half, b));
    const V4 sum = _mm_add_ps(ah, cb);   // (sr, di)
    const V4 diff = _mm_sub_ps(ah, cb);  // (dr, si)
    const V4 vu = _mm_addsub_ps(_mm_mul_ps(_mm_movehdup_ps(diff), SwapPairs(w)),
                                _mm_mul_ps(_mm_moveldup_ps(diff), w));  // (Q, P)
    const V4 uv = SwapPairs(vu);
    a = _mm_add_ps(sum, uv);
    b = _mm_addsub_ps(Conj(sum), uv);
  } else {
    const V4 cb = Conj(b);
    const V4 diff = _mm_sub_ps(a, cb);  // (dr, si)
    const V4 vu = _mm_addsub_ps(_mm_mul_ps(_mm_movehdup_ps(diff), SwapPairs(w)),
                                _mm_mul_ps(_mm_moveldup_ps(diff), w));  // (V, U)
    const V4 uv = SwapPairs(vu);
    const V4 front = _mm_add_ps(uv, cb);
    b = _mm_addsub_ps(Conj(a), uv);
    a = front;
  }
}

// One half of an inverse group, both forms (w = (c, s) or the combined (wc, ws)).
[[gnu::always_inline]] inline void Inverse(V4& a, V4& b, V4 w) {
  const V4 cb = Conj(b);
  const V4 sum = _mm_add_ps(a, cb);   // (sr, di)
  const V4 diff = _mm_sub_ps(a, cb);  // (dr, si)
  const V4 pq = _mm_addsub_ps(_mm_mul_ps(_mm_moveldup_ps(diff), SwapPairs(w)),
                              _mm_mul_ps(_mm_movehdup_ps(diff), w));  // (P, Q)
  a = _mm_add_ps(sum, pq);
  b = _mm_addsub_ps(Conj(sum), pq);
}

// The coefficients of group g's two halves.
template <bool kTwoLevel>
struct GroupCoefficients {
  V4 w1, w2;
  GroupCoefficients(const float* table, std::ptrdiff_t g) {
    if constexpr (kTwoLevel) {
      // Blocks of 256 groups (1024 front bins) share one coarse pair; the fine part restarts.
      const float* coarse = table + 2048 + 2 * (g >> 8);
      const V4 c = _mm_set1_ps(coarse[0]);
      const V4 s = _mm_set1_ps(coarse[1]);
      const float* fine = table + 8 * (g & 255);
      w1 = Combine(c, s, _mm_load_ps(fine));
      w2 = Combine(c, s, _mm_load_ps(fine + 4));
    } else {
      w1 = _mm_load_ps(table + 8 * g);
      w2 = _mm_load_ps(table + 8 * g + 4);
    }
  }
};

// The plain sweep: kernel positions in and out. Half 1 reads and writes its four bins, then
// half 2 (the middle bin's back write lands last).
template <bool kAligned, bool kTwoLevel, bool kForward>
inline void Sweep(const float* src, float* dst, std::ptrdiff_t h, const float* table) {
  const std::ptrdiff_t groups = h / 8;
  for (std::ptrdiff_t g = 0; g < groups; ++g) {
    const std::ptrdiff_t front = 2 * (4 * g + 1);
    const std::ptrdiff_t back = 2 * (h - 4 * g - 4);
    const GroupCoefficients<kTwoLevel> w(table, g);
    V4 a = LoadHalves(src + front + 2, src + front);
    V4 b = LoadBack<kAligned>(src + back + 4);
    if constexpr (kForward) {
      Forward<kTwoLevel>(a, b, w.w1);
    } else {
      Inverse(a, b, w.w1);
    }
    StoreHalves(dst + front + 2, dst + front, a);
    StoreBack<kAligned>(dst + back + 4, b);
    a = LoadHalves(src + front + 6, src + front + 4);
    b = LoadBack<kAligned>(src + back);
    if constexpr (kForward) {
      Forward<kTwoLevel>(a, b, w.w2);
    } else {
      Inverse(a, b, w.w2);
    }
    StoreHalves(dst + front + 6, dst + front + 4, a);
    StoreBack<kAligned>(dst + back, b);
  }
}

// The forward sweep fused with the move to PackedSpectrum: bin k is stored at floats 2k - 1
// and 2k. A back store then covers the last float of the next half's back bins (of the next
// group's, for half 2), so those are loaded first; front stores cover only bins already read
// (the first one covers float 1, which the caller has saved).
template <bool kAligned, bool kTwoLevel>
inline void SweepToPacked(float* data, std::ptrdiff_t h, const float* table) {
  const std::ptrdiff_t groups = h / 8;
  V4 nextBack = LoadBack<kAligned>(data + 2 * (h - 4) + 4);
  for (std::ptrdiff_t g = 0; g < groups; ++g) {
    const std::ptrdiff_t front = 2 * (4 * g + 1);
    const std::ptrdiff_t back = 2 * (h - 4 * g - 4);
    const GroupCoefficients<kTwoLevel> w(table, g);
    V4 a1 = LoadHalves(data + front + 2, data + front);
    V4 a2 = LoadHalves(data + front + 6, data + front + 4);
    V4 b1 = nextBack;
    V4 b2 = LoadBack<kAligned>(data + back);
    Forward<kTwoLevel>(a1, b1, w.w1);
    _mm_storeu_ps(data + front - 1, SwapBins(a1));
    _mm_storeu_ps(data + back + 3, b1);
    Forward<kTwoLevel>(a2, b2, w.w2);
    _mm_storeu_ps(data + front + 3, SwapBins(a2));
    if (g + 1 < groups) nextBack = LoadBack<kAligned>(data + back - 4);
    _mm_storeu_ps(data + back - 1, b2);
  }
}

// The inverse sweep fused with the move from PackedSpectrum: bin k is read at floats 2k - 1 and
// 2k of src. In place, a front store covers the first float of the bin after it, so the whole
// group (and, before half 2's front store, the next group's first front bins) is read first;
// back stores cover only bins already read. kAligned: dst is 16-byte aligned (back stores).
template <bool kAligned, bool kTwoLevel>
inline void SweepFromPacked(const float* src, float* dst, std::ptrdiff_t h, const float* table) {
  const std::ptrdiff_t groups = h / 8;
  V4 nextFront = SwapBins(_mm_loadu_ps(src + 1));
  for (std::ptrdiff_t g = 0; g < groups; ++g) {
    const std::ptrdiff_t front = 2 * (4 * g + 1);
    const std::ptrdiff_t back = 2 * (h - 4 * g - 4);
    const GroupCoefficients<kTwoLevel> w(table, g);
    V4 a1 = nextFront;
    V4 a2 = SwapBins(_mm_loadu_ps(src + front + 3));
    V4 b1 = _mm_loadu_ps(src + back + 3);
    V4 b2 = _mm_loadu_ps(src + back - 1);
    Inverse(a1, b1, w.w1);
    Inverse(a2, b2, w.w2);
    StoreHalves(dst + front + 2, dst + front, a1);
    StoreBack<kAligned>(dst + back + 4, b1);
    if (g + 1 < groups) nextFront = SwapBins(_mm_loadu_ps(src + front + 7));
    StoreHalves(dst + front + 6, dst + front + 4, a2);
    StoreBack<kAligned>(dst + back, b2);
  }
}

// The paired coefficient layout is what these bodies read.
template <typename V>
inline bool TwoLevelPaired(std::ptrdiff_t h) {
  static_assert(TableTraits<V>::kSplitLayout == SplitLayout::kPaired);
  return split::TwoLevel<V>(h);
}

}  // namespace split3

template <typename V>
void RealForwardPostPassSse3Body(float* data, int h, const float* table) {
  using namespace split3;
  const std::ptrdiff_t hh = h;
  const bool aligned = Aligned16(data);
  if (TwoLevelPaired<V>(hh)) {
    aligned ? Sweep<true, true, true>(data, data, hh, table)
            : Sweep<false, true, true>(data, data, hh, table);
  } else {
    aligned ? Sweep<true, false, true>(data, data, hh, table)
            : Sweep<false, false, true>(data, data, hh, table);
  }
}

template <typename V>
void RealForwardPostPassToPackedSse3Body(float* data, int h, const float* table) {
  using namespace split3;
  const std::ptrdiff_t hh = h;
  const bool aligned = Aligned16(data);
  if (TwoLevelPaired<V>(hh)) {
    aligned ? SweepToPacked<true, true>(data, hh, table)
            : SweepToPacked<false, true>(data, hh, table);
  } else {
    aligned ? SweepToPacked<true, false>(data, hh, table)
            : SweepToPacked<false, false>(data, hh, table);
  }
}

template <typename V>
void RealInversePrePassSse3Body(const float* src, float* dst, int h, const float* table) {
  using namespace split3;
  const std::ptrdiff_t hh = h;
  const bool aligned = Aligned16(src) && Aligned16(dst);
  if (TwoLevelPaired<V>(hh)) {
    aligned ? Sweep<true, true, false>(src, dst, hh, table)
            : Sweep<false, true, false>(src, dst, hh, table);
  } else {
    aligned ? Sweep<true, false, false>(src, dst, hh, table)
            : Sweep<false, false, false>(src, dst, hh, table);
  }
}

template <typename V>
void RealInversePrePassFromPackedSse3Body(const float* src, float* dst, int h, const float* table) {
  using namespace split3;
  const std::ptrdiff_t hh = h;
  const bool aligned = Aligned16(dst);
  if (TwoLevelPaired<V>(hh)) {
    aligned ? SweepFromPacked<true, true>(src, dst, hh, table)
            : SweepFromPacked<false, true>(src, dst, hh, table);
  } else {
    aligned ? SweepFromPacked<true, false>(src, dst, hh, table)
            : SweepFromPacked<false, false>(src, dst, hh, table);
  }
}

}  // namespace
}  // namespace qx

// Template bodies of the complex passes, one per algorithm, over a PassTraits type and the
// direction. Each variant's translation unit includes this header and instantiates what it
// names; everything here has internal linkage.
//
// Stages after the first work on QuadSplitLayout: four k per vector, real and imaginary parts
// in separate vectors, so the butterflies need no shuffles. A stage of radix R with legs S
// apart reads its twiddles per four k as R - 1 blocks of (4 cos, 4 -sin):
//
//   segment group q:  | cos w1 (4) | -sin w1 (4) | cos w2 (4) | -sin w2 (4) | ... w(R-1) |
//
// The inverse direction reads the same forward table and turns every rotation the other way.
//
// The scaled entry points (kScaled) multiply every output value by a factor as the last stage
// stores it: scale * value, one rounding, the same bits as scaling the finished result in a
// separate pass, without that pass over the data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/passes/pass_traits.h"
#include "transform/simd/mul_add.h"

namespace qx {
namespace {

template <typename Traits, bool kInverse>
struct ComplexPass {
  using O = typename Traits::Ops;
  using V = typename O::V;
  using M = MulAddOps<typename Traits::Variant>;

  struct C {
    V re;
    V im;
  };

  [[gnu::always_inline]] static inline bool Aligned16(const void* p) {
    return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0;
  }

  [[gnu::always_inline]] static inline C Add(C a, C b) {
    return {O::Add(a.re, b.re), O::Add(a.im, b.im)};
  }
  [[gnu::always_inline]] static inline C Sub(C a, C b) {
    return {O::Sub(a.re, b.re), O::Sub(a.im, b.im)};
  }

  // l times e^(-i theta) (forward) or e^(+i theta) (inverse), with (cw, sw) = (cos, -sin):
  // the products with cw rounded, those with sw taken into the difference and sum by the
  // variant's MulAddOps (two rounded steps but in VariantAvxFma).
  [[gnu::always_inline]] static inline C Twiddle(C l, V cw, V sw) {
    const V p = O::Mul(l.re, cw);
    const V q = O::Mul(l.im, cw);
    if constexpr (!kInverse) {
      return {M::NegMulAdd(l.im, sw, p), M::MulAdd(l.re, sw, q)};
    } else {
      return {M::MulAdd(l.im, sw, p), M::NegMulAdd(l.re, sw, q)};
    }
  }
  // Block m (m >= 1) of a twiddle group of W = O::kWidth k: W cos, then W -sin. Each twiddle
  // vector is loaded once (pinned), not folded into both of its products as a second memory
  // operand. The 128-bit tables are 16-byte aligned; the 256-bit ones are read unaligned.
  [[gnu::always_inline]] static inline C TwiddleBlock(C l, const float* group, int m) {
    constexpr int kW = O::kWidth;
    const float* blk = group + 2 * kW * (m - 1);
    if constexpr (kW == 8) {
      return Twiddle(l, O::Pin(O::LoadU(blk)), O::Pin(O::LoadU(blk + kW)));
    } else {
      return Twiddle(l, O::Pin(O::Load(blk)), O::Pin(O::Load(blk + kW)));
    }
  }

  // b - i d (forward) and b + i d, or the other way round for the inverse.
  [[gnu::always_inline]] static inline void RotatePair(C b, C d, C& x1, C& x3) {
    if constexpr (!kInverse) {
      x1 = {O::Add(b.re, d.im), O::Sub(b.im, d.re)};
      x3 = {O::Sub(b.re, d.im), O::Add(b.im, d.re)};
    } else {
      x1 = {O::Sub(b.re, d.im), O::Add(b.im, d.re)};
      x3 = {O::Add(b.re, d.im), O::Sub(b.im, d.re)};
    }
  }

  // 4-point DFT of (q0, q1, q2, q3) in sub-transform order; outputs X0..X3 replace them.
  [[gnu::always_inline]] static inline void Dft4(C& q0, C& q1, C& q2, C& q3) {
    const C a = Add(q0, q2);
    const C b = Sub(q0, q2);
    const C c = Add(q1, q3);
    const C d = Sub(q1, q3);
    q0 = Add(a, c);
    q2 = Sub(a, c);
    RotatePair(b, d, q1, q3);
  }

  // 8-point DFT of q[0..7] in sub-transform order; outputs X0..X7 replace them.
  [[gnu::always_inline]] static inline void Dft8(C* q) {
    C e0 = q[0], e1 = q[2], e2 = q[4], e3 = q[6];
    C o0 = q[1], o1 = q[3], o2 = q[5], o3 = q[7];
    Dft4(e0, e1, e2, e3);
    Dft4(o0, o1, o2, o3);
    const V h = O::Set1(FloatBits(Traits::kHalfSqrt2Bits));
    const V nh = O::Set1(FloatBits(Traits::kHalfSqrt2Bits | 0x80000000u));
    q[0] = Add(e0, o0);
    q[4] = Sub(e0, o0);
    RotatePair(e2, o2, q[2], q[6]);
    const V u1 = O::Mul(o1.re, h);
    const V u3 = O::Mul(o1.im, h);
    const V u2 = O::Mul(o3.re, nh);
    const V u4 = O::Mul(o3.im, nh);
    C t1, t3;
    if constexpr (!kInverse) {
      t1 = {O::Add(u1, u3), O::Sub(u3, u1)};
      t3 = {O::Sub(u2, u4), O::Add(u4, u2)};
    } else {
      t1 = {O::Sub(u1, u3), O::Add(u3, u1)};
      t3 = {O::Add(u2, u4), O::Sub(u4, u2)};
    }
    q[1] = Add(e1, t1);
    q[5] = Sub(e1, t1);
    q[3] = Add(e3, t3);
    q[7] = Sub(e3, t3);
  }

  // Twiddles and butterfly of one radix-R stage on legs l[0..R-1] (leg j holds sub-transform
  // rev(j)); outputs X0..X(R-1) replace the legs in natural order.
  [[gnu::always_inline]] static inline void Radix4(C* l, const float* tw) {
    C q0 = l[0];
    C q1 = TwiddleBlock(l[2], tw, 1);
    C q2 = TwiddleBlock(l[1], tw, 2);
    C q3 = TwiddleBlock(l[3], tw, 3);
    Dft4(q0, q1, q2, q3);
    l[0] = q0;
    l[1] = q1;
    l[2] = q2;
    l[3] = q3;
  }
  [[gnu::always_inline]] static inline void Radix8(C* l, const float* tw) {
    C q[8];
    q[0] = l[0];
    q[4] = TwiddleBlock(l[1], tw, 4);
    q[2] = TwiddleBlock(l[2], tw, 2);
    q[6] = TwiddleBlock(l[3], tw, 6);
    q[1] = TwiddleBlock(l[4], tw, 1);
    q[5] = TwiddleBlock(l[5], tw, 5);
    q[3] = TwiddleBlock(l[6], tw, 3);
    q[7] = TwiddleBlock(l[7], tw, 7);
    Dft8(q);
    for (int j = 0; j < 8; ++j) l[j] = q[j];
  }
  template <int R>
  [[gnu::always_inline]] static inline void RadixStep(C* l, const float* tw) {
    if constexpr (R == 4) {
      Radix4(l, tw);
    } else {
      Radix8(l, tw);
    }
  }

  // Interleaved 4-point DFT of two transforms at once (four with 256-bit vectors): each vector
  // holds one input of each, as (re, im, re, im).
  [[gnu::always_inline]] static inline void Dft4Pairs(V& x0, V& x1, V& x2, V& x3) {
    const V a = O::Add(x0, x2);
    const V b = O::Sub(x0, x2);
    const V c = O::Add(x1, x3);
    const V d = O::Sub(x1, x3);
    // (Im d, -Re d) per pair: -i d.
    const V md = O::Xor(O::template Shuffle<0xB1>(d, d), O::SignMask(false, true, false, true));
    x0 = O::Add(a, c);
    x2 = O::Sub(a, c);
    if constexpr (!kInverse) {
      x1 = O::Add(b, md);
      x3 = O::Sub(b, md);
    } else {
      x1 = O::Sub(b, md);
      x3 = O::Add(b, md);
    }
  }

  // Four vectors of two interleaved values each (x_r = [first_r | second_r]) become the
  // split halves of the two transforms: re/im of [first_0..first_3] and of the seconds.
  [[gnu::always_inline]] static inline void PairsToSplit(V x0, V x1, V x2, V x3, C& first,
                                                         C& second) {
    const V t0 = O::UnpackLo(x0, x1);
    const V t1 = O::UnpackLo(x2, x3);
    const V t2 = O::UnpackHi(x0, x1);
    const V t3 = O::UnpackHi(x2, x3);
    first = {O::MoveLH(t0, t1), O::MoveHL(t1, t0)};
    second = {O::MoveLH(t2, t3), O::MoveHL(t3, t2)};
  }

  [[gnu::always_inline]] static inline C LoadGroup(const float* p) {
    return {O::Load(p), O::Load(p + 4)};
  }
  [[gnu::always_inline]] static inline void StoreGroup(float* p, C v) {
    O::Store(p, v.re);
    O::Store(p + 4, v.im);
  }
  template <bool kAligned>
  [[gnu::always_inline]] static inline void StoreOut(float* p, V v) {
    if constexpr (kAligned) {
      O::Store(p, v);
    } else {
      O::StoreU(p, v);
    }
  }
  template <bool kAligned>
  [[gnu::always_inline]] static inline V LoadIn(const float* p) {
    if constexpr (kAligned) {
      return O::Load(p);
    } else {
      return O::LoadU(p);
    }
  }

  // ---- first stages --------------------------------------------------------------------
  //
  // After the first stage, group g of w holds the 4-point DFT of x(rev_(c-2)(g) + r n/4),
  // r = 0..3. When the second stage is a middle stage of span 16 or 32 it runs right behind
  // the first, block by block, while the block is still in registers or in L1.

  // One bit-reversed read of the mid-size first stage: the 4-point DFTs of x(base + r n/4)
  // (for group m) and of x(base + 1 + r n/4) (for group m + n/8), from one load per leg.
  template <bool kSrcAligned>
  [[gnu::always_inline]] static inline void ReversedPair(const float* p, std::size_t quarter,
                                                         C& first, C& second) {
    V x0 = LoadIn<kSrcAligned>(p);
    V x1 = LoadIn<kSrcAligned>(p + quarter);
    V x2 = LoadIn<kSrcAligned>(p + 2 * quarter);
    V x3 = LoadIn<kSrcAligned>(p + 3 * quarter);
    Dft4Pairs(x0, x1, x2, x3);
    PairsToSplit(x0, x1, x2, x3, first, second);
  }

  // Two groups of the first stage on bit-reversed data, from 8 consecutive values: y1 lies
  // n/2 and y2 n/4 away from y0 in natural order, hence the leg order y0, y2, y1, y3.
  [[gnu::always_inline]] static inline void ConsecutivePair(const float* p, C& g0, C& g1) {
    const V v0 = O::LoadU(p);
    const V v1 = O::LoadU(p + 4);
    const V v2 = O::LoadU(p + 8);
    const V v3 = O::LoadU(p + 12);
    V y0 = O::MoveLH(v0, v2);
    V y1 = O::MoveHL(v2, v0);
    V y2 = O::MoveLH(v1, v3);
    V y3 = O::MoveHL(v3, v1);
    Dft4Pairs(y0, y2, y1, y3);
    PairsToSplit(y0, y2, y1, y3, g0, g1);
  }

  // The single twiddle group of the span-16 stage, held in registers for the whole stage.
  struct Span16Twiddles {
    V c1, s1, c2, s2, c3, s3;
  };
  [[gnu::always_inline]] static inline Span16Twiddles LoadSpan16(const float* tw) {
    return {O::Load(tw),      O::Load(tw + 4),  O::Load(tw + 8),
            O::Load(tw + 12), O::Load(tw + 16), O::Load(tw + 20)};
  }
  [[gnu::always_inline]] static inline void Radix4Span16(C* l, const Span16Twiddles& t) {
    C q0 = l[0];
    C q1 = Twiddle(l[2], t.c1, t.s1);
    C q2 = Twiddle(l[1], t.c2, t.s2);
    C q3 = Twiddle(l[3], t.c3, t.s3);
    Dft4(q0, q1, q2, q3);
    l[0] = q0;
    l[1] = q1;
    l[2] = q2;
    l[3] = q3;
  }
  [[gnu::always_inline]] static inline void StoreBlock4(float* p, const C* l) {
    for (int j = 0; j < 4; ++j) StoreGroup(p + 8 * j, l[j]);
  }

  // One radix-8 step of span 32 in place on the 8 groups at p (legs S = 4 apart).
  [[gnu::always_inline]] static inline void Radix8Span32(float* p, const float* tw) {
    C l[8];
    for (int j = 0; j < 8; ++j) l[j] = LoadGroup(p + 8 * j);
    Radix8(l, tw);
    for (int j = 0; j < 8; ++j) StoreGroup(p + 8 * j, l[j]);
  }

  // The mid-size first stage, reading src at bit-reversed positions through the table, and
  // the second stage when it is a middle stage of span 16 or 32 (`kSecond` = its radix, or 0).
  // Group m + l n/8 comes from x(T(2m) + l + r n/4); m runs in blocks of 4 (span 16) or 8.
  template <bool kSrcAligned, int kSecond>
  static void FirstStagesReversed(const float* src, float* w, std::size_t n,
                                  const std::int32_t* bitReverse, const float* tw) {
    constexpr std::size_t kRun = kSecond == 8 ? 8 : 4;
    const std::size_t quarter = n / 2;  // n/4 complex values, in floats
    float* w1 = w + n;                  // group n/8
    std::size_t base = 0;  // T(0) is not read: the first base is 0
    for (std::size_t m = 0; m < n / 8; m += kRun) {
      if constexpr (kSecond == 4) {
        C a[4], b[4];
        for (std::size_t t = 0; t < 4; ++t) {
          ReversedPair<kSrcAligned>(src + 2 * base, quarter, a[t], b[t]);
          base = static_cast<std::size_t>(bitReverse[2 * (m + t) + 2]);  // last: the end mark
        }
        // The six twiddle vectors come from the table at each use: held in registers next to
        // the 16 of a and b they were spilled (3-5% slower inverse, measured on Zen 5).
        Radix4(a, tw);
        StoreBlock4(w + 8 * m, a);
        Radix4(b, tw);
        StoreBlock4(w1 + 8 * m, b);
      } else {
        for (std::size_t t = 0; t < kRun; ++t) {
          C g0, g1;
          ReversedPair<kSrcAligned>(src + 2 * base, quarter, g0, g1);
          StoreGroup(w + 8 * (m + t), g0);
          StoreGroup(w1 + 8 * (m + t), g1);
          base = static_cast<std::size_t>(bitReverse[2 * (m + t) + 2]);
        }
        if constexpr (kSecond == 8) {
          Radix8Span32(w + 8 * m, tw);
          Radix8Span32(w1 + 8 * m, tw);
        }
      }
    }
  }

  // The mid-size first stage alone, for sizes whose src is too large for L1: it takes m,
  // m + n/32, m + n/16 and m + 3n/32 together, whose bases are b, b + 4, b + 2 and b + 6, so
  // each leg reads one whole 64-byte line at once instead of a quarter of it four times.
  template <bool kSrcAligned>
  static void FirstStageReversedByLines(const float* src, float* w, std::size_t n,
                                        const std::int32_t* bitReverse) {
    const std::size_t quarter = n / 2;  // n/4 complex values, in floats
    const std::size_t step = n / 32;
    float* w1 = w + n;  // group n/8
    // The four lines of a later iteration are prefetched (bit-reversed reads defeat the
    // hardware prefetcher); below kFirstStagePrefetchFrom, ahead >= step turns that off.
    const std::size_t ahead =
        n >= Traits::kFirstStagePrefetchFrom ? Traits::kFirstStagePrefetch : step;
    for (std::size_t m = 0; m < step; ++m) {
      if (m + ahead < step) {
        const float* later = src + 2 * static_cast<std::size_t>(bitReverse[2 * (m + ahead)]);
        for (std::size_t r = 0; r < 4; ++r) __builtin_prefetch(later + r * quarter);
      }
      for (std::size_t t = 0; t < 4; ++t) {
        const std::size_t mt = m + t * step;
        // T(0) is not read: the first base is 0.
        const std::size_t base = mt == 0 ? 0 : static_cast<std::size_t>(bitReverse[2 * mt]);
        C g0, g1;
        ReversedPair<kSrcAligned>(src + 2 * base, quarter, g0, g1);
        StoreGroup(w + 8 * (m + t * step), g0);
        StoreGroup(w1 + 8 * (m + t * step), g1);
      }
    }
  }

  // The first stage on bit-reversed data (consecutive values), in place when w is data, and
  // the second stage when it is a middle stage of span 16 or 32.
  template <int kSecond>
  static void FirstStagesConsecutive(const float* data, float* w, std::size_t n, const float* tw) {
    Span16Twiddles t16{};
    if constexpr (kSecond == 4) t16 = LoadSpan16(tw);
    constexpr std::size_t kRun = kSecond == 8 ? 8 : 4;
    for (std::size_t g = 0; g < n / 4; g += kRun) {
      if constexpr (Traits::kPassesPrefetchBytes != 0) {
        // Into all cache levels; past the end of data it is only a hint.
        __builtin_prefetch(
            reinterpret_cast<const char*>(data + 8 * g) + Traits::kPassesPrefetchBytes, 0, 3);
      }
      if constexpr (kSecond == 4) {
        C l[4];
        ConsecutivePair(data + 8 * g, l[0], l[1]);
        ConsecutivePair(data + 8 * g + 16, l[2], l[3]);
        Radix4Span16(l, t16);
        StoreBlock4(w + 8 * g, l);
      } else {
        for (std::size_t t = 0; t < kRun; t += 2) {
          C g0, g1;
          ConsecutivePair(data + 8 * (g + t), g0, g1);
          StoreGroup(w + 8 * (g + t), g0);
          StoreGroup(w + 8 * (g + t) + 8, g1);
        }
        if constexpr (kSecond == 8) Radix8Span32(w + 8 * g, tw);
      }
    }
  }

  // Radix of the second stage when it is a middle stage (so it can run with the first), or 0.
  static int FusedSecond(int c) {
    const auto& plan = Traits::kPlans[c];
    return plan.stageCount > 2 ? plan.radix[1] : 0;
  }

  // ---- later stages --------------------------------------------------------------------

  // A middle stage in place on w: blocks of span R*S, legs S apart; the same twiddle
  // segment serves every block.
  template <int R>
  static void MiddleStage(float* w, std::size_t n, std::size_t s, const float* tw) {
    const std::size_t span = R * s;
    for (std::size_t block = 0; block < n; block += span) {
      const float* t = tw;
      float* p = w + 2 * block;
      for (std::size_t k = 0; k < s; k += 4, t += 8 * (R - 1), p += 8) {
        C l[R];
        for (int j = 0; j < R; ++j) l[j] = LoadGroup(p + 2 * s * j);
        RadixStep<R>(l, t);
        for (int j = 0; j < R; ++j) StoreGroup(p + 2 * s * j, l[j]);
      }
    }
  }

  // Output values times the scale (kScaled), or as they are.
  template <bool kScaled>
  [[gnu::always_inline]] static inline C ScaleOut(C v, V scale) {
    if constexpr (kScaled) {
      return {O::Mul(scale, v.re), O::Mul(scale, v.im)};
    } else {
      return v;
    }
  }

  // The last stage (one block of span n): reads w, writes out either interleaved or in
  // QuadSplitLayout, each value times scale when kScaled. Each step reads all its legs before
  // it stores, so w may be out.
  template <int R, bool kInterleaved, bool kOutAligned, bool kScaled>
  static void LastStage(const float* w, float* out, std::size_t n, const float* tw, float scale) {
    const std::size_t s = n / R;
    const float* t = tw;
    const V vs = O::Set1(scale);
    for (std::size_t k = 0; k < s; k += 4, t += 8 * (R - 1)) {
      C l[R];
      for (int j = 0; j < R; ++j) l[j] = LoadGroup(w + 2 * (k + s * j));
      RadixStep<R>(l, t);
      for (int j = 0; j < R; ++j) l[j] = ScaleOut<kScaled>(l[j], vs);
      for (int j = 0; j < R; ++j) {
        float* p = out + 2 * (k + s * j);
        if constexpr (kInterleaved) {
          StoreOut<kOutAligned>(p, O::UnpackLo(l[j].re, l[j].im));
          StoreOut<kOutAligned>(p + 4, O::UnpackHi(l[j].re, l[j].im));
        } else {
          StoreOut<kOutAligned>(p, l[j].re);
          StoreOut<kOutAligned>(p + 4, l[j].im);
        }
      }
    }
  }

  template <int R, bool kScaled>
  static void LastStageTo(const float* w, float* out, std::size_t n, const float* tw,
                          bool interleaved, float scale) {
    const bool aligned = Aligned16(out);
    if (interleaved) {
      if (aligned) {
        LastStage<R, true, true, kScaled>(w, out, n, tw, scale);
      } else {
        LastStage<R, true, false, kScaled>(w, out, n, tw, scale);
      }
    } else {
      if (aligned) {
        LastStage<R, false, true, kScaled>(w, out, n, tw, scale);
      } else {
        LastStage<R, false, false, kScaled>(w, out, n, tw, scale);
      }
    }
  }

  // The stages from `from` on (1 or 2), by the variant's plan, on w; the last writes out
  // (times scale when kScaled). The leading middle stages whose spans fit Traits::kBlockSpan
  // run block by block, so each block stays in L1 through all of them; the rest run over the
  // whole array.
  template <bool kScaled>
  static void LaterStages(float* w, float* out, int c, int from, const float* tw,
                          bool interleaved, float scale) {
    const std::size_t n = std::size_t{1} << c;
    const auto& plan = Traits::kPlans[c];
    const int last = plan.stageCount - 1;
    std::size_t s = 4;
    int stage = 1;
    for (; stage < from; ++stage) {
      tw += 2 * static_cast<std::size_t>(plan.radix[stage] - 1) * s;
      s *= static_cast<std::size_t>(plan.radix[stage]);
    }
    // Middle stages [stage, blockedEnd) have spans of at most kBlockSpan.
    int blockedEnd = stage;
    std::size_t blockSpan = s;
    while (blockedEnd < last &&
           blockSpan * static_cast<std::size_t>(plan.radix[blockedEnd]) <= Traits::kBlockSpan) {
      blockSpan *= static_cast<std::size_t>(plan.radix[blockedEnd]);
      ++blockedEnd;
    }
    if (blockedEnd - stage >= 2 && blockSpan < n) {
      for (std::size_t block = 0; block < n; block += blockSpan) {
        const float* t = tw;
        std::size_t sb = s;
        for (int st = stage; st < blockedEnd; ++st) {
          const int radix = plan.radix[st];
          if (radix == 8) {
            MiddleStage<8>(w + 2 * block, blockSpan, sb, t);
          } else {
            MiddleStage<4>(w + 2 * block, blockSpan, sb, t);
          }
          t += 2 * static_cast<std::size_t>(radix - 1) * sb;
          sb *= static_cast<std::size_t>(radix);
        }
      }
      for (; stage < blockedEnd; ++stage) {
        tw += 2 * static_cast<std::size_t>(plan.radix[stage] - 1) * s;
        s *= static_cast<std::size_t>(plan.radix[stage]);
      }
    }
    for (; stage < last; ++stage) {
      if (plan.radix[stage] == 8) {
        MiddleStage<8>(w, n, s, tw);
      } else {
        MiddleStage<4>(w, n, s, tw);
      }
      tw += 2 * static_cast<std::size_t>(plan.radix[stage] - 1) * s;
      s *= static_cast<std::size_t>(plan.radix[stage]);
    }
    if (plan.radix[last] == 8) {
      LastStageTo<8, kScaled>(w, out, n, tw, interleaved, scale);
    } else {
      LastStageTo<4, kScaled>(w, out, n, tw, interleaved, scale);
    }
  }

  static int Log2(std::size_t n) {
    int c = 0;
    while ((std::size_t{1} << c) < n) ++c;
    return c;
  }

  // ---- the small straight-line forms ------------------------------------------------------

  // 8 points: e = DFT4 of the even inputs, o of the odd ones (computed side by side in one
  // vector each), then X(k) = e_k +- o_k w^k with the rows cos(2 pi k/8), -sin(2 pi k/8).
  template <bool kScaled>
  static void Transform8(const float* src, float* dst, float scale) {
    V x0 = O::LoadU(src);  // [x0 | x1]: the first input of e and of o
    V x1 = O::LoadU(src + 4);
    V x2 = O::LoadU(src + 8);
    V x3 = O::LoadU(src + 12);
    Dft4Pairs(x0, x1, x2, x3);
    C e, o;
    PairsToSplit(x0, x1, x2, x3, e, o);
    const V cosRow =
        O::Bits(0x3f800000u, Traits::kHalfSqrt2Bits, 0u, Traits::kHalfSqrt2Bits | 0x80000000u);
    const V sinRow = O::Bits(0u, Traits::kHalfSqrt2Bits | 0x80000000u, 0xbf800000u,
                             Traits::kHalfSqrt2Bits | 0x80000000u);
    const C t = Twiddle(o, cosRow, sinRow);
    const V vs = O::Set1(scale);
    const C lo = ScaleOut<kScaled>(Add(e, t), vs);
    const C hi = ScaleOut<kScaled>(Sub(e, t), vs);
    O::StoreU(dst, O::UnpackLo(lo.re, lo.im));
    O::StoreU(dst + 4, O::UnpackHi(lo.re, lo.im));
    O::StoreU(dst + 8, O::UnpackLo(hi.re, hi.im));
    O::StoreU(dst + 12, O::UnpackHi(hi.re, hi.im));
  }

  // 16 points: the staged plan 4, 4 in registers, with the 24-float span-16 segment.
  template <bool kScaled>
  static void Transform16(const float* src, float* dst, const float* tw, float scale) {
    C r[4];  // row j: x(4j .. 4j+3), lane = residue mod 4
    for (int j = 0; j < 4; ++j) {
      const V a = O::LoadU(src + 8 * j);
      const V b = O::LoadU(src + 8 * j + 4);
      r[j] = {O::template Shuffle<0x88>(a, b), O::template Shuffle<0xDD>(a, b)};
    }
    Dft4(r[0], r[1], r[2], r[3]);  // lane j of r[k]: output k of the DFT4 of residue j
    C t[4];                        // t[j]: residue j's outputs, lane k
    Transpose(r, t);
    C l[4] = {t[0], t[2], t[1], t[3]};  // legs in bit-reversed order of the residues
    Radix4(l, tw);
    const V vs = O::Set1(scale);
    for (int q = 0; q < 4; ++q) l[q] = ScaleOut<kScaled>(l[q], vs);
    for (int q = 0; q < 4; ++q) {
      O::StoreU(dst + 8 * q, O::UnpackLo(l[q].re, l[q].im));
      O::StoreU(dst + 8 * q + 4, O::UnpackHi(l[q].re, l[q].im));
    }
  }

  static void Transpose4(V& a, V& b, V& c, V& d) {
    const V t0 = O::UnpackLo(a, b);
    const V t1 = O::UnpackLo(c, d);
    const V t2 = O::UnpackHi(a, b);
    const V t3 = O::UnpackHi(c, d);
    a = O::MoveLH(t0, t1);
    b = O::MoveHL(t1, t0);
    c = O::MoveLH(t2, t3);
    d = O::MoveHL(t3, t2);
  }
  static void Transpose(const C* in, C* out) {
    V a = in[0].re, b = in[1].re, c = in[2].re, d = in[3].re;
    Transpose4(a, b, c, d);
    V e = in[0].im, f = in[1].im, g = in[2].im, h = in[3].im;
    Transpose4(e, f, g, h);
    out[0] = {a, e};
    out[1] = {b, f};
    out[2] = {c, g};
    out[3] = {d, h};
  }

  // ---- entry points ---------------------------------------------------------------------

  // kScaled: every output value times scale (scale is not read otherwise).
  template <bool kScaled>
  static void Mid(const float* src, float* dst, std::size_t n, const float* tw,
                  const std::int32_t* bitReverse, void* work, float scale) {
    if (n == 8) {
      Transform8<kScaled>(src, dst, scale);
      return;
    }
    if (n == 16) {
      Transform16<kScaled>(src, dst, tw, scale);
      return;
    }
    float* w = (src != dst && Aligned16(dst)) ? dst : static_cast<float*>(work);
    const int c = Log2(n);
    const bool srcAligned = Aligned16(src);
    if (n >= Traits::kWholeLineFirstStageFrom) {
      if (srcAligned) {
        FirstStageReversedByLines<true>(src, w, n, bitReverse);
      } else {
        FirstStageReversedByLines<false>(src, w, n, bitReverse);
      }
      LaterStages<kScaled>(w, dst, c, 1, tw, true, scale);
      return;
    }
    const int second = FusedSecond(c);
    if (second == 4) {
      if (srcAligned) {
        FirstStagesReversed<true, 4>(src, w, n, bitReverse, tw);
      } else {
        FirstStagesReversed<false, 4>(src, w, n, bitReverse, tw);
      }
    } else if (second == 8) {
      if (srcAligned) {
        FirstStagesReversed<true, 8>(src, w, n, bitReverse, tw);
      } else {
        FirstStagesReversed<false, 8>(src, w, n, bitReverse, tw);
      }
    } else {
      if (srcAligned) {
        FirstStagesReversed<true, 0>(src, w, n, bitReverse, tw);
      } else {
        FirstStagesReversed<false, 0>(src, w, n, bitReverse, tw);
      }
    }
    LaterStages<kScaled>(w, dst, c, second != 0 ? 2 : 1, tw, true, scale);
  }

  template <bool kScaled>
  static void Passes(float* data, std::size_t n, const float* tw, void* work, std::int32_t mode,
                     float scale) {
    float* w = Aligned16(data) ? data : static_cast<float*>(work);
    const int c = Log2(n);
    const int second = FusedSecond(c);
    if (second == 4) {
      FirstStagesConsecutive<4>(data, w, n, tw);
    } else if (second == 8) {
      FirstStagesConsecutive<8>(data, w, n, tw);
    } else {
      FirstStagesConsecutive<0>(data, w, n, tw);
    }
    LaterStages<kScaled>(w, data, c, second != 0 ? 2 : 1, tw, mode == 1, scale);
  }
};

}  // namespace
}  // namespace qx

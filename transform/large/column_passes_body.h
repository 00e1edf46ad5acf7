// Template bodies of the column passes, over the variant's LargeTraits and the direction. Each
// variant's translation unit instantiates them in an unnamed namespace.
//
// A pass runs one radix-R decimation-in-time stage in place on a gathered block in the
// variant's split layout, W = Ops::kWidth lanes wide (QuadSplitLayout for W = 4,
// OctSplitLayout for W = 8). Group g holds R legs of `span` (t) positions; leg q of position p
// is the complex value g*R*t + q*t + p. Legs arrive in bit-reversed order, results leave in
// natural order (result m at leg m). The twiddle slice holds, per W positions, the stage's
// powers:
//
//   record = | T1: W cos | T1: W -sin | T2: W cos | T2: W -sin | ... |
//
// radix 8: T1 .. T7 (14W floats per record); radix 4 with groups >= 2: T1 .. T3 (6W floats);
// the last radix 4 (groups = 1): T1, T2 for the first t/2 positions only (4W floats), the
// second half derives its factors from the same records. Every group reuses the slice.
// The inverse passes read the same forward table and use conjugate factors and rotations.
//
// Products go through the variant's MulAddOps: in VariantAvxFma the twiddle products round
// their first product and fuse the second into the subtraction or addition (as the mid-size
// passes do), and the +-h products of U and V are fused into the sums and differences that
// add them to P and Q. Every other variant rounds each product, as the plain butterfly does.
#pragma once

#include <cstddef>

#include "transform/large/large_traits.h"
#include "transform/simd/mul_add.h"

namespace qx {
namespace {

template <typename Traits, bool kInverse>
struct ColumnPass {
  using O = typename Traits::Ops;
  using V = typename O::V;
  using M = MulAddOps<typename Traits::Variant>;
  using Index = std::ptrdiff_t;
  static constexpr Index W = O::kWidth;

  struct C {
    V re;
    V im;
  };

  // The 128-bit members need 16-byte aligned blocks and tables; the 256-bit ones take any.
  [[gnu::always_inline]] static inline V LoadV(const float* p) {
    if constexpr (W == 8) {
      return O::LoadU(p);
    } else {
      return O::Load(p);
    }
  }
  [[gnu::always_inline]] static inline void StoreV(float* p, V v) {
    if constexpr (W == 8) {
      O::StoreU(p, v);
    } else {
      O::Store(p, v);
    }
  }
  [[gnu::always_inline]] static inline C Load(const float* p) { return {LoadV(p), LoadV(p + W)}; }
  [[gnu::always_inline]] static inline void Store(float* p, C v) {
    StoreV(p, v.re);
    StoreV(p + W, v.im);
  }
  [[gnu::always_inline]] static inline C Add(C a, C b) {
    return {O::Add(a.re, b.re), O::Add(a.im, b.im)};
  }
  [[gnu::always_inline]] static inline C Sub(C a, C b) {
    return {O::Sub(a.re, b.re), O::Sub(a.im, b.im)};
  }
  // x times w = (c, d) (forward), or times conj(w) (inverse):
  //   (a + ib)(c + id) = (ac - bd) + i(bc + ad),
  // ac and bc rounded, bd and ad taken into the difference and sum by MulAddOps.
  [[gnu::always_inline]] static inline C Mul(C x, V c, V d) {
    const V ac = O::Mul(x.re, c);
    const V bc = O::Mul(x.im, c);
    if constexpr (!kInverse) {
      return {M::NegMulAdd(x.im, d, ac), M::MulAdd(x.re, d, bc)};
    } else {
      return {M::MulAdd(x.im, d, ac), M::NegMulAdd(x.re, d, bc)};
    }
  }
  [[gnu::always_inline]] static inline C Mul(C x, const float* w) {
    return Mul(x, LoadV(w), LoadV(w + W));
  }
  // a - i b and a + i b (forward); the inverse exchanges them.
  [[gnu::always_inline]] static inline C MinusIRot(C a, C b) {
    if constexpr (!kInverse) {
      return {O::Add(a.re, b.im), O::Sub(a.im, b.re)};
    } else {
      return {O::Sub(a.re, b.im), O::Add(a.im, b.re)};
    }
  }
  [[gnu::always_inline]] static inline C PlusIRot(C a, C b) {
    if constexpr (!kInverse) {
      return {O::Sub(a.re, b.im), O::Add(a.im, b.re)};
    } else {
      return {O::Add(a.re, b.im), O::Sub(a.im, b.re)};
    }
  }

  // Where a pass reads its legs and writes its results: the block itself (leg q of position p
  // in group g at g*R*t + q*t + p), or, for the first stage, the strided rows of the array
  // (block row r at r*stride values) and, for the last, those rows again, interleaved or still
  // in QuadSplitLayout. The values and their operations do not depend on where they lie.
  // Loads and stores on the array side are unaligned forms (the array may be 4-byte aligned).
  template <bool kUnaligned>
  [[gnu::always_inline]] static inline C LoadAt(const float* p) {
    if constexpr (kUnaligned) {
      return {O::LoadU(p), O::LoadU(p + W)};
    } else {
      return Load(p);
    }
  }
  // kOut: 0 the block, 1 array rows interleaved (re0 im0 re1 im1 ..), 2 array rows split.
  template <int kOut>
  [[gnu::always_inline]] static inline void StoreAt(float* p, C v) {
    if constexpr (kOut == 0) {
      Store(p, v);
    } else if constexpr (kOut == 1) {
      if constexpr (W == 8) {
        // Within each 128-bit half, stored by 16-byte pieces: pairs 0-1, 2-3, 4-5, 6-7.
        const V lo = O::UnpackLo(v.re, v.im);
        const V hi = O::UnpackHi(v.re, v.im);
        O::StoreHalves(p, p + 8, lo);
        O::StoreHalves(p + 4, p + 12, hi);
      } else {
        O::StoreU(p, O::UnpackLo(v.re, v.im));
        O::StoreU(p + 4, O::UnpackHi(v.re, v.im));
      }
    } else {
      O::StoreU(p, v.re);
      O::StoreU(p + W, v.im);
    }
  }

  // Radix 4, groups >= 2. Legs are read from `src` (leg stride srcLeg floats, group stride
  // srcGroup) and written to `dst` (dstLeg, dstGroup); in place both are the block.
  template <bool kUnalignedIn>
  static void Radix4(const float* src, Index srcLeg, Index srcGroup, float* dst, Index dstLeg,
                     Index dstGroup, Index t, Index groups, const float* tw) {
    for (Index g = 0; g < groups; ++g) {
      const float* in = src + srcGroup * g;
      float* out = dst + dstGroup * g;
      const float* rec = tw;
      for (Index p = 0; p < t; p += W, rec += 6 * W) {
        const float* x = in + 2 * p;
        float* y = out + 2 * p;
        const C x0 = LoadAt<kUnalignedIn>(x);
        const C x1 = LoadAt<kUnalignedIn>(x + srcLeg);
        const C x2 = LoadAt<kUnalignedIn>(x + 2 * srcLeg);
        const C x3 = LoadAt<kUnalignedIn>(x + 3 * srcLeg);
        const C b = Mul(x2, rec);
        const C c = Mul(x1, rec + 2 * W);
        const C e = Mul(x3, rec + 4 * W);
        const C a0 = Add(x0, c);
        const C b0 = Sub(x0, c);
        const C e0 = Add(b, e);
        const C f0 = Sub(b, e);
        Store(y, Add(a0, e0));
        Store(y + dstLeg, MinusIRot(b0, f0));
        Store(y + 2 * dstLeg, Sub(a0, e0));
        Store(y + 3 * dstLeg, PlusIRot(b0, f0));
      }
    }
  }

  // One position step of the last radix-4 stage with factors T1 = (c1, d1), T2 = (c2, d2);
  // T3 = T1 T2 is applied as T1 after T2.
  template <int kOut>
  [[gnu::always_inline]] static inline void LastStep(const float* x, Index srcLeg, float* y,
                                                     Index dstLeg, V c1, V d1, V c2, V d2) {
    const C x0 = Load(x);
    const C x1 = Load(x + srcLeg);
    const C x2 = Load(x + 2 * srcLeg);
    const C x3 = Load(x + 3 * srcLeg);
    const C c = Mul(x1, c2, d2);
    const C e = Mul(x3, c2, d2);
    const C a0 = Add(x0, c);
    const C b0 = Sub(x0, c);
    const C p0 = Mul(Add(x2, e), c1, d1);
    const C q0 = Mul(Sub(x2, e), c1, d1);
    StoreAt<kOut>(y, Add(a0, p0));
    StoreAt<kOut>(y + 2 * dstLeg, Sub(a0, p0));
    StoreAt<kOut>(y + dstLeg, MinusIRot(b0, q0));
    StoreAt<kOut>(y + 3 * dstLeg, PlusIRot(b0, q0));
  }

  // Radix 4, groups = 1: the last stage of a block, its span t = legRows * cols positions
  // (position p at block row p / cols, column p % cols). Results go to `dst` with row stride
  // dstRow floats (the block: dstRow = 2 cols).
  template <int kOut>
  static void Radix4Last(const float* in, float* dst, Index dstRow, Index legRows, Index cols,
                         const float* tw) {
    const Index t = legRows * cols;
    const Index legStride = 2 * t;
    const Index dstLeg = dstRow * legRows;
    const Index halfRows = legRows / 2;
    const float* rec = tw;
    const float* x = in;
    for (Index r = 0; r < halfRows; ++r) {
      float* y = dst + dstRow * r;
      for (const float* end = x + 2 * cols; x < end; x += 2 * W, y += 2 * W, rec += 4 * W) {
        LastStep<kOut>(x, legStride, y, dstLeg, LoadV(rec), LoadV(rec + W), LoadV(rec + 2 * W),
                       LoadV(rec + 3 * W));
      }
    }
    // Position p + t/2: T1 e^(-i pi/4) = ((a + b) h, (b - a) h) and -i T2 = (e, -c).
    const V h = O::Set1(FloatBits(Traits::kHalfSqrt2Bits));
    rec = tw;
    for (Index r = halfRows; r < legRows; ++r) {
      float* y = dst + dstRow * r;
      for (const float* end = x + 2 * cols; x < end; x += 2 * W, y += 2 * W, rec += 4 * W) {
        const V a = LoadV(rec);
        const V b = LoadV(rec + W);
        const V c1 = O::Mul(O::Add(a, b), h);
        const V d1 = O::Mul(O::Sub(b, a), h);
        const V c2 = LoadV(rec + 3 * W);
        const V d2 = O::Neg(LoadV(rec + 2 * W));
        LastStep<kOut>(x, legStride, y, dstLeg, c1, d1, c2, d2);
      }
    }
  }

  // Radix 8; legs from `src` and results to `dst` as in Radix4.
  template <bool kUnalignedIn>
  static void Radix8(const float* src, Index srcLeg, Index srcGroup, float* dst, Index dstLeg,
                     Index dstGroup, Index t, Index groups, const float* tw) {
    const Index ls = srcLeg;
    const Index ld = dstLeg;
    const V h = O::Set1(FloatBits(Traits::kHalfSqrt2Bits));
    const V mh = O::Neg(h);
    for (Index g = 0; g < groups; ++g) {
      const float* in = src + srcGroup * g;
      float* out = dst + dstGroup * g;
      const float* rec = tw;
      for (Index p = 0; p < t; p += W, rec += 14 * W) {
        const float* x = in + 2 * p;
        float* y = out + 2 * p;
        // Leg q carries the power rev3(q).
        const C u0 = LoadAt<kUnalignedIn>(x);
        const C u1 = Mul(LoadAt<kUnalignedIn>(x + 4 * ls), rec);
        const C u2 = Mul(LoadAt<kUnalignedIn>(x + 2 * ls), rec + 2 * W);
        const C u3 = Mul(LoadAt<kUnalignedIn>(x + 6 * ls), rec + 4 * W);
        const C u4 = Mul(LoadAt<kUnalignedIn>(x + 1 * ls), rec + 6 * W);
        const C u5 = Mul(LoadAt<kUnalignedIn>(x + 5 * ls), rec + 8 * W);
        const C u6 = Mul(LoadAt<kUnalignedIn>(x + 3 * ls), rec + 10 * W);
        const C u7 = Mul(LoadAt<kUnalignedIn>(x + 7 * ls), rec + 12 * W);
        const C s04 = Add(u0, u4);
        const C d04 = Sub(u0, u4);
        const C s26 = Add(u2, u6);
        const C d26 = Sub(u2, u6);
        const C s15 = Add(u1, u5);
        const C d15 = Sub(u1, u5);
        const C s37 = Add(u3, u7);
        const C d37 = Sub(u3, u7);
        const C e0 = Add(s04, s26);
        const C e2 = Sub(s04, s26);
        const C o0 = Add(s15, s37);
        const C o2 = Sub(s15, s37);
        const C l = MinusIRot(d15, d37);
        const C lp = PlusIRot(d15, d37);
        // U = uh * h and V = vh * (-h), the factors before their products:
        // U = L e^(-i pi/4), V = L' e^(-3i pi/4) (forward; e^(+i pi/4), e^(+3i pi/4) inverse).
        C uh;
        C vh;
        if constexpr (!kInverse) {
          uh = {O::Add(l.re, l.im), O::Sub(l.im, l.re)};
          vh = {O::Sub(lp.re, lp.im), O::Add(lp.im, lp.re)};
        } else {
          uh = {O::Sub(l.re, l.im), O::Add(l.im, l.re)};
          vh = {O::Add(lp.re, lp.im), O::Sub(lp.im, lp.re)};
        }
        const C pp = MinusIRot(d04, d26);
        const C qq = PlusIRot(d04, d26);
        Store(y, Add(e0, o0));
        Store(y + 4 * ld, Sub(e0, o0));
        Store(y + 2 * ld, MinusIRot(e2, o2));
        Store(y + 6 * ld, PlusIRot(e2, o2));
        Store(y + 1 * ld, {M::MulAdd(uh.re, h, pp.re), M::MulAdd(uh.im, h, pp.im)});
        Store(y + 5 * ld, {M::NegMulAdd(uh.re, h, pp.re), M::NegMulAdd(uh.im, h, pp.im)});
        Store(y + 3 * ld, {M::MulAdd(vh.re, mh, qq.re), M::MulAdd(vh.im, mh, qq.im)});
        Store(y + 7 * ld, {M::NegMulAdd(vh.re, mh, qq.re), M::NegMulAdd(vh.im, mh, qq.im)});
      }
    }
  }

  static void PassRadix4(float* in, int span, int groups, const float* tw) {
    if (groups < 1 || span < 1) return;
    if (groups == 1) {
      const Index half = span / 2;  // the span as two rows of half its length
      Radix4Last<0>(in, in, 2 * half, 2, half, tw);
    } else {
      Radix4<false>(in, 2 * Index{span}, 8 * Index{span}, in, 2 * Index{span}, 8 * Index{span},
                    span, groups, tw);
    }
  }
  static void PassRadix8(float* in, int span, int groups, const float* tw) {
    if (groups < 1 || span < 1) return;
    Radix8<false>(in, 2 * Index{span}, 16 * Index{span}, in, 2 * Index{span}, 16 * Index{span},
                  span, groups, tw);
  }

  // The first stage of a block read straight from the array: block row r is the array row at
  // src + r * stride values (the gather folded into the stage; t = cols).
  static void FirstRadix4(const float* src, Index stride, float* block, int cols, int groups,
                          const float* tw) {
    if (groups < 1 || cols < 1) return;
    Radix4<true>(src, 2 * stride, 8 * stride, block, 2 * Index{cols}, 8 * Index{cols}, cols,
                 groups, tw);
  }
  static void FirstRadix8(const float* src, Index stride, float* block, int cols, int groups,
                          const float* tw) {
    if (groups < 1 || cols < 1) return;
    Radix8<true>(src, 2 * stride, 16 * stride, block, 2 * Index{cols}, 16 * Index{cols}, cols,
                 groups, tw);
  }
  // The last stage of a block (radix 4, one group, span = rows/4 block rows of cols) written
  // straight to the array rows at dst + r * stride values, interleaved (mode 1) or in
  // QuadSplitLayout (mode 0): the scatter folded into the stage.
  static void LastRadix4(const float* block, float* dst, Index stride, int rows, int cols,
                         int mode, const float* tw) {
    if (rows < 4 || cols < 1) return;
    if (mode == 1) {
      Radix4Last<1>(block, dst, 2 * stride, rows / 4, cols, tw);
    } else {
      Radix4Last<2>(block, dst, 2 * stride, rows / 4, cols, tw);
    }
  }
};

}  // namespace
}  // namespace qx

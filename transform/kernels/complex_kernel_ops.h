// Complex helpers of the 128-bit complex kernels: a vector holds two complex values
// [re0, im0, re1, im1], and every operation below acts on both.
#pragma once

#include <cstdint>

#include "transform/simd/simd128.h"

namespace qx {
namespace {

struct ComplexOps {
  using S = Simd128;
  using V = S::V;

  // [im0, re0, im1, re1].
  [[gnu::always_inline]] static inline V Swap(V v) { return S::Shuffle<0xb1>(v, v); }
  // -i z = (im, -re): exact, a swap and a sign flip.
  [[gnu::always_inline]] static inline V MulNegI(V v) {
    return S::Xor(Swap(v), S::SignMask(false, true, false, true));
  }
  // +i z = (-im, re).
  [[gnu::always_inline]] static inline V MulI(V v) {
    return S::Xor(Swap(v), S::SignMask(true, false, true, false));
  }
  // Cosine vector (c_a, c_a, c_b, c_b) and signed sine vector (s_a, -s_a, s_b, -s_b).
  [[gnu::always_inline]] static inline V CosPair(float ca, float cb) {
    return S::SetR(ca, ca, cb, cb);
  }
  [[gnu::always_inline]] static inline V SinPair(float sa, float sb) {
    return S::SetR(sa, -sa, sb, -sb);
  }
  // y e^(-i theta) = (re c + im s, im c + re (-s)).
  [[gnu::always_inline]] static inline V RotateForward(V v, V cosv, V sinv) {
    return S::Add(S::Mul(v, cosv), S::Mul(Swap(v), sinv));
  }
  // y e^(+i theta) = (re c - im s, im c - re (-s)).
  [[gnu::always_inline]] static inline V RotateInverse(V v, V cosv, V sinv) {
    return S::Sub(S::Mul(v, cosv), S::Mul(Swap(v), sinv));
  }
  // [a0, b0] from the low halves, [a1, b1] from the high halves.
  [[gnu::always_inline]] static inline V Lows(V a, V b) { return S::MoveLH(a, b); }
  [[gnu::always_inline]] static inline V Highs(V a, V b) { return S::MoveHL(b, a); }
};

// Memory paths of the 16- and 32-point kernels: same arithmetic, aligned or unaligned access.
struct AlignedAccess {
  [[gnu::always_inline]] static inline Simd128::V Load(const float* p) { return Simd128::Load(p); }
  [[gnu::always_inline]] static inline void Store(float* p, Simd128::V v) { Simd128::Store(p, v); }
};
struct UnalignedAccess {
  [[gnu::always_inline]] static inline Simd128::V Load(const float* p) {
    return Simd128::LoadU(p);
  }
  [[gnu::always_inline]] static inline void Store(float* p, Simd128::V v) {
    Simd128::StoreU(p, v);
  }
};

[[gnu::always_inline]] inline bool BothAligned16(const float* a, const float* b) {
  return ((reinterpret_cast<std::uintptr_t>(a) | reinterpret_cast<std::uintptr_t>(b)) & 15u) == 0;
}

}  // namespace
}  // namespace qx

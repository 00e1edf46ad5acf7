// Scalar multiply-add of the 256-bit kernels: two rounded steps in VariantAvx, one fused step in
// VariantAvxFma. Bodies call it only where the fused variant's arithmetic fuses; in VariantAvx
// it is the plain product-then-sum of the same values, so one body serves both.
#pragma once

#include "transform/variant.h"

namespace qx {
namespace {

template <class Variant>
struct KernelArith;

template <>
struct KernelArith<VariantAvx> {
  static constexpr bool kFused = false;
  // rnd(rnd(a b) + c); -ffp-contract=off keeps the two roundings.
  [[gnu::always_inline]] static inline float MulAdd(float a, float b, float c) {
    return (a * b) + c;
  }
};

template <>
struct KernelArith<VariantAvxFma> {
  static constexpr bool kFused = true;
  // rnd(a b + c): one vfmadd (the unit is built with -mfma).
  [[gnu::always_inline]] static inline float MulAdd(float a, float b, float c) {
    return __builtin_fmaf(a, b, c);
  }
};

}  // namespace
}  // namespace qx

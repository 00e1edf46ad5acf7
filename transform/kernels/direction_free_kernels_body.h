// Bodies of the direction-free 1- and 2-point members (both directions use them), over the
// variant tag so a variant with members of its own instantiates them under its own flags.
#pragma once

#include <cstring>

namespace qx {
namespace {

// A 32-bit move, so a NaN keeps its payload.
template <class Variant>
[[gnu::always_inline]] inline void RealCopy1(const float* src, float* dst) {
  std::memcpy(dst, src, sizeof(float));
}

template <class Variant>
[[gnu::always_inline]] inline void RealScaled1(const float* src, float* dst, float scale) {
  dst[0] = scale * src[0];
}

// [x0 + x1, x0 - x1]; the scaled form multiplies both results.
template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void Real2(const float* src, float* dst, float scale) {
  const float x0 = src[0], x1 = src[1];
  if constexpr (kScaled) {
    dst[1] = (x0 - x1) * scale;
    dst[0] = (src[0] + x1) * scale;
  } else {
    (void)scale;
    dst[1] = x0 - x1;
    dst[0] = src[0] + x1;
  }
}

// Two 32-bit moves: the bits pass unchanged.
template <class Variant>
[[gnu::always_inline]] inline void ComplexCopy1(const float* src, float* dst) {
  std::memcpy(dst, src, 2 * sizeof(float));
}

template <class Variant>
[[gnu::always_inline]] inline void ComplexScaled1(const float* src, float* dst, float scale) {
  const float re = src[0], im = src[1];
  dst[0] = re * scale;
  dst[1] = im * scale;
}

template <class Variant, bool kScaled>
[[gnu::always_inline]] inline void Complex2(const float* src, float* dst, float scale) {
  const float re0 = src[0], im0 = src[1], re1 = src[2], im1 = src[3];
  if constexpr (kScaled) {
    dst[2] = (re0 - re1) * scale;
    dst[3] = (im0 - im1) * scale;
    dst[0] = (src[0] + re1) * scale;
    dst[1] = (src[1] + im1) * scale;
  } else {
    (void)scale;
    dst[2] = re0 - re1;
    dst[3] = im0 - im1;
    dst[0] = src[0] + re1;
    dst[1] = src[1] + im1;
  }
}

}  // namespace
}  // namespace qx

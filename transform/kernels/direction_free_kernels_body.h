// Bodies of the direction-free 2-point members and the scaled 1-point members (real and
// complex), which every variant that has its own copy instantiates unchanged: one float per
// operation, all inputs read before the first store (src == dst safe).
#pragma once

namespace qx {
namespace {

template <class Variant>
struct DirectionFreeKernels {
  // [x0 + x1, x0 - x1].
  static void Real1(const float* src, float* dst) {
    const float x0 = src[0], x1 = src[1];
    dst[1] = x0 - x1;
    dst[0] = x0 + x1;
  }
  static void RealScaled0(const float* src, float* dst, float scale) { dst[0] = scale * src[0]; }
  static void RealScaled1(const float* src, float* dst, float scale) {
    const float x0 = src[0], x1 = src[1];
    dst[1] = (x0 - x1) * scale;
    dst[0] = (x0 + x1) * scale;
  }
  // [z0 + z1, z0 - z1].
  static void Complex1(const float* src, float* dst) {
    const float re0 = src[0], im0 = src[1], re1 = src[2], im1 = src[3];
    dst[2] = re0 - re1;
    dst[3] = im0 - im1;
    dst[0] = re0 + re1;
    dst[1] = im0 + im1;
  }
  static void ComplexScaled0(const float* src, float* dst, float scale) {
    const float re = src[0], im = src[1];
    dst[0] = re * scale;
    dst[1] = im * scale;
  }
  static void ComplexScaled1(const float* src, float* dst, float scale) {
    const float re0 = src[0], im0 = src[1], re1 = src[2], im1 = src[3];
    dst[2] = (re0 - re1) * scale;
    dst[3] = (im0 - im1) * scale;
    dst[0] = (re0 + re1) * scale;
    dst[1] = (im0 + im1) * scale;
  }
};

}  // namespace
}  // namespace qx

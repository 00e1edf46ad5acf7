// Constants of the fixed-size kernels, by bit pattern: each is the float nearest to the exact
// value. The kernels' sqrt(1/2) is 0x3f3504f3 (0.70710677); the complex passes round it the
// other way (0x3f3504f4), so the two must never be shared.
#pragma once

#include <cstdint>

#include "transform/simd/simd128.h"

namespace qx {
namespace {

inline constexpr std::uint32_t kKernelSqrtHalfBits = 0x3f3504f3u;

// One pool per variant: each variant's translation unit instantiates its own copy.
template <class Variant>
struct KernelConstants {
  static constexpr float kR = FloatBits(kKernelSqrtHalfBits);  // cos(pi/4)
  static constexpr float kC = FloatBits(0x3f6c835eu);          // cos(pi/8)
  static constexpr float kS = FloatBits(0x3ec3ef15u);          // sin(pi/8)
  static constexpr float kC1 = FloatBits(0x3f7b14beu);         // cos(pi/16)
  static constexpr float kS1 = FloatBits(0x3e47c5c2u);         // sin(pi/16)
  static constexpr float kC3 = FloatBits(0x3f54db31u);         // cos(3pi/16)
  static constexpr float kS3 = FloatBits(0x3f0e39dau);         // sin(3pi/16)
  static constexpr float kSqrt2 = FloatBits(0x3fb504f3u);      // sqrt(2)

  // Negative constants are stored as such (sign bit set).
  static constexpr float kNegR = -kR;
  static constexpr float kNegC = -kC;
  static constexpr float kNegS = -kS;
  static constexpr float kNegC1 = -kC1;
  static constexpr float kNegS1 = -kS1;
  static constexpr float kNegC3 = -kC3;
  static constexpr float kNegS3 = -kS3;
  static constexpr float kNegSqrt2 = -kSqrt2;

  // cos(pi e / 16), e = 0..31, from the pool above by symmetry; exact 0 and +-1 at the
  // quarter turns.
  static constexpr float kCosSixteenths[32] = {
      1.0f,  kC1,     kC,     kC3,     kR,     kS3,     kS,     kS1,
      0.0f,  kNegS1,  kNegS,  kNegS3,  kNegR,  kNegC3,  kNegC,  kNegC1,
      -1.0f, kNegC1,  kNegC,  kNegC3,  kNegR,  kNegS3,  kNegS,  kNegS1,
      0.0f,  kS1,     kS,     kS3,     kR,     kC3,     kC,     kC1};
  // For any integer e (the index wraps by whole turns).
  static constexpr float CosSixteenth(int e) { return kCosSixteenths[e & 31]; }
  // sin(pi e / 16) = cos(pi (8 - e) / 16).
  static constexpr float SinSixteenth(int e) { return kCosSixteenths[(8 - e) & 31]; }
};

}  // namespace
}  // namespace qx

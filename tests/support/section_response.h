// Closed-form frequency response of one normalised biquad section, the independent reference
// for filter designs and for the stages built from them.
#pragma once

#include <complex>
#include <numbers>

namespace qx::test {

// H(e^jw) of b0, b1, b2, a1, a2 (a0 = 1) at `freq` for sample rate `rate`.
inline std::complex<double> SectionResponse(double b0, double b1, double b2, double a1, double a2,
                                            double freq, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * freq / rate);
  const std::complex<double> z2 = z1 * z1;
  return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

}  // namespace qx::test

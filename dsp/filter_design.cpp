#include "dsp/filter_design.h"

#include <cmath>

namespace qx {

namespace detail {

bool DesignInputsValid(float freq, float q, float rate, double nyquistFactor) {
  if (!std::isfinite(q) || !(q > 0.0f)) return false;
  if (!std::isfinite(rate) || !(rate > 0.0f)) return false;
  if (!std::isfinite(freq) || !(freq > 0.0f)) return false;
  // Below half the rate; the low shelf passes nyquistFactor 2 for its doubled corner.
  return static_cast<double>(freq) * nyquistFactor < static_cast<double>(rate) * 0.5;
}

bool AtOrAboveHalfRate(float freq, float rate) {
  if (!std::isfinite(rate) || !(rate > 0.0f)) return false;
  if (!std::isfinite(freq) || !(freq > 0.0f)) return false;
  return !(static_cast<double>(freq) < static_cast<double>(rate) * 0.5);
}

// Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
bool StableSection(float a1, float a2) { return std::fabs(a2) < 1.0f && std::fabs(a1) < 1.0f + a2; }

bool AllFinite(const float* c, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(c[i])) return false;
  }
  return true;
}

}  // namespace detail

namespace {

// The angle factor 2*pi as a float, widened to double.
constexpr double kTwoPiFloatAsDouble = 6.2831854820251465;

struct Common {
  double c, s, alpha;
};

Common CommonTerms(float freq, float q, float rate) {
  const double w = static_cast<double>(freq) * kTwoPiFloatAsDouble / static_cast<double>(rate);
  const double s = std::sin(w);
  return {std::cos(w), s, s / (static_cast<double>(q) * 2.0)};
}

// The terms the low-, high- and band-pass designs share: k = 1/(1 + alpha) and the poles.
struct PassTerms {
  Common t;
  float k;
  double kd;
  float a1, a2;
};

PassTerms PassPoles(float freq, float q, float rate) {
  const Common t = CommonTerms(freq, q, rate);
  const float k = static_cast<float>(1.0 / (1.0 + t.alpha));
  const double kd = static_cast<double>(k);
  const float a1 = static_cast<float>(t.c * -2.0 * kd);
  const float a2 = static_cast<float>((1.0 - t.alpha) * kd);
  return {t, k, kd, a1, a2};
}

// Stores a low- or high-pass when its coefficients are finite and its poles stable.
bool StoreSymmetric(SymmetricBiquad* f, const PassTerms& p, float b0, float b1) {
  const float c[5] = {p.k, p.a1, p.a2, b0, b1};
  if (!detail::AllFinite(c, 5) || !detail::StableSection(p.a1, p.a2)) return false;
  f->k = p.k;
  f->a1 = p.a1;
  f->a2 = p.a2;
  f->b0 = b0;
  f->b1 = b1;
  return true;
}

// Stores b0, b1, b2, a0, a1, a2 when they are finite and the poles stable.
bool StoreGeneral(GeneralBiquad* f, const float (&c)[6]) {
  if (!detail::AllFinite(c, 6) || !detail::StableSection(c[4], c[5])) return false;
  f->b0 = c[0];
  f->b1 = c[1];
  f->b2 = c[2];
  f->a0 = c[3];
  f->a1 = c[4];
  f->a2 = c[5];
  return true;
}

}  // namespace

bool DesignLowPass(SymmetricBiquad* f, float freq, float q, float rate) {
  if (!detail::DesignInputsValid(freq, q, rate, 1.0)) return false;
  const PassTerms p = PassPoles(freq, q, rate);
  const float b1 = static_cast<float>((1.0 - p.t.c) * p.kd);
  const float b0 = b1 * 0.5f;
  return StoreSymmetric(f, p, b0, b1);
}

bool DesignHighPass(SymmetricBiquad* f, float freq, float q, float rate) {
  if (!detail::DesignInputsValid(freq, q, rate, 1.0)) return false;
  const PassTerms p = PassPoles(freq, q, rate);
  const float b1 = static_cast<float>(-((p.t.c + 1.0) * p.kd));
  const float b0 = b1 * -0.5f;
  return StoreSymmetric(f, p, b0, b1);
}

bool DesignBandPass(BandPassBiquad* f, float freq, float q, float rate) {
  if (!detail::DesignInputsValid(freq, q, rate, 1.0)) return false;
  const PassTerms p = PassPoles(freq, q, rate);
  const float b0 = static_cast<float>(p.kd * p.t.alpha);
  const float c[4] = {p.k, p.a1, p.a2, b0};
  if (!detail::AllFinite(c, 4) || !detail::StableSection(p.a1, p.a2)) return false;
  f->k = p.k;
  f->a1 = p.a1;
  f->a2 = p.a2;
  f->b0 = b0;
  return true;
}

bool DesignPeaking(GeneralBiquad* f, float freq, float q, float gain, float rate) {
  if (!detail::DesignInputsValid(freq, q, rate, 1.0)) return false;
  if (!std::isfinite(gain) || !(gain > 0.0f)) return false;
  const Common t = CommonTerms(freq, q, rate);
  const double A = static_cast<double>(gain);
  const float a0 = static_cast<float>(t.alpha / A + 1.0);
  const float k = 1.0f / a0;
  const float b1 = static_cast<float>(-2.0 * t.c) * k;
  const float c[6] = {
      static_cast<float>(t.alpha * A + 1.0) * k,  // b0
      b1,                                         // b1
      static_cast<float>(1.0 - t.alpha * A) * k,  // b2
      a0,                                         // a0
      b1,                                         // a1
      static_cast<float>(1.0 - t.alpha / A) * k,  // a2
  };
  return StoreGeneral(f, c);
}

bool DesignLowShelf(GeneralBiquad* f, float freq, float gainDb, float rate) {
  // Q is fixed at 1; the corner lies at twice freq.
  if (!detail::DesignInputsValid(freq, 1.0f, rate, 2.0)) return false;
  const double A = std::pow(10.0, static_cast<double>(gainDb * 0.025f));
  // Twice the usual angle: 4*pi with pi at float precision.
  const double w = static_cast<double>(freq) * 12.566370964050293 / static_cast<double>(rate);
  const double s = std::sin(w);
  const double cw = std::cos(w);
  const double t = std::sqrt(A) * s;
  const float a0 = static_cast<float>(((A + 1.0) + (A - 1.0) * cw) + t);
  const float k = 1.0f / a0;
  const float c[6] = {
      static_cast<float>(A * (((A + 1.0) - (A - 1.0) * cw) + t)) * k,  // b0
      static_cast<float>(2.0 * A * ((A - 1.0) - (A + 1.0) * cw)) * k,  // b1
      static_cast<float>(A * (((A + 1.0) - (A - 1.0) * cw) - t)) * k,  // b2
      a0,                                                              // a0
      static_cast<float>(-2.0 * ((A - 1.0) + (A + 1.0) * cw)) * k,     // a1
      static_cast<float>(((A + 1.0) + (A - 1.0) * cw) - t) * k,        // a2
  };
  return StoreGeneral(f, c);
}

bool DesignHighShelf(float freq, float rate, float gainDb, float coef[5]) {
  if (!detail::DesignInputsValid(freq, 1.0f, rate, 1.0)) return false;
  // Single precision apart from the power.
  const float A = static_cast<float>(std::pow(10.0, static_cast<double>(gainDb * 0.025f)));
  const float w = freq * 6.2831855f / rate;
  const float cw = std::cos(w);
  const float s = std::sin(w);
  const float r = std::sqrt((A * A + 1.0f) - (A - 1.0f) * (A - 1.0f)) * s;  // sqrt(2A) * sin w
  const float t = (A + 1.0f) * cw;
  const float u = (A - 1.0f) * cw;
  const float a0 = ((A + 1.0f) - u) + r;
  const float z = 1.0f / a0;
  const float c[5] = {
      ((A - 1.0f) - t) * 2.0f * z,         // a1
      (((A + 1.0f) - u) - r) * z,          // a2
      ((u + (A + 1.0f)) + r) * A * z,      // b0
      (t + (A - 1.0f)) * (-2.0f * A) * z,  // b1
      ((u + (A + 1.0f)) - r) * A * z,      // b2
  };
  if (!detail::AllFinite(c, 5) || !detail::StableSection(c[0], c[1])) return false;
  for (int i = 0; i < 5; ++i) coef[i] = c[i];
  return true;
}

}  // namespace qx

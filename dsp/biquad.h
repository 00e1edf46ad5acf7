// Second-order sections in direct form I. Four record layouts, each run by its own code; all
// stored coefficients are already divided by a0. Records have no constructor: their owner
// designs them and clears the four state words (x1, x2, y1, y2).
//
// Every runner evaluates, per sample x,
//   y = ((b0*x + b1*x1) + b2*x2) - a1*y1 - a2*y2     (left to right, single precision)
//   x2 = x1, x1 = x, y2 = y1, y1 = y
// and a block gives exactly the bits of the same number of single steps.
#pragma once

namespace qx {

// One direct-form-I step over a section's coefficients and state words:
// y = ((b0*x + b1*x1) + b2*x2) - a1*y1 - a2*y2, then the state moves on by one sample.
inline float StepSection(float x, float b0, float b1, float b2, float a1, float a2, float& x1,
                         float& x2, float& y1, float& y2) {
  const float y = (((b0 * x + b1 * x1) + b2 * x2) - a1 * y1) - a2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

// Low- and high-passes: b2 equals b0 and is not stored. k = 1/a0 is kept for reference only.
struct SymmetricBiquad {
  float x1, x2, y1, y2;
  float k, a1, a2, b0, b1;

  float Step(float x) { return StepSection(x, b0, b1, b0, a1, a2, x1, x2, y1, y2); }
  void Process(float* v, int n);
  void ClearState() { x1 = x2 = y1 = y2 = 0.0f; }
};

// Band-passes of the four-band dynamics: b1 = 0 and b2 = -b0.
struct BandPassBiquad {
  float x1, x2, y1, y2;
  float k, a1, a2, b0;

  float Step(float x) {
    const float y = ((b0 * x - b0 * x2) - a1 * y1) - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
  void ClearState() { x1 = x2 = y1 = y2 = 0.0f; }
};

// Low shelves and single peaking filters. a0 holds the un-normalised a0, for reference only.
struct GeneralBiquad {
  float b0, b1, b2, a0, a1, a2;
  float x1, x2, y1, y2;

  float Step(float x) { return StepSection(x, b0, b1, b2, a1, a2, x1, x2, y1, y2); }
  void Process(float* v, int n);
  void ClearState() { x1 = x2 = y1 = y2 = 0.0f; }
};

// High shelves.
struct ShelfBiquad {
  float x1, x2, y1, y2;
  float a1, a2, b0, b1, b2;

  float Step(float x) { return StepSection(x, b0, b1, b2, a1, a2, x1, x2, y1, y2); }
  void Process(float* v, int n);
  void ClearState() { x1 = x2 = y1 = y2 = 0.0f; }
};

// One direct-form-I section over a block with the state kept in registers. Shared by the
// runners above and by EqBank.
inline void RunSection(float* v, int n, float b0, float b1, float b2, float a1, float a2,
                       float& x1s, float& x2s, float& y1s, float& y2s) {
  if (n <= 0) return;
  float x1 = x1s, x2 = x2s, y1 = y1s, y2 = y2s;
  int i = 0;
  // Four samples per pass; the register roles rotate instead of being copied.
  for (; i + 4 <= n; i += 4) {
    const float xa = v[i], xb = v[i + 1], xc = v[i + 2], xd = v[i + 3];
    const float ya = (((b0 * xa + b1 * x1) + b2 * x2) - a1 * y1) - a2 * y2;
    const float yb = (((b0 * xb + b1 * xa) + b2 * x1) - a1 * ya) - a2 * y1;
    const float yc = (((b0 * xc + b1 * xb) + b2 * xa) - a1 * yb) - a2 * ya;
    const float yd = (((b0 * xd + b1 * xc) + b2 * xb) - a1 * yc) - a2 * yb;
    v[i] = ya;
    v[i + 1] = yb;
    v[i + 2] = yc;
    v[i + 3] = yd;
    x2 = xc;
    x1 = xd;
    y2 = yc;
    y1 = yd;
  }
  for (; i < n; ++i) v[i] = StepSection(v[i], b0, b1, b2, a1, a2, x1, x2, y1, y2);
  x1s = x1;
  x2s = x2;
  y1s = y1;
  y2s = y2;
}

}  // namespace qx

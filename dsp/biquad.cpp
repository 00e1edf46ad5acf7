/*
 * Hands each record's coefficients and state words to RunSection, which updates the state so that
 * consecutive blocks join up.
 */
#include "dsp/biquad.h"

namespace qx {

void SymmetricBiquad::Process(float* v, int n) {
  RunSection(v, n, b0, b1, b0, a1, a2, x1, x2, y1, y2);
}

void GeneralBiquad::Process(float* v, int n) {
  RunSection(v, n, b0, b1, b2, a1, a2, x1, x2, y1, y2);
}

void ShelfBiquad::Process(float* v, int n) { RunSection(v, n, b0, b1, b2, a1, a2, x1, x2, y1, y2); }

}  // namespace qx

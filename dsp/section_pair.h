// Two independent biquad sections run over two channels in one loop. Each recurrence is latency
// bound on its own; interleaving two of them keeps the pipeline busy. Every channel gets exactly
// the arithmetic of RunSection (biquad.h), so the results equal two separate runs to the bit.
#pragma once

#include "dsp/biquad.h"

namespace qx {

// A section's coefficients and where its four state words live.
struct SectionRef {
  float b0, b1, b2, a1, a2;
  float* x1;
  float* x2;
  float* y1;
  float* y2;
};

inline SectionRef SectionOf(SymmetricBiquad& f) {
  return {f.b0, f.b1, f.b0, f.a1, f.a2, &f.x1, &f.x2, &f.y1, &f.y2};
}
inline SectionRef SectionOf(GeneralBiquad& f) {
  return {f.b0, f.b1, f.b2, f.a1, f.a2, &f.x1, &f.x2, &f.y1, &f.y2};
}

// p over l and q over r, n samples each, in place (one after the other when l is r).
void RunSectionPair(float* l, float* r, int n, const SectionRef& p, const SectionRef& q);

}  // namespace qx

#include "dsp/cross_mix.h"

namespace qx {

void CrossMix(const float* k, float* a, float* b, int n) {
  if (n <= 0) return;
  const float g = *k;
  if (a == b) {
    // One buffer: a := a + g*a, then a := a + g*(the original a).
    for (int i = 0; i < n; ++i) {
      const float x = a[i];
      a[i] = (g * x) + ((g * x) + x);
    }
    return;
  }
  // Both sums read the inputs of the same element, so one pass needs no copy of a.
  for (int i = 0; i < n; ++i) {
    const float x = a[i];
    const float y = b[i];
    a[i] = (g * y) + x;
    b[i] = (g * x) + y;
  }
}

}  // namespace qx

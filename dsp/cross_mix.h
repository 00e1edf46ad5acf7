// Cross-feed of the pseudo-stereo stage: each buffer receives the other's input scaled by one
// coefficient.
#pragma once

namespace qx {

// With k = *k read once: a := a + k * b_in, b := b + k * a_in, for i = 0 ... n-1.
// a and b may be the same buffer (each element then gets a + k*a, then + k*a again).
void CrossMix(const float* k, float* a, float* b, int n);

}  // namespace qx

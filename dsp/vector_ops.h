// Element-wise float vector operations. Each does nothing for n <= 0; arithmetic is single
// precision in ascending index order. AddVectors and the accumulating operations accept a
// destination equal to a source; CopyVector ranges must not overlap.
#pragma once

namespace qx {

void ScaleVector(float* v, float g, int n);                  // v = g * v
void FillVector(float* v, float x, int n);                   // v = x (bit pattern kept)
void CopyVector(float* dst, const float* src, int n);        // dst = src
void AccumulateVector(float* dst, const float* src, int n);  // dst = src + dst
void AccumulateScaledVector(float* dst, const float* src, float g, int n);  // dst = g*src + dst
void AddVectors(float* dst, const float* a, const float* b, int n);         // dst = a + b
// v = 0 where v is NaN or infinite; finite values keep their bits. True when any was zeroed.
bool ZeroNonFinite(float* v, int n);

}  // namespace qx

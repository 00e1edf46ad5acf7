// Template body of ApplyScale over the variant's clear and scale routines (one instantiation
// per variant, in an unnamed namespace of its translation unit).
#pragma once

#include "transform/status.h"

namespace qx {
namespace {

using ZeroFloatsFn = TransformStatus (*)(float* p, int count);
using ScaleFloatsFn = void (*)(float s, float* p, int count);

// 1 touches nothing (a NaN is not equal to it), either zero clears to +0, anything else
// multiplies every element once.
template <ZeroFloatsFn Zero, ScaleFloatsFn Scale>
TransformStatus ApplyScaleBody(float s, float* p, int len) {
  if (p == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  if (s == 1.0f) return StatusOk;
  if (s == 0.0f) return Zero(p, len);
  Scale(s, p, len);
  return StatusOk;
}

}  // namespace
}  // namespace qx

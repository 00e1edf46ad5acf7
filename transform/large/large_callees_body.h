// Binds the large-size transform body (large_transforms_body.h) to the named members of one
// 256-bit variant: a table of its callees, one entry per role and direction, and the binder
// that LargeTransform<V, kInverse, C> calls through. Instantiated by large_avx.cpp and
// large_avxfma.cpp; everything here has internal linkage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/status.h"

namespace qx {
namespace {

// Run-time shape of a callee table. Several fields share one pointer type, for example radix4 and
// radix8, so a positional initializer with two of them swapped still compiles. Keep the field
// order and the initializers in step.
struct LargeMembers {
  using Index = std::ptrdiff_t;
  void (*bitReverseInPlace)(float*, std::int64_t, const std::int32_t*);
  void (*bitReverseCopy)(const float*, float*, std::int64_t, const std::int32_t*);
  void (*permuteBlock)(float*, std::int64_t, const std::int32_t*);
  TransformStatus (*copyBytes)(const void*, void*, int);
  TransformStatus (*applyScale)(float, float*, int);
  // Gather and scatter have a single entry each, without a direction index, since the same data
  // movement serves both directions.
  void (*gather)(const float*, float*, int, int, int);
  void (*scatter)(float*, const float*, int, int, int, int);
  // [0] forward, [1] inverse.
  void (*passes[2])(float*, unsigned, const float*, void*, std::int32_t);
  void (*radix4[2])(float*, float*, int, int, const float*);
  void (*radix8[2])(float*, float*, int, int, const float*);
  void (*radix4First[2])(const float*, std::ptrdiff_t, float*, int, int, const float*);
  void (*radix8First[2])(const float*, std::ptrdiff_t, float*, int, int, const float*);
  void (*radix4Last[2])(const float*, float*, std::ptrdiff_t, int, int, int, const float*);
};

// The table is a template argument by reference, so it must be an object with static storage, and
// each table yields its own set of functions.
template <const LargeMembers& F, bool kInverse>
struct LargeCallees {
  using Index = std::ptrdiff_t;
  // Index into the two-element arrays: kInverse = true gives 1 and so passes[1], the inverse
  // entry.
  static constexpr int kDir = kInverse ? 1 : 0;
  static void BitReverseInPlace(float* data, Index n, const std::int32_t* table) {
    F.bitReverseInPlace(data, n, table);
  }
  static void BitReverseCopy(const float* src, float* dst, Index n, const std::int32_t* table) {
    F.bitReverseCopy(src, dst, n, table);
  }
  // The int count widens to std::int64_t in the call, so no value is lost.
  static void PermuteBlock(float* block, int count, const std::int32_t* list) {
    F.permuteBlock(block, count, list);
  }
  // The returned status is dropped here and in ApplyScale, so the transform body does not see it.
  static void CopyBytes(const void* src, void* dst, int bytes) { F.copyBytes(src, dst, bytes); }
  static void ApplyScale(float s, float* p, int len) { F.applyScale(s, p, len); }
  // The length is narrowed to unsigned, so n must be non-negative and fit in 32 bits. The last
  // argument is fixed at 0.
  static void Passes(float* data, Index n, const float* stage, void* work) {
    F.passes[kDir](data, static_cast<unsigned>(n), stage, work, 0);
  }
  static void Gather(const float* src, float* dst, int stride, int rows, int cols) {
    F.gather(src, dst, stride, rows, cols);
  }
  static void Scatter(float* dst, const float* src, int stride, int rows, int cols, int mode) {
    F.scatter(dst, src, stride, rows, cols, mode);
  }
  // The block is passed as both input and output, which makes the pass in place.
  static void Radix4(float* block, int span, int groups, const float* tw) {
    F.radix4[kDir](block, block, span, groups, tw);
  }
  static void Radix8(float* block, int span, int groups, const float* tw) {
    F.radix8[kDir](block, block, span, groups, tw);
  }
  // The int stride is sign-extended to std::ptrdiff_t, so a negative value keeps its meaning.
  static void Radix4First(const float* src, int stride, float* block, int cols, int groups,
                          const float* tw) {
    F.radix4First[kDir](src, stride, block, cols, groups, tw);
  }
  static void Radix8First(const float* src, int stride, float* block, int cols, int groups,
                          const float* tw) {
    F.radix8First[kDir](src, stride, block, cols, groups, tw);
  }
  // Source and destination are separate here, and stride applies to dst.
  static void Radix4Last(const float* block, float* dst, int stride, int rows, int cols, int mode,
                         const float* tw) {
    F.radix4Last[kDir](block, dst, stride, rows, cols, mode, tw);
  }
};

}  // namespace
}  // namespace qx

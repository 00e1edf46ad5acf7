// Processor variants of the transform library.
//
// Every variant-dependent routine is written once, as a template over one of the tag types
// below, and instantiated in a translation unit built for that variant's instruction set
// (file suffixes _ssse3, _inorder, _sse41, _avx, _avxfma; see cmake/QxBuild.cmake). Each
// subsystem keeps its own per-variant numbers (thresholds, order bands, stage plans, table
// layouts) in a traits template specialised on these tags, so one place holds each number.
//
// Template bodies and the SIMD helpers they use live in unnamed namespaces of the variant's
// translation unit; only the named routines (FooV2, FooV5, ...) get external linkage. That
// keeps the linker from merging, say, an AVX copy of a helper into the SSE2 callers.
#pragma once

namespace qx {

// Dispatch slot numbers.
enum ProcessorVariant : int {
  kSlotSse2 = 0,  // slots 0 and 1 hold the same bodies
  kSlotSse2Twin = 1,
  kSlotSsse3 = 2,
  kSlotSse2InOrder = 3,
  kSlotSse41 = 4,
  kSlotAvx = 5,
  kSlotAvxFma = 6,
};
inline constexpr int kSlotCount = 7;

struct VariantSse2 {
  static constexpr int kSlot = kSlotSse2;
};
struct VariantSsse3 {
  static constexpr int kSlot = kSlotSsse3;
};
struct VariantSse2InOrder {
  static constexpr int kSlot = kSlotSse2InOrder;
};
struct VariantSse41 {
  static constexpr int kSlot = kSlotSse41;
};
struct VariantAvx {
  static constexpr int kSlot = kSlotAvx;
};
struct VariantAvxFma {
  static constexpr int kSlot = kSlotAvxFma;
};

}  // namespace qx

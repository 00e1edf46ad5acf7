// Template bodies of the RealSpec size query and initialisation, instantiated once per variant in
// that variant's translation unit (inside an unnamed namespace there).
//
// Sizes, with round64(x) = x rounded up to a multiple of 64, n = 2^order, h = n/2, S the bytes
// of one split table (round64(2n), or round64(8 * 2^(order-12) + 8192) from the variant's
// two-level order):
//
//   orders 0 to 4        spec 200                                            work 0
//   no core tables       spec 2S + 256                                       work 0
//   direct band          spec round64(h + 4) + round64(8h + 8) + 2S + 256    work round64(8h)
//   large band           spec L + 2S + 256 (L, W from the variant's LargeSpecSizes)   work W
//
// plus 64 work bytes for aligning a caller's buffer whenever work > 0; init bytes (a SineTable
// of the RealSpec's order) round64(n + 4) + 64 above order 10, else 0.
#pragma once

#include <cmath>
#include <cstdint>

#include "transform/front_end/driver_traits.h"
#include "transform/front_end/real_spec.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/table_traits.h"

namespace qx {
namespace {

constexpr std::int64_t SpecRound64(std::int64_t x) { return (x + 63) & ~std::int64_t{63}; }

template <typename P>
P* SpecAlignUp64(P* p) {
  const auto bits = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<P*>((bits + 63) & ~std::uintptr_t{63});
}

bool ValidScaleFlag(int flag) { return flag == 1 || flag == 2 || flag == 4 || flag == 8; }

template <typename V>
constexpr bool InNoCoreTableBand(int order) {
  return order > DriverTraits<V>::kLastRealKernelOrder &&
         order <= DriverTraits<V>::kLastComplexKernelOrder;
}

template <typename V>
constexpr bool InLargeBand(int order) {
  return order >= DriverTraits<V>::kFirstLargeOrder;
}

// The table bands of the RealSpec are the drivers' bands; the direct band ends where the stage
// twiddle tables end.
template <typename V>
constexpr bool SpecBandsAgree() {
  return DriverTraits<V>::kFirstLargeOrder == TableTraits<V>::kDirectLimit + 2;
}

using LargeSpecSizesFn = void (*)(int k, int* specBytes, int* initBytes, int* workBytes);

template <typename V, LargeSpecSizesFn LargeSizes>
TransformStatus QueryRealSpecSizeBody(int order, int flag, int* specBytes, int* initBytes,
                                      int* workBytes) {
  static_assert(SpecBandsAgree<V>());
  if (static_cast<unsigned>(order) > 30u) return StatusBadOrder;
  if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr) {
    return StatusNullPointer;
  }
  if (!ValidScaleFlag(flag)) return StatusBadScaleFlag;
  if (order == 30) return StatusBadOrder;

  if (order <= DriverTraits<V>::kLastRealKernelOrder) {
    *specBytes = 200;
    *initBytes = 0;
    *workBytes = 0;
    return StatusOk;
  }
  const std::int64_t n = std::int64_t{1} << order;
  const std::int64_t h = n / 2;
  const std::int64_t split = order < TableTraits<V>::kSplitTwoLevelOrder
                                 ? SpecRound64(2 * n)
                                 : SpecRound64(8 * (std::int64_t{1} << (order - 12)) + 8192);
  std::int64_t spec = 0;
  std::int64_t work = 0;
  if (InNoCoreTableBand<V>(order)) {
    spec = 2 * split + 256;
  } else if (!InLargeBand<V>(order)) {
    spec = SpecRound64(h + 4) + SpecRound64(8 * h + 8) + 2 * split + 256;
    work = SpecRound64(8 * h);
  } else {
    int large = 0;
    int init = 0;
    int largeWork = 0;
    LargeSizes(order - 1, &large, &init, &largeWork);
    spec = large + 2 * split + 256;
    work = largeWork;
  }
  *specBytes = static_cast<int>(spec);
  *initBytes = order <= 10 ? 0 : static_cast<int>(SpecRound64(n + 4) + 64);
  *workBytes = work > 0 ? static_cast<int>(work + 64) : 0;
  return StatusOk;
}

// The routines InitRealSpecBody and the create/release bodies call, bound per variant:
//   static TransformStatus ZeroBytes(void*, int);
//   static float* BuildSineTable(int order, float* out);
//   static std::int32_t* BuildBitReverseTable(int c, std::int32_t* out);
//   static float* BuildStageTwiddles(int c, const float* sine, int tableOrder, float* out);
//   static float* BuildForwardSplitTwiddles(int order, const float*, int, float* out);
//   static float* BuildInverseSplitTwiddles(int order, const float*, int, float* out);
//   static float* BuildLargeTables(RealSpec*, int k, const float*, int, std::int32_t*,
//                                  const float* sineEnd);
//   static const float* kSineTable1024;  (the built-in SineTable of order 10)
//   static void* AllocBytes(int);  static void FreeAligned(void*);
//   static TransformStatus QueryRealSpecSize(int, int, int, int*, int*, int*);
template <typename V, typename C>
TransformStatus InitRealSpecBody(RealSpec** out, int order, int flag, int hint, void* mem,
                                 void* init) {
  if (out == nullptr) return StatusNullPointer;
  if (order < 0 || order > kMaxRealOrder) return StatusBadOrder;
  if (mem == nullptr) return StatusNullPointer;

  auto* spec = SpecAlignUp64(static_cast<RealSpec*>(mem));
  C::ZeroBytes(spec, kRealSpecHeaderBytes);
  spec->order = order;
  spec->hint = hint;
  spec->owned = 0;
  const std::int64_t n = std::int64_t{1} << order;
  switch (flag) {
    case ScaleNone:
      break;
    case ScaleBothBySqrtN:
      spec->scaleForward = 1;
      spec->scaleInverse = 1;
      spec->scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)));
      break;
    case ScaleForwardByN:
    case ScaleInverseByN:
      spec->scale = 1.0f / static_cast<float>(n);
      (flag == ScaleForwardByN ? spec->scaleForward : spec->scaleInverse) = 1;
      break;
    default:
      return StatusBadScaleFlag;  // the header keeps tag 0
  }
  // Transforms above the orders this build runs are refused here, before the tag is set.
  if (order > DriverTraits<V>::kLastBuiltOrder) return StatusBadOrder;

  if (order <= DriverTraits<V>::kLastRealKernelOrder) {
    spec->tag = kRealSpecTag;
    *out = spec;
    return StatusOk;
  }

  const float* sine = C::kSineTable1024;
  const float* sineEnd = nullptr;
  int tableOrder = 10;
  if (order > 10) {
    // A missing initialisation buffer leaves no valid spec behind: the tag stays 0.
    if (init == nullptr) return StatusNullPointer;
    auto* table = SpecAlignUp64(static_cast<float*>(init));
    sineEnd = C::BuildSineTable(order, table);
    sine = table;
    tableOrder = order;
  }

  const int c = order - 1;
  auto* header = reinterpret_cast<unsigned char*>(spec);
  float* next = nullptr;
  if (InNoCoreTableBand<V>(order)) {
    next = reinterpret_cast<float*>(header + 192);
  } else if (!InLargeBand<V>(order)) {
    auto* bitReverse = reinterpret_cast<std::int32_t*>(header + kRealSpecHeaderBytes);
    spec->bitReverseTable = bitReverse;
    auto* stage = reinterpret_cast<float*>(C::BuildBitReverseTable(c, bitReverse));
    spec->stageTwiddles = stage;
    next = C::BuildStageTwiddles(c, sine, tableOrder, stage);
    spec->workBytes = static_cast<int>(SpecRound64(8 * (std::int64_t{1} << c)));
  } else {
    // Sets stageTwiddles, columnTwiddles and workBytes as well. (Reached once the large-size
    // transforms are built: until then kLastBuiltOrder refuses these orders above.)
    auto* bitReverse = reinterpret_cast<std::int32_t*>(header + kRealSpecHeaderBytes);
    spec->bitReverseTable = bitReverse;
    next = C::BuildLargeTables(spec, c, sine, tableOrder, bitReverse, sineEnd);
  }
  spec->forwardSplitTwiddles = next;
  float* inverse = C::BuildForwardSplitTwiddles(order, sine, tableOrder, next);
  spec->inverseSplitTwiddles = inverse;
  C::BuildInverseSplitTwiddles(order, sine, tableOrder, inverse);
  spec->tag = kRealSpecTag;
  *out = spec;
  return StatusOk;
}

template <typename V, typename C>
TransformStatus CreateRealSpecBody(RealSpec** out, int order, int flag, int hint) {
  if (out == nullptr) return StatusNullPointer;
  int specBytes = 0;
  int initBytes = 0;
  int workBytes = 0;
  const TransformStatus query =
      C::QueryRealSpecSize(order, flag, hint, &specBytes, &initBytes, &workBytes);
  if (query != StatusOk) return query;
  if (order > DriverTraits<V>::kLastBuiltOrder) return StatusBadOrder;
  void* block = C::AllocBytes(specBytes);
  if (block == nullptr) return StatusNoMemory;
  void* init = nullptr;
  if (initBytes > 0) {
    init = C::AllocBytes(initBytes);
    if (init == nullptr) {
      C::FreeAligned(block);
      return StatusNoMemory;
    }
  }
  RealSpec* spec = nullptr;
  const TransformStatus status = InitRealSpecBody<V, C>(&spec, order, flag, hint, block, init);
  C::FreeAligned(init);
  if (status != StatusOk) {
    C::FreeAligned(block);
    return status;
  }
  spec->owned = 1;
  *out = spec;
  return StatusOk;
}

template <typename C>
TransformStatus ReleaseRealSpecBody(RealSpec* spec) {
  if (spec == nullptr) return StatusNullPointer;
  if (spec->tag != kRealSpecTag) return StatusBadSpec;
  spec->tag = 0;
  if (spec->owned == 1) C::FreeAligned(spec);
  return StatusOk;
}

// The C of the bodies above, bound per variant from one table of that variant's routines:
//   constexpr SpecBuilders kSpecBuildersV2 = {ZeroBytesV2, ...};
//   using SpecCalleesV2 = SpecCallees<kSpecBuildersV2>;
struct SpecBuilders {
  TransformStatus (*zeroBytes)(void*, int);
  float* (*buildSineTable)(int order, float* out);
  std::int32_t* (*buildBitReverseTable)(int c, std::int32_t* out);
  float* (*buildStageTwiddles)(int c, const float* sine, int tableOrder, float* out);
  float* (*buildForwardSplitTwiddles)(int order, const float* sine, int tableOrder, float* out);
  float* (*buildInverseSplitTwiddles)(int order, const float* sine, int tableOrder, float* out);
  float* (*buildLargeTables)(RealSpec* spec, int k, const float* sine, int tableOrder,
                             std::int32_t* area, const float* sineEnd);
  TransformStatus (*querySize)(int order, int flag, int hint, int* specBytes, int* initBytes,
                               int* workBytes);
  void* (*allocBytes)(int bytes);
  void (*freeAligned)(void* p);
};

template <const SpecBuilders& B>
struct SpecCallees {
  static TransformStatus ZeroBytes(void* p, int bytes) { return B.zeroBytes(p, bytes); }
  static float* BuildSineTable(int order, float* out) { return B.buildSineTable(order, out); }
  static std::int32_t* BuildBitReverseTable(int c, std::int32_t* out) {
    return B.buildBitReverseTable(c, out);
  }
  static float* BuildStageTwiddles(int c, const float* sine, int tableOrder, float* out) {
    return B.buildStageTwiddles(c, sine, tableOrder, out);
  }
  static float* BuildForwardSplitTwiddles(int order, const float* sine, int tableOrder,
                                          float* out) {
    return B.buildForwardSplitTwiddles(order, sine, tableOrder, out);
  }
  static float* BuildInverseSplitTwiddles(int order, const float* sine, int tableOrder,
                                          float* out) {
    return B.buildInverseSplitTwiddles(order, sine, tableOrder, out);
  }
  static float* BuildLargeTables(RealSpec* spec, int k, const float* sine, int tableOrder,
                                 std::int32_t* area, const float* sineEnd) {
    return B.buildLargeTables(spec, k, sine, tableOrder, area, sineEnd);
  }
  static constexpr const float* kSineTable1024 = qx::kSineTable1024;
  static void* AllocBytes(int bytes) { return B.allocBytes(bytes); }
  static void FreeAligned(void* p) { B.freeAligned(p); }
  static TransformStatus QueryRealSpecSize(int order, int flag, int hint, int* specBytes,
                                           int* initBytes, int* workBytes) {
    return B.querySize(order, flag, hint, specBytes, initBytes, workBytes);
  }
};

}  // namespace
}  // namespace qx

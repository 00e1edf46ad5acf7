// VariantSse2 members of the RealSpec routines.
#include "transform/front_end/real_spec.h"

#include "transform/front_end/real_spec_body.h"
#include "transform/memory/aligned_memory.h"
#include "transform/memory/memory_utils.h"
#include "transform/tables/bit_reverse_table.h"
#include "transform/tables/large_tables.h"
#include "transform/tables/sine_table.h"
#include "transform/tables/split_twiddles.h"
#include "transform/tables/stage_twiddles.h"

namespace qx {
namespace {

struct SpecCalleesSse2 {
  static TransformStatus ZeroBytes(void* p, int bytes) { return qx::ZeroBytes(p, bytes); }
  static float* BuildSineTable(int order, float* out) { return qx::BuildSineTable(order, out); }
  static std::int32_t* BuildBitReverseTable(int c, std::int32_t* out) {
    return qx::BuildBitReverseTable(c, out);
  }
  static float* BuildStageTwiddles(int c, const float* sine, int tableOrder, float* out) {
    return qx::BuildStageTwiddles(c, sine, tableOrder, out);
  }
  static float* BuildForwardSplitTwiddles(int order, const float* sine, int tableOrder,
                                          float* out) {
    return qx::BuildForwardSplitTwiddles(order, sine, tableOrder, out);
  }
  static float* BuildInverseSplitTwiddles(int order, const float* sine, int tableOrder,
                                          float* out) {
    return qx::BuildInverseSplitTwiddles(order, sine, tableOrder, out);
  }
  static float* BuildLargeTables(RealSpec* spec, int k, const float* sine, int tableOrder,
                                 std::int32_t* area, const float* sineEnd) {
    return qx::BuildLargeTables(spec, k, sine, tableOrder, area, sineEnd);
  }
  static constexpr const float* kSineTable1024 = qx::kSineTable1024;
  static void* AllocBytes(int bytes) { return qx::AllocBytes(bytes); }
  static void FreeAligned(void* p) { FreeAlignedImpl(p); }
  static TransformStatus QueryRealSpecSize(int order, int flag, int hint, int* specBytes,
                                           int* initBytes, int* workBytes) {
    return qx::QueryRealSpecSize(order, flag, hint, specBytes, initBytes, workBytes);
  }
};

}  // namespace

TransformStatus InitRealSpec(RealSpec** out, int order, int flag, int hint, void* mem, void* init) {
  return InitRealSpecBody<VariantSse2, SpecCalleesSse2>(out, order, flag, hint, mem, init);
}

TransformStatus CreateRealSpecImpl(RealSpec** out, int order, int flag, int hint) {
  return CreateRealSpecBody<VariantSse2, SpecCalleesSse2>(out, order, flag, hint);
}

TransformStatus ReleaseRealSpecImpl(RealSpec* spec) {
  return ReleaseRealSpecBody<SpecCalleesSse2>(spec);
}

}  // namespace qx

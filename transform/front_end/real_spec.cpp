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

// Supplies the VariantSse2 table builders, size query and allocator to the shared spec templates,
// which then build, create and release specs. The entries are matched by position to the fields of
// SpecBuilders, so their order must follow that struct.
constexpr SpecBuilders kSpecBuildersSse2 = {qx::ZeroBytes,
                                            qx::BuildSineTable,
                                            qx::BuildBitReverseTable,
                                            qx::BuildStageTwiddles,
                                            qx::BuildForwardSplitTwiddles,
                                            qx::BuildInverseSplitTwiddles,
                                            qx::BuildLargeTables,
                                            qx::QueryRealSpecSize,
                                            qx::AllocBytes,
                                            FreeAlignedImpl};
using SpecCalleesSse2 = SpecCallees<kSpecBuildersSse2>;

}  // namespace

TransformStatus InitRealSpec(RealSpec** out, int order, int flag, int hint, void* mem, void* init) {
  // The caller keeps ownership of mem, and init is no longer needed once this returns.
  return InitRealSpecBody<VariantSse2, SpecCalleesSse2>(out, order, flag, hint, mem, init);
}

TransformStatus CreateRealSpecImpl(RealSpec** out, int order, int flag, int hint) {
  // The block is sized by the query bound above, which must cover what the builders write. Order 5
  // gets 2 * 64 + 256 = 384 bytes: tables end at 192 + 128 = 320, leaving 64 for alignment.
  return CreateRealSpecBody<VariantSse2, SpecCalleesSse2>(out, order, flag, hint);
}

TransformStatus ReleaseRealSpecImpl(RealSpec* spec) {
  // Clearing the tag makes later driver calls on a caller-owned spec return StatusBadSpec.
  return ReleaseRealSpecBody<SpecCalleesSse2>(spec);
}

}  // namespace qx

// VariantSse2InOrder member of the RealSpec size query (its spec builder comes with the variant's
// tables).
#include "transform/large_tables.h"
#include "transform/real_spec.h"
#include "transform/real_spec_body.h"

namespace qx {

TransformStatus QueryRealSpecSizeV3(int order, int flag, int /*hint*/, int* specBytes,
                                    int* initBytes, int* workBytes) {
  return QueryRealSpecSizeBody<VariantSse2InOrder, LargeSpecSizesV3>(order, flag, specBytes,
                                                                     initBytes, workBytes);
}

}  // namespace qx

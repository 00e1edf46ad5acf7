// VariantSsse3 member of the RealSpec size query (its spec builder comes with the variant's
// tables).
#include "transform/large_tables.h"
#include "transform/real_spec.h"
#include "transform/real_spec_body.h"

namespace qx {

TransformStatus QueryRealSpecSizeV2(int order, int flag, int /*hint*/, int* specBytes,
                                    int* initBytes, int* workBytes) {
  return QueryRealSpecSizeBody<VariantSsse3, LargeSpecSizesV2>(order, flag, specBytes, initBytes,
                                                               workBytes);
}

}  // namespace qx

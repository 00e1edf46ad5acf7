// VariantAvx member of the RealSpec size query (its spec builder comes with the variant's
// tables).
#include "transform/front_end/real_spec.h"
#include "transform/front_end/real_spec_body.h"
#include "transform/tables/large_tables.h"

namespace qx {

TransformStatus QueryRealSpecSizeV5(int order, int flag, int /*hint*/, int* specBytes,
                                    int* initBytes, int* workBytes) {
  return QueryRealSpecSizeBody<VariantAvx, LargeSpecSizesV5>(order, flag, specBytes, initBytes,
                                                             workBytes);
}

}  // namespace qx

// VariantAvxFma member of the RealSpec size query (its spec builder comes with the variant's
// tables).
#include "transform/front_end/real_spec.h"
#include "transform/front_end/real_spec_body.h"
#include "transform/tables/large_tables.h"

namespace qx {

TransformStatus QueryRealSpecSizeV6(int order, int flag, int /*hint*/, int* specBytes,
                                    int* initBytes, int* workBytes) {
  return QueryRealSpecSizeBody<VariantAvxFma, LargeSpecSizesV6>(order, flag, specBytes, initBytes,
                                                                workBytes);
}

}  // namespace qx

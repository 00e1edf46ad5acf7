// VariantSse2 member of the RealSpec size query.
#include "transform/front_end/real_spec.h"
#include "transform/front_end/real_spec_body.h"
#include "transform/tables/large_tables.h"

namespace qx {

TransformStatus QueryRealSpecSize(int order, int flag, int /*hint*/, int* specBytes, int* initBytes,
                                  int* workBytes) {
  return QueryRealSpecSizeBody<VariantSse2, LargeSpecSizes>(order, flag, specBytes, initBytes,
                                                            workBytes);
}

}  // namespace qx

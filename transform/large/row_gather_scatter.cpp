// Row gather and scatter of VariantSse2.
#include "transform/large/row_gather_scatter.h"

#include "transform/large/row_gather_scatter_body.h"

namespace qx {
namespace {
using Sse2Moves = RowMoves<LargeTraits<VariantSse2>>;
}  // namespace

void GatherRows(const float* src, float* dst, int stride, int rows, int cols) {
  Sse2Moves::Gather(src, dst, stride, rows, cols);
}

void ScatterRows(float* dst, const float* src, int stride, int rows, int cols, int mode) {
  Sse2Moves::Scatter(dst, src, stride, rows, cols, mode);
}

}  // namespace qx

// Row gather and scatter of VariantSse2.
#include "transform/large/row_gather_scatter.h"

#include "transform/large/row_gather_scatter_body.h"

namespace qx {
namespace {
using Sse2Moves = RowMoves<LargeTraits<VariantSse2>>;
}  // namespace

void GatherRows(const float* src, float* dst, int stride, int rows, int cols) {
  // Alignment is tested once, on src alone, so stride must be even: an odd one would put row 1 8
  // bytes off for the aligned loads.
  Sse2Moves::Gather(src, dst, stride, rows, cols);
}

void ScatterRows(float* dst, const float* src, int stride, int rows, int cols, int mode) {
  Sse2Moves::Scatter(dst, src, stride, rows, cols, mode);
}

void GatherRowsSplit(const float* re, const float* im, float* dst, int stride, int rows,
                     int cols) {
  // Rows advance by stride floats in each array, so the aligned path needs a stride that is a
  // multiple of 4.
  Sse2Moves::GatherSplit(re, im, dst, stride, rows, cols);
}

void ScatterRowsSplit(float* re, float* im, const float* src, int stride, int rows, int cols) {
  Sse2Moves::ScatterSplit(re, im, src, stride, rows, cols);
}

}  // namespace qx

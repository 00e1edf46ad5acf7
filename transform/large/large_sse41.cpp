// Large-size path of VariantSse41: the bit-reversal members, row gather and scatter, column
// passes and large-size transforms that its real drivers reach.
// The members no driver calls follow: the rest of the bit-reversal family.
#include "transform/front_end/scaling.h"
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/bit_reverse_permutation_body.h"
#include "transform/large/column_passes.h"
#include "transform/large/column_passes_body.h"
#include "transform/large/large_transforms.h"
#include "transform/large/large_transforms_body.h"
#include "transform/large/row_gather_scatter.h"
#include "transform/large/row_gather_scatter_body.h"
#include "transform/memory/memory_utils.h"
#include "transform/passes/passes.h"
#include "transform/variant.h"

namespace qx {
namespace {

using V = VariantSse41;
using Reversal = BitReversal<V, 8>;
using Moves = RowMoves<LargeTraits<V>>;
// Direction is a template argument, so the forward and inverse butterflies are separate
// instantiations and the choice is fixed at compile time. Both take their numbers and vector
// operations from the same LargeTraits<V>.
template <bool kInverse>
using Column = ColumnPass<LargeTraits<V>, kInverse>;

// Compile-time table through which the shared LargeTransform body reaches the V4 routines. It
// holds both directions, and LargeCallees receives it with a direction flag. Forward and inverse
// entries have matching signatures, so two swapped lines would still compile and give wrong
// transforms. Every name listed must stay a single function, because auto cannot deduce a pointer
// from an overload set.
struct LargeNamesV4 {
  using Count = std::ptrdiff_t;
  // Count above is std::ptrdiff_t to agree with the n and count parameters of these three
  // bit-reversal routines.
  static constexpr auto BitReverseInPlace = &BitReverseInPlaceV4;
  static constexpr auto BitReverseCopy = &BitReverseCopyV4;
  static constexpr auto PermuteBlock = &PermuteBlockBySwapListV4;
  static constexpr auto CopyBytes = &CopyBytesV4;
  static constexpr auto ApplyScale = &ApplyScaleV4;
  static constexpr auto Gather = &GatherRowsV4;
  static constexpr auto Scatter = &ScatterRowsV4;
  static constexpr auto ForwardPasses = &ComplexForwardPassesV4;
  static constexpr auto InversePasses = &ComplexInversePassesV4;
  // The plain radix members work in place on a block that is already filled, so they need neither
  // a source nor a stride.
  static constexpr auto ForwardRadix4 = &ColumnPassRadix4ForwardV4;
  static constexpr auto InverseRadix4 = &ColumnPassRadix4InverseV4;
  static constexpr auto ForwardRadix8 = &ColumnPassRadix8ForwardV4;
  static constexpr auto InverseRadix8 = &ColumnPassRadix8InverseV4;
  // The First members take a const source with its stride and a separate block, so they fill the
  // block while computing the first butterflies.
  static constexpr auto ForwardRadix4First = &ColumnPassFirstRadix4ForwardV4;
  static constexpr auto InverseRadix4First = &ColumnPassFirstRadix4InverseV4;
  static constexpr auto ForwardRadix8First = &ColumnPassFirstRadix8ForwardV4;
  static constexpr auto InverseRadix8First = &ColumnPassFirstRadix8InverseV4;
  // The closing pass exists in radix 4 only and accounts for two of the split bits. This variant
  // splits off 4 or 8 bits, which leaves 2 or 6 for the passes before it; both can be made from
  // radix-4 and radix-8 steps, for example 6 = 3 + 3.
  static constexpr auto ForwardRadix4Last = &ColumnPassLastRadix4ForwardV4;
  static constexpr auto InverseRadix4Last = &ColumnPassLastRadix4InverseV4;
  // These name the out-of-line routines defined below rather than LargeTransform's own Level, so a
  // row too long for the passes re-enters through a real call, one depth further down.
  static constexpr auto ForwardLevel = &ComplexForwardLargeLevelV4;
  static constexpr auto InverseLevel = &ComplexInverseLargeLevelV4;
};

using Forward = LargeTransform<V, false, LargeCallees<LargeNamesV4, false>>;
using Inverse = LargeTransform<V, true, LargeCallees<LargeNamesV4, true>>;

}  // namespace

// ---- Bit reversal ----

void BitReverseInPlaceV4(float* data, std::ptrdiff_t n, const std::int32_t* table) {
  // Reversal moves 8-byte elements, one interleaved pair of floats, so a real part never parts
  // from its imaginary part.
  Reversal::InPlace(Bytes(data), n, table);
}
// This variant sets kCopyThenPermuteFrom to kBlockedFrom, so below that order an out-of-place
// transform permutes while copying instead of copying first and then walking the result in place.
void BitReverseCopyV4(const float* src, float* dst, std::ptrdiff_t n, const std::int32_t* table) {
  Reversal::Copy(Bytes(src), Bytes(dst), n, table);
}
void PermuteBlockBySwapListV4(float* block, std::ptrdiff_t count, const std::int32_t* list) {
  Reversal::ListInPlace(Bytes(block), count, list);
}

// ---- Row gather and scatter ----

void GatherRowsV4(const float* src, float* dst, int stride, int rows, int cols) {
  Moves::Gather(src, dst, stride, rows, cols);
}
// The destination comes first here, while GatherRowsV4 takes the source first. With two non-const
// pointers a swapped call would compile, so check the order at each call.
void ScatterRowsV4(float* dst, const float* src, int stride, int rows, int cols, int mode) {
  Moves::Scatter(dst, src, stride, rows, cols, mode);
}

// ---- Column passes ----

void ColumnPassRadix4ForwardV4(float* in, float*, int span, int groups, const float* twiddles) {
  // The second pointer is unnamed and ignored, as the pass overwrites its input. It has to stay in
  // the parameter list so that the definition matches the declaration whose address the table
  // above takes.
  Column<false>::PassRadix4(in, span, groups, twiddles);
}
void ColumnPassRadix8ForwardV4(float* in, float*, int span, int groups, const float* twiddles) {
  Column<false>::PassRadix8(in, span, groups, twiddles);
}
void ColumnPassFirstRadix4ForwardV4(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<false>::FirstRadix4(src, stride, block, cols, groups, twiddles);
}
void ColumnPassFirstRadix8ForwardV4(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<false>::FirstRadix8(src, stride, block, cols, groups, twiddles);
}
// Reads the finished block and writes strided rows of dst, so no separate scatter follows it. The
// mode argument is handed on unchanged, as in ScatterRowsV4.
void ColumnPassLastRadix4ForwardV4(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles) {
  Column<false>::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
}

// The inverse wrappers differ from the forward ones only in the template flag; the argument order
// is the same, so a change to one signature must be made in both.
void ColumnPassRadix4InverseV4(float* in, float*, int span, int groups, const float* twiddles) {
  Column<true>::PassRadix4(in, span, groups, twiddles);
}
void ColumnPassRadix8InverseV4(float* in, float*, int span, int groups, const float* twiddles) {
  Column<true>::PassRadix8(in, span, groups, twiddles);
}
void ColumnPassFirstRadix4InverseV4(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<true>::FirstRadix4(src, stride, block, cols, groups, twiddles);
}
void ColumnPassFirstRadix8InverseV4(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<true>::FirstRadix8(src, stride, block, cols, groups, twiddles);
}
void ColumnPassLastRadix4InverseV4(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles) {
  Column<true>::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
}

// ---- Large-size transforms ----

void ComplexForwardLargeV4(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  // Out of place, the order decides how the source reaches dst. From kBlockedFrom up to order 22
  // each tile is gathered from the source; from 23 on the source is copied in chunks of 0x4000000
  // bytes and permuted in place. Order 23 is 2^23 * 8 bytes, exactly one chunk, and order 24 is
  // two.
  Forward::Top(spec, src, dst, k, work);
}
void ComplexInverseLargeV4(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  Inverse::Top(spec, src, dst, k, work);
}
// Expects data already in bit-reversed order. The depth must match the nesting of the call,
// because it selects the column twiddles and the layout the result is left in.
void ComplexForwardLargeLevelV4(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Forward::Level(spec, data, k, depth, work);
}
void ComplexInverseLargeLevelV4(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Inverse::Level(spec, data, k, depth, work);
}

// ---- Members no driver calls ----

namespace {

// kBytes is the size of the element moved as a unit: 4 for a float, 8 for a double or a float
// pair, 16 for a pair of doubles.
template <std::size_t kBytes>
using ReversalV4 = BitReversal<VariantSse41, kBytes>;
}  // namespace

void PermuteBySwapList32V4(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<4>::ListInPlace(Bytes(data), count, list);
}
// Runs the same instantiation as PermuteBySwapList32V4; the two differ in name only.
void PermuteBlockBySwapList32V4(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<4>::ListInPlace(Bytes(data), count, list);
}
// With 8-byte elements this is the very walk PermuteBlockBySwapListV4 uses for complex floats,
// since only bytes are moved and no arithmetic is done on them.
void PermuteBySwapList64V4(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<8>::ListInPlace(Bytes(data), count, list);
}
void PermuteBlockBySwapList64V4(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<8>::ListInPlace(Bytes(data), count, list);
}
// Sixteen bytes keep both doubles of a complex value together.
void PermuteBlockBySwapList128V4(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<16>::ListInPlace(Bytes(data), count, list);
}
// The list form that leaves src untouched and writes the permuted elements to dst.
void PermuteCopyBySwapList32V4(const float* src, float* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV4<4>::ListCopy(Bytes(src), Bytes(dst), count, list);
}
void PermuteCopyBySwapList64V4(const double* src, double* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV4<8>::ListCopy(Bytes(src), Bytes(dst), count, list);
}
void BitReverseInPlace32V4(float* data, std::int64_t n, const std::int32_t* table) {
  ReversalV4<4>::InPlace(Bytes(data), n, table);
}
void BitReverseCopy32V4(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV4<4>::Copy(Bytes(src), Bytes(dst), n, table);
}
// Shares its code with BitReverseInPlaceV4, as a double and a complex float have the same size.
void BitReverseInPlace64V4(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV4<8>::InPlace(Bytes(data), n, table);
}
void BitReverseCopy64V4(const double* src, double* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV4<8>::Copy(Bytes(src), Bytes(dst), n, table);
}
void BitReverseInPlace128V4(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV4<16>::InPlace(Bytes(data), n, table);
}
// The 16-byte copy; like its neighbours it takes a size and a table, not a bare swap list.
void BitReverseCopy128V4(const double* src, double* dst, std::int64_t n,
                         const std::int32_t* table) {
  ReversalV4<16>::Copy(Bytes(src), Bytes(dst), n, table);
}

}  // namespace qx

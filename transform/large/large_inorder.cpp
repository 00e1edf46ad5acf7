// Large-size path of VariantSse2InOrder: the bit-reversal members, row gather and scatter, column
// passes and large-size transforms that its real drivers reach.
// The members no driver calls follow: the rest of the bit-reversal family and the radix-2
// combining stages.
#include "transform/front_end/scaling.h"
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/bit_reverse_permutation_body.h"
#include "transform/large/column_passes.h"
#include "transform/large/column_passes_body.h"
#include "transform/large/large_transforms.h"
#include "transform/large/large_transforms_body.h"
#include "transform/large/radix2_combine.h"
#include "transform/large/radix2_combine_body.h"
#include "transform/large/row_gather_scatter.h"
#include "transform/large/row_gather_scatter_body.h"
#include "transform/memory/memory_utils.h"
#include "transform/passes/passes.h"
#include "transform/variant.h"

namespace qx {
namespace {

using V = VariantSse2InOrder;
using Reversal = BitReversal<V, 8>;
using Moves = RowMoves<LargeTraits<V>>;
// One alias template covers both directions, so Column<false> is the forward pass and Column<true>
// the inverse one, over the same LargeTraits<V>.
template <bool kInverse>
using Column = ColumnPass<LargeTraits<V>, kInverse>;

// The table takes addresses of functions whose definitions come later, so it relies on their
// declarations in the headers. Count is std::ptrdiff_t to match the V3 bit-reversal signatures,
// where the 256-bit variants use std::int64_t. On a 32-bit target the two differ in width, so the
// types should not be mixed.
struct LargeNamesV3 {
  using Count = std::ptrdiff_t;
  static constexpr auto BitReverseInPlace = &BitReverseInPlaceV3;
  static constexpr auto BitReverseCopy = &BitReverseCopyV3;
  static constexpr auto PermuteBlock = &PermuteBlockBySwapListV3;
  static constexpr auto CopyBytes = &CopyBytesV3;
  static constexpr auto ApplyScale = &ApplyScaleV3;
  // This variant has its own gather and scatter, built on RowMoves<LargeTraits<V>> instead of the
  // 256-bit moves.
  static constexpr auto Gather = &GatherRowsV3;
  static constexpr auto Scatter = &ScatterRowsV3;
  static constexpr auto ForwardPasses = &ComplexForwardPassesV3;
  static constexpr auto InversePasses = &ComplexInversePassesV3;
  // The two directions of one radix have equal pointer types, so a crossed entry would compile and
  // give the wrong transform.
  static constexpr auto ForwardRadix4 = &ColumnPassRadix4ForwardV3;
  static constexpr auto InverseRadix4 = &ColumnPassRadix4InverseV3;
  static constexpr auto ForwardRadix8 = &ColumnPassRadix8ForwardV3;
  static constexpr auto InverseRadix8 = &ColumnPassRadix8InverseV3;
  static constexpr auto ForwardRadix4First = &ColumnPassFirstRadix4ForwardV3;
  static constexpr auto InverseRadix4First = &ColumnPassFirstRadix4InverseV3;
  static constexpr auto ForwardRadix8First = &ColumnPassFirstRadix8ForwardV3;
  static constexpr auto InverseRadix8First = &ColumnPassFirstRadix8InverseV3;
  static constexpr auto ForwardRadix4Last = &ColumnPassLastRadix4ForwardV3;
  static constexpr auto InverseRadix4Last = &ColumnPassLastRadix4InverseV3;
  // The level functions refer back to Level of Forward and Inverse, so the body can call itself
  // through a named function. That works because the declaration alone is enough to take the
  // address.
  static constexpr auto ForwardLevel = &ComplexForwardLargeLevelV3;
  static constexpr auto InverseLevel = &ComplexInverseLargeLevelV3;
};

using Forward = LargeTransform<V, false, LargeCallees<LargeNamesV3, false>>;
using Inverse = LargeTransform<V, true, LargeCallees<LargeNamesV3, true>>;

}  // namespace

// ---- Bit reversal ----

void BitReverseInPlaceV3(float* data, std::ptrdiff_t n, const std::int32_t* table) {
  // Elements are 8 bytes, one pair of floats, so complex values move whole. Unlike the 256-bit
  // wrappers there is no ZeroUpper at the end, as this variant is built on 128-bit SSE2 registers.
  Reversal::InPlace(Bytes(data), n, table);
}
void BitReverseCopyV3(const float* src, float* dst, std::ptrdiff_t n, const std::int32_t* table) {
  Reversal::Copy(Bytes(src), Bytes(dst), n, table);
}
// Takes list entries and their count, not a transform length. The signature equals that of
// BitReverseInPlaceV3, so the compiler does not tell the two apart.
void PermuteBlockBySwapListV3(float* block, std::ptrdiff_t count, const std::int32_t* list) {
  Reversal::ListInPlace(Bytes(block), count, list);
}

// ---- Row gather and scatter ----

void GatherRowsV3(const float* src, float* dst, int stride, int rows, int cols) {
  // Source first, then destination; ScatterRowsV3 has them the other way round.
  Moves::Gather(src, dst, stride, rows, cols);
}
void ScatterRowsV3(float* dst, const float* src, int stride, int rows, int cols, int mode) {
  // The mode value is handed to the kernel as it is, so its accepted values are set there and not
  // here.
  Moves::Scatter(dst, src, stride, rows, cols, mode);
}

// ---- Column passes ----

void ColumnPassRadix4ForwardV3(float* in, float*, int span, int groups, const float* twiddles) {
  // Works in place on the first buffer; the unnamed second pointer is unused. Its place in the
  // list still matters, because span and groups follow it.
  Column<false>::PassRadix4(in, span, groups, twiddles);
}
void ColumnPassRadix8ForwardV3(float* in, float*, int span, int groups, const float* twiddles) {
  Column<false>::PassRadix8(in, span, groups, twiddles);
}
// Brings strided input into block as part of the first step. The source is const, so this is also
// the point where the data leaves the caller's array.
void ColumnPassFirstRadix4ForwardV3(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<false>::FirstRadix4(src, stride, block, cols, groups, twiddles);
}
void ColumnPassFirstRadix8ForwardV3(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<false>::FirstRadix8(src, stride, block, cols, groups, twiddles);
}
// Writes from block back to a strided destination. It takes rows and cols where the first passes
// take cols and groups, so arguments cannot be carried over by position.
void ColumnPassLastRadix4ForwardV3(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles) {
  Column<false>::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
}

void ColumnPassRadix4InverseV3(float* in, float*, int span, int groups, const float* twiddles) {
  Column<true>::PassRadix4(in, span, groups, twiddles);
}
void ColumnPassRadix8InverseV3(float* in, float*, int span, int groups, const float* twiddles) {
  Column<true>::PassRadix8(in, span, groups, twiddles);
}
// Differs from the forward member in the template flag alone. The memory layout arguments mean the
// same to both.
void ColumnPassFirstRadix4InverseV3(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<true>::FirstRadix4(src, stride, block, cols, groups, twiddles);
}
void ColumnPassFirstRadix8InverseV3(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<true>::FirstRadix8(src, stride, block, cols, groups, twiddles);
}
// Radix 4 is the one radix with a closing pass. A split such as 8 x 4 = 32 fits that, with the
// radix-8 step at the front.
void ColumnPassLastRadix4InverseV3(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles) {
  Column<true>::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
}

// ---- Large-size transforms ----

void ComplexForwardLargeV3(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  // Out-of-place entry: src is const and the result goes to dst. The work buffer belongs to the
  // caller.
  Forward::Top(spec, src, dst, k, work);
}
void ComplexInverseLargeV3(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  Inverse::Top(spec, src, dst, k, work);
}
// In-place step with an explicit depth. The table's ForwardLevel entry leads here, so calls to
// deeper levels can return to the same function with other values of k and depth.
void ComplexForwardLargeLevelV3(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Forward::Level(spec, data, k, depth, work);
}
void ComplexInverseLargeLevelV3(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Inverse::Level(spec, data, k, depth, work);
}

// ---- Members no driver calls ----

namespace {

// Chooses the element size in bytes. The size of 8 is the same type as Reversal, so those members
// share their code with the transform path.
template <std::size_t kBytes>
using ReversalV3 = BitReversal<VariantSse2InOrder, kBytes>;
}  // namespace

// Counts here are plain int, while the members the transforms use take std::ptrdiff_t. These
// functions therefore do not fit the table's Count type as they stand.
void PermuteBySwapListInPlace32V3(float* data, int count, const std::int32_t* list) {
  ReversalV3<4>::ListInPlace(Bytes(data), count, list);
}
// Same body as PermuteBySwapListInPlace32V3; both move single floats.
void PermuteBySwapListInPlace32BV3(float* data, int count, const std::int32_t* list) {
  ReversalV3<4>::ListInPlace(Bytes(data), count, list);
}
// Moves one double per element. The bytes are shifted unchanged, so an 8-byte pair of floats would
// be handled the same way.
void PermuteBySwapListInPlace64V3(double* data, int count, const std::int32_t* list) {
  ReversalV3<8>::ListInPlace(Bytes(data), count, list);
}
void PermuteBySwapListInPlace64BV3(double* data, int count, const std::int32_t* list) {
  ReversalV3<8>::ListInPlace(Bytes(data), count, list);
}
// One element is two doubles, 16 bytes, so element 2 starts at data + 4.
void PermuteBySwapListInPlace128V3(double* data, int count, const std::int32_t* list) {
  ReversalV3<16>::ListInPlace(Bytes(data), count, list);
}
// Applies the list while copying, with the source passed as const.
void PermuteBySwapListCopy32V3(const float* src, float* dst, int count, const std::int32_t* list) {
  ReversalV3<4>::ListCopy(Bytes(src), Bytes(dst), count, list);
}
void PermuteBySwapListCopy64V3(const double* src, double* dst, int count,
                               const std::int32_t* list) {
  ReversalV3<8>::ListCopy(Bytes(src), Bytes(dst), count, list);
}
// Takes a length and a table, as opposed to the swap-list members above, although the signature is
// the same.
void BitReverseInPlace32V3(float* data, int n, const std::int32_t* table) {
  ReversalV3<4>::InPlace(Bytes(data), n, table);
}
void BitReverseCopy32V3(const float* src, float* dst, int n, const std::int32_t* table) {
  ReversalV3<4>::Copy(Bytes(src), Bytes(dst), n, table);
}
void BitReverseInPlace64V3(double* data, int n, const std::int32_t* table) {
  ReversalV3<8>::InPlace(Bytes(data), n, table);
}
// The byte views made by Bytes follow the constness of each pointer, so src cannot be written
// through the kernel's source argument.
void BitReverseCopy64V3(const double* src, double* dst, int n, const std::int32_t* table) {
  ReversalV3<8>::Copy(Bytes(src), Bytes(dst), n, table);
}
void BitReverseInPlace128V3(double* data, int n, const std::int32_t* table) {
  ReversalV3<16>::InPlace(Bytes(data), n, table);
}
// Copies whole pairs of doubles, so dst needs room for two doubles per element.
void BitReverseCopy128V3(const double* src, double* dst, int n, const std::int32_t* table) {
  ReversalV3<16>::Copy(Bytes(src), Bytes(dst), n, table);
}

// The fifth argument is skipped and blockFloats, the sixth, is what Run receives. Both have the
// same type, so a misplaced value goes unnoticed by the compiler.
void Radix2CombineStagesV3(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                           std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantSse2InOrder, false>::Run(data, n, m, twiddles, blockFloats);
}
// Same body as the forward stages with the inverse flag set. Data is changed in place, and the
// twiddles are read through a const pointer.
void Radix2CombineStagesInverseV3(float* data, std::int32_t n, std::int32_t m,
                                  const float* twiddles, std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantSse2InOrder, true>::Run(data, n, m, twiddles, blockFloats);
}

}  // namespace qx

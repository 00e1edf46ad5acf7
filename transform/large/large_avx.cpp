// Large-size members of VariantAvx: the bit-reversal members its transforms call, the 256-bit
// gather and scatter (shared with VariantAvxFma), the column passes and the large-size
// transforms.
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
#include "transform/simd/simd256.h"
#include "transform/variant.h"

namespace qx {
namespace {
using Reversal = BitReversal<VariantAvx, 8>;
using Traits = LargeTraits<VariantAvx>;
using ForwardPass = ColumnPass<Traits, false>;
using InversePass = ColumnPass<Traits, true>;
}  // namespace

// The alias Reversal moves 8-byte elements, so two neighbouring floats travel as one unit and a
// complex value is not split. ZeroUpper clears the upper halves of the 256-bit registers once the
// kernel is done, which spares SSE code that runs next the AVX-to-SSE transition cost. The other
// wrappers that end this way do so for the same reason.
void BitReverseInPlaceV5(float* data, std::int64_t n, const std::int32_t* table) {
  Reversal::InPlace(reinterpret_cast<unsigned char*>(data), n, table);
  Simd256::ZeroUpper();
}
// Out-of-place form with the same 8-byte element. The source stays const down to the kernel, so
// the reordered values land in dst.
void BitReverseCopyV5(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
  Reversal::Copy(reinterpret_cast<const unsigned char*>(src), reinterpret_cast<unsigned char*>(dst),
                 n, table);
  Simd256::ZeroUpper();
}
// This has the same signature as BitReverseInPlaceV5 but runs ListInPlace, which expects a swap
// list and its count instead of a length and a table. The compiler cannot catch one being used for
// the other.
void PermuteBlockBySwapListV5(float* block, std::int64_t count, const std::int32_t* list) {
  Reversal::ListInPlace(reinterpret_cast<unsigned char*>(block), count, list);
  Simd256::ZeroUpper();
}

// VariantAvxFma uses this function too, so a change in its behaviour reaches both variants. It
// adds no ZeroUpper of its own, unlike the bit-reversal and column wrappers.
void GatherRowsV5(const float* src, float* dst, int stride, int rows, int cols) {
  RowMoves256::Gather(src, dst, stride, rows, cols);
}
// The destination comes first here, the reverse of GatherRowsV5. With two mutable float pointers a
// swapped call still compiles, so check the order at each call.
void ScatterRowsV5(float* dst, const float* src, int stride, int rows, int cols, int mode) {
  RowMoves256::Scatter(dst, src, stride, rows, cols, mode);
}

// The unnamed second pointer is ignored. The pass reads and rewrites the first buffer, so handing
// over a separate output buffer does not change where the result goes.
void ColumnPassRadix4ForwardV5(float* in, float*, int span, int groups, const float* twiddles) {
  ForwardPass::PassRadix4(in, span, groups, twiddles);
  Simd256::ZeroUpper();
}
void ColumnPassRadix8ForwardV5(float* in, float*, int span, int groups, const float* twiddles) {
  ForwardPass::PassRadix8(in, span, groups, twiddles);
  Simd256::ZeroUpper();
}
// The direction is fixed at compile time by the second argument of ColumnPass. There is no
// run-time flag, so a caller picks the inverse by picking this function.
void ColumnPassRadix4InverseV5(float* in, float*, int span, int groups, const float* twiddles) {
  InversePass::PassRadix4(in, span, groups, twiddles);
  Simd256::ZeroUpper();
}
void ColumnPassRadix8InverseV5(float* in, float*, int span, int groups, const float* twiddles) {
  InversePass::PassRadix8(in, span, groups, twiddles);
  Simd256::ZeroUpper();
}
// Reads strided input from the const src and leaves its result in block, where the in-place passes
// can continue. The stride is a ptrdiff_t here, while span, cols and groups are plain ints.
void ColumnPassFirstRadix4ForwardV5(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles) {
  ForwardPass::FirstRadix4(src, stride, block, cols, groups, twiddles);
  Simd256::ZeroUpper();
}
void ColumnPassFirstRadix8ForwardV5(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles) {
  ForwardPass::FirstRadix8(src, stride, block, cols, groups, twiddles);
  Simd256::ZeroUpper();
}
// The mirror of the first passes: block is now the const input and dst the strided output. The
// closing pass exists for radix 4 and not for radix 8, so a sequence that leaves the block this
// way ends in radix 4. For example, 32 rows can be split as 8 x 4, with the radix-8 step first.
void ColumnPassLastRadix4ForwardV5(const float* block, float* dst, std::ptrdiff_t stride,
                                   int rows, int cols, int mode, const float* twiddles) {
  ForwardPass::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
  Simd256::ZeroUpper();
}
void ColumnPassFirstRadix4InverseV5(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles) {
  InversePass::FirstRadix4(src, stride, block, cols, groups, twiddles);
  Simd256::ZeroUpper();
}
void ColumnPassFirstRadix8InverseV5(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles) {
  InversePass::FirstRadix8(src, stride, block, cols, groups, twiddles);
  Simd256::ZeroUpper();
}
// Takes rows where the first passes take groups, and adds mode, which goes to the kernel
// unchanged. Since rows, cols and mode are all ints, only their order tells them apart.
void ColumnPassLastRadix4InverseV5(const float* block, float* dst, std::ptrdiff_t stride,
                                   int rows, int cols, int mode, const float* twiddles) {
  InversePass::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
  Simd256::ZeroUpper();
}

namespace {

// Compile-time table that hands this variant's functions to LargeTransform as a type. The entries
// are constants, so the choice of variant needs no run-time dispatch. Count matches the
// std::int64_t length and count parameters of the three bit-reversal functions above.
struct LargeNamesV5 {
  using Count = std::int64_t;
  static constexpr auto BitReverseInPlace = &BitReverseInPlaceV5;
  static constexpr auto BitReverseCopy = &BitReverseCopyV5;
  static constexpr auto PermuteBlock = &PermuteBlockBySwapListV5;
  // These two helpers also carry the V5 suffix, so copying and scaling stay within the same
  // variant as the passes.
  static constexpr auto CopyBytes = &CopyBytesV5;
  static constexpr auto ApplyScale = &ApplyScaleV5;
  static constexpr auto Gather = &GatherRowsV5;
  static constexpr auto Scatter = &ScatterRowsV5;
  static constexpr auto ForwardPasses = &ComplexForwardPassesV5;
  static constexpr auto InversePasses = &ComplexInversePassesV5;
  // Forward and inverse entries of one radix have the same pointer type, and so do the radix-4 and
  // radix-8 ones. A swapped entry would compile and silently run the wrong pass, so compare both
  // the role and the direction when editing.
  static constexpr auto ForwardRadix4 = &ColumnPassRadix4ForwardV5;
  static constexpr auto InverseRadix4 = &ColumnPassRadix4InverseV5;
  static constexpr auto ForwardRadix8 = &ColumnPassRadix8ForwardV5;
  static constexpr auto InverseRadix8 = &ColumnPassRadix8InverseV5;
  static constexpr auto ForwardRadix4First = &ColumnPassFirstRadix4ForwardV5;
  static constexpr auto InverseRadix4First = &ColumnPassFirstRadix4InverseV5;
  static constexpr auto ForwardRadix8First = &ColumnPassFirstRadix8ForwardV5;
  static constexpr auto InverseRadix8First = &ColumnPassFirstRadix8InverseV5;
  static constexpr auto ForwardRadix4Last = &ColumnPassLastRadix4ForwardV5;
  static constexpr auto InverseRadix4Last = &ColumnPassLastRadix4InverseV5;
  // These point at functions defined further down, which call Forward::Level and Inverse::Level in
  // turn. The transform body can therefore reach its own level step through an ordinary named
  // function. The declarations must be visible before this table.
  static constexpr auto ForwardLevel = &ComplexForwardLargeLevelV5;
  static constexpr auto InverseLevel = &ComplexInverseLargeLevelV5;
};

using Forward = LargeTransform<VariantAvx, false, LargeCallees<LargeNamesV5, false>>;
using Inverse = LargeTransform<VariantAvx, true, LargeCallees<LargeNamesV5, true>>;

}  // namespace

// Works out of place, from the const src to dst. The wrapper allocates nothing and passes the
// caller's work pointer straight on.
void ComplexForwardLargeV5(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  Forward::Top(spec, src, dst, k, work);
}
void ComplexInverseLargeV5(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  Inverse::Top(spec, src, dst, k, work);
}
// Unlike the top-level entry, this takes a single data pointer and so works in place. The depth
// argument goes to the level step unchanged.
void ComplexForwardLargeLevelV5(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Forward::Level(spec, data, k, depth, work);
}
void ComplexInverseLargeLevelV5(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Inverse::Level(spec, data, k, depth, work);
}

// ---- Members no driver calls ----

namespace {

// The parameter is the element size in bytes: 4 for a float, 8 for a double or a pair of floats,
// 16 for a pair of doubles. ReversalV5<8> is the same type as Reversal above, so a kernel change
// there also affects the members the transforms use.
template <std::size_t kBytes>
using ReversalV5 = BitReversal<VariantAvx, kBytes>;
}  // namespace

// With 4-byte elements each float moves on its own, so this suits real data. On interleaved
// complex floats it would separate the two parts of a value.
void PermuteBySwapList32V5(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<4>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
// Runs exactly the same kernel as PermuteBySwapList32V5, so the two are interchangeable.
void PermuteBlockBySwapList32V5(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<4>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
// A double and a pair of floats are both 8 bytes, so this shares its kernel with
// PermuteBlockBySwapListV5. The kernel receives bytes and does not learn which type they hold.
void PermuteBySwapList64V5(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<8>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBlockBySwapList64V5(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<8>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
// Here the element is 16 bytes, two doubles. Element 3 therefore starts at data + 6, not data + 3.
void PermuteBlockBySwapList128V5(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<16>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteCopyBySwapList32V5(const float* src, float* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV5<4>::ListCopy(Bytes(src), Bytes(dst), count, list);
  Simd256::ZeroUpper();
}
// Copying form of the 8-byte list permutation: the list is applied on the way from src to dst, and
// src is passed as const.
void PermuteCopyBySwapList64V5(const double* src, double* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV5<8>::ListCopy(Bytes(src), Bytes(dst), count, list);
  Simd256::ZeroUpper();
}
void BitReverseInPlace32V5(float* data, std::int64_t n, const std::int32_t* table) {
  ReversalV5<4>::InPlace(Bytes(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy32V5(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV5<4>::Copy(Bytes(src), Bytes(dst), n, table);
  Simd256::ZeroUpper();
}
// Same instantiation as BitReverseInPlaceV5; just the pointer type the caller sees is different.
void BitReverseInPlace64V5(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV5<8>::InPlace(Bytes(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy64V5(const double* src, double* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV5<8>::Copy(Bytes(src), Bytes(dst), n, table);
  Simd256::ZeroUpper();
}
void BitReverseInPlace128V5(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV5<16>::InPlace(Bytes(data), n, table);
  Simd256::ZeroUpper();
}
// Both pointers are to double although the element is a pair of them, so a buffer of 8 elements
// holds 16 doubles.
void BitReverseCopy128V5(const double* src, double* dst, std::int64_t n,
                         const std::int32_t* table) {
  ReversalV5<16>::Copy(Bytes(src), Bytes(dst), n, table);
  Simd256::ZeroUpper();
}

// The fifth argument is unnamed and ignored, and blockFloats is the sixth. Both are std::int32_t,
// so a value put one place too early is dropped without a diagnostic.
void Radix2CombineStagesV5(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                           std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantAvx, false>::Run(data, n, m, twiddles, blockFloats);
  Simd256::ZeroUpper();
}
// Differs from the forward form in the template flag alone; the argument order and the ignored
// fifth argument are the same.
void Radix2CombineStagesInverseV5(float* data, std::int32_t n, std::int32_t m,
                                  const float* twiddles, std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantAvx, true>::Run(data, n, m, twiddles, blockFloats);
  Simd256::ZeroUpper();
}

}  // namespace qx

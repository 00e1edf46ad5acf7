// Large-size members of VariantAvxFma: the bit-reversal members its transforms call, the column
// passes (fused as LargeTraits<VariantAvxFma> says) and the large-size transforms; the gather
// and scatter are the VariantAvx pair.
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
using Reversal = BitReversal<VariantAvxFma, 8>;
using Traits = LargeTraits<VariantAvxFma>;
using ForwardPass = ColumnPass<Traits, false>;
using InversePass = ColumnPass<Traits, true>;
}  // namespace

// Same 8-byte element as the V5 member, but instantiated for VariantAvxFma, so it is a separate
// function that can be tuned apart from it. ZeroUpper comes last because the kernel may leave data
// in the upper register halves, and SSE code that follows would otherwise pay a transition cost.
void BitReverseInPlaceV6(float* data, std::int64_t n, const std::int32_t* table) {
  Reversal::InPlace(reinterpret_cast<unsigned char*>(data), n, table);
  Simd256::ZeroUpper();
}
// Both pointers are recast to bytes because the kernel is written for an element size rather than
// for a type. The const on src is kept in the cast.
void BitReverseCopyV6(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
  Reversal::Copy(reinterpret_cast<const unsigned char*>(src), reinterpret_cast<unsigned char*>(dst),
                 n, table);
  Simd256::ZeroUpper();
}
// The count belongs to the list, not to the block: it is passed together with list to ListInPlace.
// Passing a transform length with a bit-reversal table compiles but reaches the wrong kernel.
void PermuteBlockBySwapListV6(float* block, std::int64_t count, const std::int32_t* list) {
  Reversal::ListInPlace(reinterpret_cast<unsigned char*>(block), count, list);
  Simd256::ZeroUpper();
}

// The result replaces the contents of the first buffer, and the unnamed second pointer is not read
// or written. Callers must keep a copy if they still need the input.
void ColumnPassRadix4ForwardV6(float* in, float*, int span, int groups, const float* twiddles) {
  ForwardPass::PassRadix4(in, span, groups, twiddles);
  Simd256::ZeroUpper();
}
// Takes the same arguments as the radix-4 pass, so nothing in the types shows which radix a call
// or a twiddle pointer belongs to.
void ColumnPassRadix8ForwardV6(float* in, float*, int span, int groups, const float* twiddles) {
  ForwardPass::PassRadix8(in, span, groups, twiddles);
  Simd256::ZeroUpper();
}
void ColumnPassRadix4InverseV6(float* in, float*, int span, int groups, const float* twiddles) {
  InversePass::PassRadix4(in, span, groups, twiddles);
  Simd256::ZeroUpper();
}
// ForwardPass and InversePass share the same Traits, so both directions use the same fused
// arithmetic choice, and a change to the traits affects both.
void ColumnPassRadix8InverseV6(float* in, float*, int span, int groups, const float* twiddles) {
  InversePass::PassRadix8(in, span, groups, twiddles);
  Simd256::ZeroUpper();
}
// Moves data from the strided source into block while doing the first step, so src is left
// unmodified and later passes can stay inside block.
void ColumnPassFirstRadix4ForwardV6(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles) {
  ForwardPass::FirstRadix4(src, stride, block, cols, groups, twiddles);
  Simd256::ZeroUpper();
}
void ColumnPassFirstRadix8ForwardV6(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles) {
  ForwardPass::FirstRadix8(src, stride, block, cols, groups, twiddles);
  Simd256::ZeroUpper();
}
// Reads block and writes to dst with the given stride, which makes it the step that takes results
// out of the block. There is no radix-8 counterpart, so 64 rows could be handled as 4 x 4 x 4, but
// not as 8 x 8 with a radix-8 step closing through dst.
void ColumnPassLastRadix4ForwardV6(const float* block, float* dst, std::ptrdiff_t stride,
                                   int rows, int cols, int mode, const float* twiddles) {
  ForwardPass::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
  Simd256::ZeroUpper();
}
void ColumnPassFirstRadix4InverseV6(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles) {
  InversePass::FirstRadix4(src, stride, block, cols, groups, twiddles);
  Simd256::ZeroUpper();
}
// The argument order is source, stride, block, while the closing pass below has block,
// destination, stride. The stride follows the strided buffer in both cases.
void ColumnPassFirstRadix8InverseV6(const float* src, std::ptrdiff_t stride, float* block,
                                    int cols, int groups, const float* twiddles) {
  InversePass::FirstRadix8(src, stride, block, cols, groups, twiddles);
  Simd256::ZeroUpper();
}
void ColumnPassLastRadix4InverseV6(const float* block, float* dst, std::ptrdiff_t stride,
                                   int rows, int cols, int mode, const float* twiddles) {
  InversePass::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
  Simd256::ZeroUpper();
}

namespace {

// The same set of roles as the V5 table, filled for VariantAvxFma. The table is passed as a type,
// so each variant gets its own instantiation of the transform body. An entry added for a new role
// has to be added for the other variants as well if the shared body uses it.
struct LargeNamesV6 {
  using Count = std::int64_t;
  static constexpr auto BitReverseInPlace = &BitReverseInPlaceV6;
  static constexpr auto BitReverseCopy = &BitReverseCopyV6;
  static constexpr auto PermuteBlock = &PermuteBlockBySwapListV6;
  static constexpr auto CopyBytes = &CopyBytesV6;
  static constexpr auto ApplyScale = &ApplyScaleV6;
  // These two point at the V5 functions on purpose: this variant defines no gather or scatter of
  // its own. Renaming or changing the V5 pair therefore affects this table.
  static constexpr auto Gather = &GatherRowsV5;
  static constexpr auto Scatter = &ScatterRowsV5;
  // From here on the entries come in forward and inverse pairs of equal type. The compiler accepts
  // a crossed pair, so the names are the check on the direction.
  static constexpr auto ForwardPasses = &ComplexForwardPassesV6;
  static constexpr auto InversePasses = &ComplexInversePassesV6;
  static constexpr auto ForwardRadix4 = &ColumnPassRadix4ForwardV6;
  static constexpr auto InverseRadix4 = &ColumnPassRadix4InverseV6;
  static constexpr auto ForwardRadix8 = &ColumnPassRadix8ForwardV6;
  static constexpr auto InverseRadix8 = &ColumnPassRadix8InverseV6;
  static constexpr auto ForwardRadix4First = &ColumnPassFirstRadix4ForwardV6;
  static constexpr auto InverseRadix4First = &ColumnPassFirstRadix4InverseV6;
  static constexpr auto ForwardRadix8First = &ColumnPassFirstRadix8ForwardV6;
  static constexpr auto InverseRadix8First = &ColumnPassFirstRadix8InverseV6;
  static constexpr auto ForwardRadix4Last = &ColumnPassLastRadix4ForwardV6;
  static constexpr auto InverseRadix4Last = &ColumnPassLastRadix4InverseV6;
  // The level functions are defined below and call back into Level of the matching direction.
  // Pointing an entry at the other variant's function would switch variants part-way through a
  // transform.
  static constexpr auto ForwardLevel = &ComplexForwardLargeLevelV6;
  static constexpr auto InverseLevel = &ComplexInverseLargeLevelV6;
};

using Forward = LargeTransform<VariantAvxFma, false, LargeCallees<LargeNamesV6, false>>;
using Inverse = LargeTransform<VariantAvxFma, true, LargeCallees<LargeNamesV6, true>>;

}  // namespace

// The table chosen in Forward decides which functions run below this call, so this entry point
// holds no variant logic itself. The caller supplies work.
void ComplexForwardLargeV6(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  Forward::Top(spec, src, dst, k, work);
}
void ComplexInverseLargeV6(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  Inverse::Top(spec, src, dst, k, work);
}
// Takes one buffer, so the input is overwritten. It is also the ForwardLevel entry of the table,
// which means its signature must stay in step with what the transform body calls.
void ComplexForwardLargeLevelV6(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Forward::Level(spec, data, k, depth, work);
}
void ComplexInverseLargeLevelV6(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Inverse::Level(spec, data, k, depth, work);
}

// ---- Members no driver calls ----

namespace {

// Sized by bytes, as the kernel needs no element type. ReversalV6<8> names the same type as
// Reversal above, while the 4-byte and 16-byte sizes are separate instantiations used below.
template <std::size_t kBytes>
using ReversalV6 = BitReversal<VariantAvxFma, kBytes>;
}  // namespace

// Permutes single floats. Index 5 means the float at byte offset 20, whereas in an 8-byte
// permutation it means the pair at byte offset 40.
void PermuteBySwapList32V6(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<4>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
// Has the same body as PermuteBySwapList32V6, so a change to one should be weighed for the other.
void PermuteBlockBySwapList32V6(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<4>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
// The 8-byte kernel is shared with PermuteBlockBySwapListV6, even though that one takes floats;
// the values are moved as bytes and no arithmetic is done on them in between.
void PermuteBySwapList64V6(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<8>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBlockBySwapList64V6(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<8>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
// Moves pairs of doubles, which keeps a double-precision complex value whole.
void PermuteBlockBySwapList128V6(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<16>::ListInPlace(Bytes(data), count, list);
  Simd256::ZeroUpper();
}
// ListCopy takes both buffers as bytes, source first. The element size of 4 comes from the
// template argument, not from the pointer type.
void PermuteCopyBySwapList32V6(const float* src, float* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV6<4>::ListCopy(Bytes(src), Bytes(dst), count, list);
  Simd256::ZeroUpper();
}
void PermuteCopyBySwapList64V6(const double* src, double* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV6<8>::ListCopy(Bytes(src), Bytes(dst), count, list);
  Simd256::ZeroUpper();
}
// Takes a table and a length, unlike the list members above, which take a list and its count. The
// parameter types are identical, so the names are the guide.
void BitReverseInPlace32V6(float* data, std::int64_t n, const std::int32_t* table) {
  ReversalV6<4>::InPlace(Bytes(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy32V6(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV6<4>::Copy(Bytes(src), Bytes(dst), n, table);
  Simd256::ZeroUpper();
}
// Same kernel as BitReverseInPlaceV6, offered for doubles.
void BitReverseInPlace64V6(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV6<8>::InPlace(Bytes(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy64V6(const double* src, double* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV6<8>::Copy(Bytes(src), Bytes(dst), n, table);
  Simd256::ZeroUpper();
}
void BitReverseInPlace128V6(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV6<16>::InPlace(Bytes(data), n, table);
  Simd256::ZeroUpper();
}
// The 16-byte element spans two doubles, so each element copied fills dst[2 * i] and dst[2 * i +
// 1] for its position i.
void BitReverseCopy128V6(const double* src, double* dst, std::int64_t n,
                         const std::int32_t* table) {
  ReversalV6<16>::Copy(Bytes(src), Bytes(dst), n, table);
  Simd256::ZeroUpper();
}

// The fifth argument has no effect; Run receives blockFloats from the sixth position as its last
// argument. The stages work in place on data.
void Radix2CombineStagesV6(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                           std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantAvxFma, false>::Run(data, n, m, twiddles, blockFloats);
  Simd256::ZeroUpper();
}
// The template flag true selects the inverse, so one body of code serves both directions and must
// be changed with both in mind.
void Radix2CombineStagesInverseV6(float* data, std::int32_t n, std::int32_t m,
                                  const float* twiddles, std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantAvxFma, true>::Run(data, n, m, twiddles, blockFloats);
  Simd256::ZeroUpper();
}

}  // namespace qx

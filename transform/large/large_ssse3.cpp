// Large-size path of VariantSsse3: the bit-reversal members, row gather and scatter, column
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

using V = VariantSsse3;
using Reversal = BitReversal<V, 8>;
using Moves = RowMoves<LargeTraits<V>>;
// One alias serves both directions; the flag picks the instantiation, so no direction argument
// travels through the pass signatures.
template <bool kInverse>
using Column = ColumnPass<LargeTraits<V>, kInverse>;

// Hands the V2 routines to the shared LargeTransform body as compile-time constants. The
// declarations come from the headers, so the table can stand ahead of the definitions that follow
// in this file. Member names are the contract with LargeCallees and must match those in the other
// variants' tables; only the routines behind them change.
struct LargeNamesV2 {
  using Count = std::ptrdiff_t;
  // These entries take std::ptrdiff_t sizes, as Count says, unlike the int sizes of the further
  // bit-reversal members at the end of the file.
  static constexpr auto BitReverseInPlace = &BitReverseInPlaceV2;
  static constexpr auto BitReverseCopy = &BitReverseCopyV2;
  static constexpr auto PermuteBlock = &PermuteBlockBySwapListV2;
  static constexpr auto CopyBytes = &CopyBytesV2;
  static constexpr auto ApplyScale = &ApplyScaleV2;
  // Gather and Scatter move rows without butterflies, next to the First and Last passes, which
  // combine the move with a radix step.
  static constexpr auto Gather = &GatherRowsV2;
  static constexpr auto Scatter = &ScatterRowsV2;
  static constexpr auto ForwardPasses = &ComplexForwardPassesV2;
  static constexpr auto InversePasses = &ComplexInversePassesV2;
  static constexpr auto ForwardRadix4 = &ColumnPassRadix4ForwardV2;
  static constexpr auto InverseRadix4 = &ColumnPassRadix4InverseV2;
  static constexpr auto ForwardRadix8 = &ColumnPassRadix8ForwardV2;
  static constexpr auto InverseRadix8 = &ColumnPassRadix8InverseV2;
  // A First pass replaces a gather followed by a plain pass: it reads strided source rows and
  // leaves its results in the block.
  static constexpr auto ForwardRadix4First = &ColumnPassFirstRadix4ForwardV2;
  static constexpr auto InverseRadix4First = &ColumnPassFirstRadix4InverseV2;
  static constexpr auto ForwardRadix8First = &ColumnPassFirstRadix8ForwardV2;
  static constexpr auto InverseRadix8First = &ColumnPassFirstRadix8InverseV2;
  // Only radix 4 has a Last form. With the split of 4 bits at orders 18 and 19 that leaves one
  // radix-4 step before it; with 8 bits from order 20 on it leaves 6 bits, which two radix-8 steps
  // can cover.
  static constexpr auto ForwardRadix4Last = &ColumnPassLastRadix4ForwardV2;
  static constexpr auto InverseRadix4Last = &ColumnPassLastRadix4InverseV2;
  // Going through the named routines keeps each nested level a separate call; its header
  // declaration is marked noinline for that reason.
  static constexpr auto ForwardLevel = &ComplexForwardLargeLevelV2;
  static constexpr auto InverseLevel = &ComplexInverseLargeLevelV2;
};

using Forward = LargeTransform<V, false, LargeCallees<LargeNamesV2, false>>;
using Inverse = LargeTransform<V, true, LargeCallees<LargeNamesV2, true>>;

}  // namespace

// ---- Bit reversal ----

void BitReverseInPlaceV2(float* data, std::ptrdiff_t n, const std::int32_t* table) {
  // The element is 8 bytes, a whole complex float, so the permutation cannot separate its two
  // halves.
  Reversal::InPlace(Bytes(data), n, table);
}
// Serves out-of-place orders below kBlockedFrom, here 19. Order 18 is the one order of this
// variant's band in that range; larger ones go by tiles.
void BitReverseCopyV2(const float* src, float* dst, std::ptrdiff_t n, const std::int32_t* table) {
  Reversal::Copy(Bytes(src), Bytes(dst), n, table);
}
void PermuteBlockBySwapListV2(float* block, std::ptrdiff_t count, const std::int32_t* list) {
  // Takes a ready list and its count, where the two routines above take a size and the table.
  Reversal::ListInPlace(Bytes(block), count, list);
}

// ---- Row gather and scatter ----

void GatherRowsV2(const float* src, float* dst, int stride, int rows, int cols) {
  Moves::Gather(src, dst, stride, rows, cols);
}
// Argument order is destination, then source, the reverse of GatherRowsV2.
void ScatterRowsV2(float* dst, const float* src, int stride, int rows, int cols, int mode) {
  Moves::Scatter(dst, src, stride, rows, cols, mode);
}

// ---- Column passes ----

void ColumnPassRadix4ForwardV2(float* in, float*, int span, int groups, const float* twiddles) {
  // Works in place on the first pointer and never reads the unnamed second one, which is kept so
  // that the type agrees with the header's declaration.
  Column<false>::PassRadix4(in, span, groups, twiddles);
}
void ColumnPassRadix8ForwardV2(float* in, float*, int span, int groups, const float* twiddles) {
  Column<false>::PassRadix8(in, span, groups, twiddles);
}
// The stride is std::ptrdiff_t here but int in GatherRowsV2, so a caller using both must keep the
// value within int range.
void ColumnPassFirstRadix4ForwardV2(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<false>::FirstRadix4(src, stride, block, cols, groups, twiddles);
}
void ColumnPassFirstRadix8ForwardV2(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<false>::FirstRadix8(src, stride, block, cols, groups, twiddles);
}
// Takes the block as const and stores to strided rows of dst. It has no groups argument; rows and
// cols describe the area, and mode passes straight through.
void ColumnPassLastRadix4ForwardV2(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles) {
  Column<false>::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
}

// From here the flag is true; everything else repeats the forward wrappers argument for argument.
void ColumnPassRadix4InverseV2(float* in, float*, int span, int groups, const float* twiddles) {
  Column<true>::PassRadix4(in, span, groups, twiddles);
}
void ColumnPassRadix8InverseV2(float* in, float*, int span, int groups, const float* twiddles) {
  Column<true>::PassRadix8(in, span, groups, twiddles);
}
void ColumnPassFirstRadix4InverseV2(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<true>::FirstRadix4(src, stride, block, cols, groups, twiddles);
}
void ColumnPassFirstRadix8InverseV2(const float* src, std::ptrdiff_t stride, float* block, int cols,
                                    int groups, const float* twiddles) {
  Column<true>::FirstRadix8(src, stride, block, cols, groups, twiddles);
}
void ColumnPassLastRadix4InverseV2(const float* block, float* dst, std::ptrdiff_t stride, int rows,
                                   int cols, int mode, const float* twiddles) {
  Column<true>::LastRadix4(block, dst, stride, rows, cols, mode, twiddles);
}

// ---- Large-size transforms ----

void ComplexForwardLargeV2(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  // For an out-of-place call at orders 19 to 21 each tile is gathered straight from the source.
  // From order 22 on the source is first copied in chunks of 0x2000000 bytes: order 22 holds 2^22
  // * 8 bytes, one chunk, and order 23 needs two. The work area must be the size and alignment the
  // spec asks for, as nothing here checks it.
  Forward::Top(spec, src, dst, k, work);
}
void ComplexInverseLargeV2(const RealSpec* spec, const float* src, float* dst, int k, void* work) {
  Inverse::Top(spec, src, dst, k, work);
}
// Works on data in place and returns it in natural order, so the caller must have bit-reversed the
// row beforehand. Depth 0 is the outermost level; a nested call must pass its own depth or it
// would read another level's twiddles.
void ComplexForwardLargeLevelV2(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Forward::Level(spec, data, k, depth, work);
}
void ComplexInverseLargeLevelV2(const RealSpec* spec, float* data, int k, int depth, void* work) {
  Inverse::Level(spec, data, k, depth, work);
}

// ---- Members no driver calls ----

namespace {

// The element size is left open so that one body covers floats, doubles and complex doubles. At 8
// bytes it is the same type as Reversal above.
template <std::size_t kBytes>
using ReversalV2 = BitReversal<VariantSsse3, kBytes>;
}  // namespace

void PermuteBySwapListInPlace32V2(float* data, int count, const std::int32_t* list) {
  ReversalV2<4>::ListInPlace(Bytes(data), count, list);
}
// Identical in effect to PermuteBySwapListInPlace32V2: same instantiation, same arguments.
void PermuteBySwapListInPlace32BV2(float* data, int count, const std::int32_t* list) {
  ReversalV2<4>::ListInPlace(Bytes(data), count, list);
}
void PermuteBySwapListInPlace64V2(double* data, int count, const std::int32_t* list) {
  ReversalV2<8>::ListInPlace(Bytes(data), count, list);
}
// Likewise a second name for the 8-byte list walk.
void PermuteBySwapListInPlace64BV2(double* data, int count, const std::int32_t* list) {
  ReversalV2<8>::ListInPlace(Bytes(data), count, list);
}
// The element is a pair of doubles moved as one 16-byte unit.
void PermuteBySwapListInPlace128V2(double* data, int count, const std::int32_t* list) {
  ReversalV2<16>::ListInPlace(Bytes(data), count, list);
}
// Copies and permutes in one go, leaving src as it was.
void PermuteBySwapListCopy32V2(const float* src, float* dst, int count, const std::int32_t* list) {
  ReversalV2<4>::ListCopy(Bytes(src), Bytes(dst), count, list);
}
void PermuteBySwapListCopy64V2(const double* src, double* dst, int count,
                               const std::int32_t* list) {
  ReversalV2<8>::ListCopy(Bytes(src), Bytes(dst), count, list);
}
// Moves single floats, so on interleaved complex data it would tear real and imaginary parts
// apart; BitReverseInPlaceV2 is the form for those.
void BitReverseInPlace32V2(float* data, int n, const std::int32_t* table) {
  ReversalV2<4>::InPlace(Bytes(data), n, table);
}
void BitReverseCopy32V2(const float* src, float* dst, int n, const std::int32_t* table) {
  ReversalV2<4>::Copy(Bytes(src), Bytes(dst), n, table);
}
// The int size widens to the body's count type, so this form is limited to what an int can hold.
void BitReverseInPlace64V2(double* data, int n, const std::int32_t* table) {
  ReversalV2<8>::InPlace(Bytes(data), n, table);
}
void BitReverseCopy64V2(const double* src, double* dst, int n, const std::int32_t* table) {
  ReversalV2<8>::Copy(Bytes(src), Bytes(dst), n, table);
}
void BitReverseInPlace128V2(double* data, int n, const std::int32_t* table) {
  ReversalV2<16>::InPlace(Bytes(data), n, table);
}
// Source and destination are separate pointers of complex doubles; the table is passed on
// untouched and must fit n.
void BitReverseCopy128V2(const double* src, double* dst, int n, const std::int32_t* table) {
  ReversalV2<16>::Copy(Bytes(src), Bytes(dst), n, table);
}

}  // namespace qx

// Bit-reversal permutation family of the SSE2 variant.
#include "transform/large/bit_reverse_permutation.h"

#include "transform/large/bit_reverse_permutation_body.h"
#include "transform/variant.h"

namespace qx {
namespace {

// Gives the bit-reversal functions their SSE2 form: each one views its typed array as bytes and
// forwards to the shared body, instantiated for 4, 8 or 16-byte elements. The float or double in a
// signature only types the pointer, while the instantiation sets how many bytes move as one
// element. The int counts widen to 64 bits on the call, before byte offsets are formed.
template <std::size_t kBytes>
using Sse2Reversal = BitReversal<VariantSse2, kBytes>;

}  // namespace

// n counts 8-byte elements, so n = 16 permutes 32 floats.
void BitReverseInPlace(float* data, int n, const std::int32_t* table) {
  Sse2Reversal<8>::InPlace(Bytes(data), n, table);
}
void BitReverseCopy(const float* src, float* dst, int n, const std::int32_t* table) {
  Sse2Reversal<8>::Copy(Bytes(src), Bytes(dst), n, table);
}
// The list is read up to its second 0: the first ends the swap pairs, the next ends the fixed
// points.
void PermuteBlockBySwapList(float* block, int count, const std::int32_t* list) {
  Sse2Reversal<8>::ListInPlace(Bytes(block), count, list);
}

void PermuteBySwapListInPlace32(float* data, int count, const std::int32_t* list) {
  Sse2Reversal<4>::ListInPlace(Bytes(data), count, list);
}
// Same instantiation as PermuteBySwapListInPlace32, so both give identical results.
void PermuteBySwapListInPlace32B(float* data, int count, const std::int32_t* list) {
  Sse2Reversal<4>::ListInPlace(Bytes(data), count, list);
}
void PermuteBySwapListInPlace64(double* data, int count, const std::int32_t* list) {
  Sse2Reversal<8>::ListInPlace(Bytes(data), count, list);
}
void PermuteBySwapListInPlace64B(double* data, int count, const std::int32_t* list) {
  Sse2Reversal<8>::ListInPlace(Bytes(data), count, list);
}
void PermuteBySwapListInPlace128(double* data, int count, const std::int32_t* list) {
  Sse2Reversal<16>::ListInPlace(Bytes(data), count, list);
}
// Counts below 8 are copied without reading the list.
void PermuteBySwapListCopy32(const float* src, float* dst, int count, const std::int32_t* list) {
  Sse2Reversal<4>::ListCopy(Bytes(src), Bytes(dst), count, list);
}
void PermuteBySwapListCopy64(const double* src, double* dst, int count,
                             const std::int32_t* list) {
  Sse2Reversal<8>::ListCopy(Bytes(src), Bytes(dst), count, list);
}
void BitReverseInPlace32(float* data, int n, const std::int32_t* table) {
  Sse2Reversal<4>::InPlace(Bytes(data), n, table);
}
void BitReverseCopy32(const float* src, float* dst, int n, const std::int32_t* table) {
  Sse2Reversal<4>::Copy(Bytes(src), Bytes(dst), n, table);
}
void BitReverseInPlace64(double* data, int n, const std::int32_t* table) {
  Sse2Reversal<8>::InPlace(Bytes(data), n, table);
}
void BitReverseCopy64(const double* src, double* dst, int n, const std::int32_t* table) {
  Sse2Reversal<8>::Copy(Bytes(src), Bytes(dst), n, table);
}
void BitReverseInPlace128(double* data, int n, const std::int32_t* table) {
  Sse2Reversal<16>::InPlace(Bytes(data), n, table);
}
// Above 65536 elements the destination is filled from its high groups down; otherwise the source
// is read in ascending order.
void BitReverseCopy128(const double* src, double* dst, int n, const std::int32_t* table) {
  Sse2Reversal<16>::Copy(Bytes(src), Bytes(dst), n, table);
}

}  // namespace qx

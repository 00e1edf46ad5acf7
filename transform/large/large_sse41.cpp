// Large-size members of VariantSse41 that no driver calls: the rest of the bit-reversal
// family (the copies for elements of 4, 8 and 16 bytes).
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/bit_reverse_permutation_body.h"
#include "transform/variant.h"

namespace qx {
namespace {

template <std::size_t kBytes>
using ReversalV4 = BitReversal<VariantSse41, kBytes>;

template <class T>
unsigned char* BytesV4(T* p) {
  return reinterpret_cast<unsigned char*>(p);
}
template <class T>
const unsigned char* BytesV4(const T* p) {
  return reinterpret_cast<const unsigned char*>(p);
}

}  // namespace

void PermuteBySwapList32V4(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<4>::ListInPlace(BytesV4(data), count, list);
}
void PermuteBlockBySwapList32V4(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<4>::ListInPlace(BytesV4(data), count, list);
}
void PermuteBySwapList64V4(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<8>::ListInPlace(BytesV4(data), count, list);
}
void PermuteBlockBySwapList64V4(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<8>::ListInPlace(BytesV4(data), count, list);
}
void PermuteBlockBySwapList128V4(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV4<16>::ListInPlace(BytesV4(data), count, list);
}
void PermuteCopyBySwapList32V4(const float* src, float* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV4<4>::ListCopy(BytesV4(src), BytesV4(dst), count, list);
}
void PermuteCopyBySwapList64V4(const double* src, double* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV4<8>::ListCopy(BytesV4(src), BytesV4(dst), count, list);
}
void BitReverseInPlace32V4(float* data, std::int64_t n, const std::int32_t* table) {
  ReversalV4<4>::InPlace(BytesV4(data), n, table);
}
void BitReverseCopy32V4(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV4<4>::Copy(BytesV4(src), BytesV4(dst), n, table);
}
void BitReverseInPlace64V4(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV4<8>::InPlace(BytesV4(data), n, table);
}
void BitReverseCopy64V4(const double* src, double* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV4<8>::Copy(BytesV4(src), BytesV4(dst), n, table);
}
void BitReverseInPlace128V4(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV4<16>::InPlace(BytesV4(data), n, table);
}
void BitReverseCopy128V4(const double* src, double* dst, std::int64_t n,
                         const std::int32_t* table) {
  ReversalV4<16>::Copy(BytesV4(src), BytesV4(dst), n, table);
}

}  // namespace qx

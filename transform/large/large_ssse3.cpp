// Large-size members of VariantSsse3 that no driver calls: the rest of the bit-reversal
// family (the copies for elements of 4, 8 and 16 bytes).
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/bit_reverse_permutation_body.h"
#include "transform/variant.h"

namespace qx {
namespace {

template <std::size_t kBytes>
using ReversalV2 = BitReversal<VariantSsse3, kBytes>;

template <class T>
unsigned char* BytesV2(T* p) {
  return reinterpret_cast<unsigned char*>(p);
}
template <class T>
const unsigned char* BytesV2(const T* p) {
  return reinterpret_cast<const unsigned char*>(p);
}

}  // namespace

void PermuteBySwapListInPlace32V2(float* data, int count, const std::int32_t* list) {
  ReversalV2<4>::ListInPlace(BytesV2(data), count, list);
}
void PermuteBySwapListInPlace32BV2(float* data, int count, const std::int32_t* list) {
  ReversalV2<4>::ListInPlace(BytesV2(data), count, list);
}
void PermuteBySwapListInPlace64V2(double* data, int count, const std::int32_t* list) {
  ReversalV2<8>::ListInPlace(BytesV2(data), count, list);
}
void PermuteBySwapListInPlace64BV2(double* data, int count, const std::int32_t* list) {
  ReversalV2<8>::ListInPlace(BytesV2(data), count, list);
}
void PermuteBySwapListInPlace128V2(double* data, int count, const std::int32_t* list) {
  ReversalV2<16>::ListInPlace(BytesV2(data), count, list);
}
void PermuteBySwapListCopy32V2(const float* src, float* dst, int count, const std::int32_t* list) {
  ReversalV2<4>::ListCopy(BytesV2(src), BytesV2(dst), count, list);
}
void PermuteBySwapListCopy64V2(const double* src, double* dst, int count,
                               const std::int32_t* list) {
  ReversalV2<8>::ListCopy(BytesV2(src), BytesV2(dst), count, list);
}
void BitReverseInPlace32V2(float* data, int n, const std::int32_t* table) {
  ReversalV2<4>::InPlace(BytesV2(data), n, table);
}
void BitReverseCopy32V2(const float* src, float* dst, int n, const std::int32_t* table) {
  ReversalV2<4>::Copy(BytesV2(src), BytesV2(dst), n, table);
}
void BitReverseInPlace64V2(double* data, int n, const std::int32_t* table) {
  ReversalV2<8>::InPlace(BytesV2(data), n, table);
}
void BitReverseCopy64V2(const double* src, double* dst, int n, const std::int32_t* table) {
  ReversalV2<8>::Copy(BytesV2(src), BytesV2(dst), n, table);
}
void BitReverseInPlace128V2(double* data, int n, const std::int32_t* table) {
  ReversalV2<16>::InPlace(BytesV2(data), n, table);
}
void BitReverseCopy128V2(const double* src, double* dst, int n, const std::int32_t* table) {
  ReversalV2<16>::Copy(BytesV2(src), BytesV2(dst), n, table);
}

}  // namespace qx

// Large-size members of VariantSse2InOrder that no driver calls: the rest of the bit-reversal
// family and the radix-2 combining stages.
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/bit_reverse_permutation_body.h"
#include "transform/large/radix2_combine.h"
#include "transform/large/radix2_combine_body.h"
#include "transform/variant.h"

namespace qx {
namespace {

template <std::size_t kBytes>
using ReversalV3 = BitReversal<VariantSse2InOrder, kBytes>;

template <class T>
unsigned char* BytesV3(T* p) {
  return reinterpret_cast<unsigned char*>(p);
}
template <class T>
const unsigned char* BytesV3(const T* p) {
  return reinterpret_cast<const unsigned char*>(p);
}

}  // namespace

void PermuteBySwapListInPlace32V3(float* data, int count, const std::int32_t* list) {
  ReversalV3<4>::ListInPlace(BytesV3(data), count, list);
}
void PermuteBySwapListInPlace32BV3(float* data, int count, const std::int32_t* list) {
  ReversalV3<4>::ListInPlace(BytesV3(data), count, list);
}
void PermuteBySwapListInPlace64V3(double* data, int count, const std::int32_t* list) {
  ReversalV3<8>::ListInPlace(BytesV3(data), count, list);
}
void PermuteBySwapListInPlace64BV3(double* data, int count, const std::int32_t* list) {
  ReversalV3<8>::ListInPlace(BytesV3(data), count, list);
}
void PermuteBySwapListInPlace128V3(double* data, int count, const std::int32_t* list) {
  ReversalV3<16>::ListInPlace(BytesV3(data), count, list);
}
void PermuteBySwapListCopy32V3(const float* src, float* dst, int count, const std::int32_t* list) {
  ReversalV3<4>::ListCopy(BytesV3(src), BytesV3(dst), count, list);
}
void PermuteBySwapListCopy64V3(const double* src, double* dst, int count,
                               const std::int32_t* list) {
  ReversalV3<8>::ListCopy(BytesV3(src), BytesV3(dst), count, list);
}
void BitReverseInPlace32V3(float* data, int n, const std::int32_t* table) {
  ReversalV3<4>::InPlace(BytesV3(data), n, table);
}
void BitReverseCopy32V3(const float* src, float* dst, int n, const std::int32_t* table) {
  ReversalV3<4>::Copy(BytesV3(src), BytesV3(dst), n, table);
}
void BitReverseInPlace64V3(double* data, int n, const std::int32_t* table) {
  ReversalV3<8>::InPlace(BytesV3(data), n, table);
}
void BitReverseCopy64V3(const double* src, double* dst, int n, const std::int32_t* table) {
  ReversalV3<8>::Copy(BytesV3(src), BytesV3(dst), n, table);
}
void BitReverseInPlace128V3(double* data, int n, const std::int32_t* table) {
  ReversalV3<16>::InPlace(BytesV3(data), n, table);
}
void BitReverseCopy128V3(const double* src, double* dst, int n, const std::int32_t* table) {
  ReversalV3<16>::Copy(BytesV3(src), BytesV3(dst), n, table);
}

void Radix2CombineStagesV3(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                           std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantSse2InOrder, false>::Run(data, n, m, twiddles, blockFloats);
}
void Radix2CombineStagesInverseV3(float* data, std::int32_t n, std::int32_t m,
                                  const float* twiddles, std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantSse2InOrder, true>::Run(data, n, m, twiddles, blockFloats);
}

}  // namespace qx

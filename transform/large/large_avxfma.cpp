// Large-size members of VariantAvxFma that no driver calls: the rest of the bit-reversal
// family and the radix-2 combining stages. Each ends with a vzeroupper.
#include "transform/large/bit_reverse_permutation.h"
#include "transform/large/bit_reverse_permutation_body.h"
#include "transform/large/radix2_combine.h"
#include "transform/large/radix2_combine_body.h"
#include "transform/simd256.h"
#include "transform/variant.h"

namespace qx {
namespace {

template <std::size_t kBytes>
using ReversalV6 = BitReversal<VariantAvxFma, kBytes>;

template <class T>
unsigned char* BytesV6(T* p) {
  return reinterpret_cast<unsigned char*>(p);
}
template <class T>
const unsigned char* BytesV6(const T* p) {
  return reinterpret_cast<const unsigned char*>(p);
}

}  // namespace

void PermuteBySwapList32V6(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<4>::ListInPlace(BytesV6(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBlockBySwapList32V6(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<4>::ListInPlace(BytesV6(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBySwapList64V6(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<8>::ListInPlace(BytesV6(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBlockBySwapList64V6(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<8>::ListInPlace(BytesV6(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBlockBySwapList128V6(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV6<16>::ListInPlace(BytesV6(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteCopyBySwapList32V6(const float* src, float* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV6<4>::ListCopy(BytesV6(src), BytesV6(dst), count, list);
  Simd256::ZeroUpper();
}
void PermuteCopyBySwapList64V6(const double* src, double* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV6<8>::ListCopy(BytesV6(src), BytesV6(dst), count, list);
  Simd256::ZeroUpper();
}
void BitReverseInPlace32V6(float* data, std::int64_t n, const std::int32_t* table) {
  ReversalV6<4>::InPlace(BytesV6(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy32V6(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV6<4>::Copy(BytesV6(src), BytesV6(dst), n, table);
  Simd256::ZeroUpper();
}
void BitReverseInPlace64V6(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV6<8>::InPlace(BytesV6(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy64V6(const double* src, double* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV6<8>::Copy(BytesV6(src), BytesV6(dst), n, table);
  Simd256::ZeroUpper();
}
void BitReverseInPlace128V6(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV6<16>::InPlace(BytesV6(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy128V6(const double* src, double* dst, std::int64_t n,
                         const std::int32_t* table) {
  ReversalV6<16>::Copy(BytesV6(src), BytesV6(dst), n, table);
  Simd256::ZeroUpper();
}

void Radix2CombineStagesV6(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                           std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantAvxFma, false>::Run(data, n, m, twiddles, blockFloats);
  Simd256::ZeroUpper();
}
void Radix2CombineStagesInverseV6(float* data, std::int32_t n, std::int32_t m,
                                  const float* twiddles, std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantAvxFma, true>::Run(data, n, m, twiddles, blockFloats);
  Simd256::ZeroUpper();
}

}  // namespace qx

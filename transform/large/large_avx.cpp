// Large-size members of VariantAvx that no driver calls: the rest of the bit-reversal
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
using ReversalV5 = BitReversal<VariantAvx, kBytes>;

template <class T>
unsigned char* BytesV5(T* p) {
  return reinterpret_cast<unsigned char*>(p);
}
template <class T>
const unsigned char* BytesV5(const T* p) {
  return reinterpret_cast<const unsigned char*>(p);
}

}  // namespace

void PermuteBySwapList32V5(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<4>::ListInPlace(BytesV5(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBlockBySwapList32V5(float* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<4>::ListInPlace(BytesV5(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBySwapList64V5(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<8>::ListInPlace(BytesV5(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBlockBySwapList64V5(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<8>::ListInPlace(BytesV5(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteBlockBySwapList128V5(double* data, std::int64_t count, const std::int32_t* list) {
  ReversalV5<16>::ListInPlace(BytesV5(data), count, list);
  Simd256::ZeroUpper();
}
void PermuteCopyBySwapList32V5(const float* src, float* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV5<4>::ListCopy(BytesV5(src), BytesV5(dst), count, list);
  Simd256::ZeroUpper();
}
void PermuteCopyBySwapList64V5(const double* src, double* dst, std::int64_t count,
                               const std::int32_t* list) {
  ReversalV5<8>::ListCopy(BytesV5(src), BytesV5(dst), count, list);
  Simd256::ZeroUpper();
}
void BitReverseInPlace32V5(float* data, std::int64_t n, const std::int32_t* table) {
  ReversalV5<4>::InPlace(BytesV5(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy32V5(const float* src, float* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV5<4>::Copy(BytesV5(src), BytesV5(dst), n, table);
  Simd256::ZeroUpper();
}
void BitReverseInPlace64V5(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV5<8>::InPlace(BytesV5(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy64V5(const double* src, double* dst, std::int64_t n, const std::int32_t* table) {
  ReversalV5<8>::Copy(BytesV5(src), BytesV5(dst), n, table);
  Simd256::ZeroUpper();
}
void BitReverseInPlace128V5(double* data, std::int64_t n, const std::int32_t* table) {
  ReversalV5<16>::InPlace(BytesV5(data), n, table);
  Simd256::ZeroUpper();
}
void BitReverseCopy128V5(const double* src, double* dst, std::int64_t n,
                         const std::int32_t* table) {
  ReversalV5<16>::Copy(BytesV5(src), BytesV5(dst), n, table);
  Simd256::ZeroUpper();
}

void Radix2CombineStagesV5(float* data, std::int32_t n, std::int32_t m, const float* twiddles,
                           std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantAvx, false>::Run(data, n, m, twiddles, blockFloats);
  Simd256::ZeroUpper();
}
void Radix2CombineStagesInverseV5(float* data, std::int32_t n, std::int32_t m,
                                  const float* twiddles, std::int32_t, std::int32_t blockFloats) {
  Radix2Combine<VariantAvx, true>::Run(data, n, m, twiddles, blockFloats);
  Simd256::ZeroUpper();
}

}  // namespace qx

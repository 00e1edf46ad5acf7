// The bit-reversal family on integer bit patterns: every member against the definition
// (element i ends at rev(i)), at the sizes where the method changes, at several alignments, with
// nothing written outside the arrays.
#include "transform/large/bit_reverse_permutation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/variant_cpu.h"
#include "transform/tables/bit_reverse_table.h"
#include "transform/variant.h"

namespace qx {
namespace {

using test::GuardedBuffer;

// Builds the index by moving bit b of i to bit bits-1-b. With bits 4, i 3 (0011) gives 12 (1100),
// and i 6 (0110) maps to itself. With bits 0 the loop never runs and the result is 0, which is
// right for a single element. Bits of i at or above `bits` are dropped, so callers keep i below
// 2^bits.
std::int64_t Reverse(std::int64_t i, int bits) {
  std::int64_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

// Returns the smallest c with 2^c >= n. This is the exact logarithm for the powers of two used
// here (1 gives 0, 4096 gives 12); any other n would be rounded up, so 5 gives 3.
int Log2(std::int64_t n) {
  int c = 0;
  while ((std::int64_t{1} << c) < n) ++c;
  return c;
}

// The table or swap list for n elements, built by the front end's builders (64-byte slack).
std::vector<std::int32_t> TableFor(std::int64_t n) {
  // The builder takes the order, not the element count, so n has to be a power of two for the
  // table to match it.
  const int c = Log2(n);
  // Room for 2^(c-2) entries, a quarter of the elements, plus 32 spare ones: n 16 gives c 4 and 4
  // + 32 entries. Below c 2 the shift count would be negative, hence the separate zero case.
  // Entries start at -1, so whatever the builder leaves unwritten does not look like the valid
  // index 0.
  std::vector<std::int32_t> table((c >= 2 ? (std::size_t{1} << (c - 2)) : 0) + 32, -1);
  BuildBitReverseTable(c, table.data());
  return table;
}
std::vector<std::int32_t> SwapListFor(std::int64_t count) {
  const int bits = Log2(count);
  // Same sizing as in TableFor: a 64 by 64 block has 4096 elements, 12 bits, and so 1024 entries
  // plus the 32 spare ones.
  std::vector<std::int32_t> list((bits >= 2 ? (std::size_t{1} << (bits - 2)) : 0) + 32, -1);
  BuildBitReverseSwapList(bits, list.data());
  return list;
}

// Selects which of the two function pointers of a Member is set and called; the other one is
// nullptr in the rows below.
enum class Form { kInPlace, kCopy };
// Selects the index data Apply builds for the member, from TableFor or from SwapListFor. The two
// are not interchangeable, so a row with the wrong driver would hand a method indices in a format
// it does not expect.
enum class Driver { kTable, kSwapList };

// A member seen through raw float storage: `bytes` per element.
struct Member {
  // Also becomes the suffix of the generated test name, so it must be unique within its array and
  // hold only letters, digits and underscores.
  const char* name;
  // Size of one permuted element: 4, 8 or 16. Apply divides it by 4 to get the number of 32-bit
  // words that must travel together.
  int bytes;
  Form form;
  Driver driver;
  // The int argument counts elements of `bytes` size, not floats; the last argument is the table
  // or swap list.
  void (*inPlace)(float*, int, const std::int32_t*);
  void (*copy)(const float*, float*, int, const std::int32_t*);
  // The variant a processor must support before the member may run; the fixture checks it. Rows of
  // the first array leave it out and get this default.
  int slot = kSlotSse2;
};

// GoogleTest finds this overload through the namespace of Member and prints the name in failure
// messages instead of a byte dump of the struct.
void PrintTo(const Member& m, std::ostream* os) { *os << m.name; }

// The wrapped function is a template argument, not a runtime one, so each instantiation is an
// ordinary function whose address fits Member::inPlace. The count is passed on unchanged: for the
// 128-bit member n still means 16-byte elements, that is, pairs of doubles.
template <void (*F)(double*, int, const std::int32_t*)>
void InPlaceDouble(float* data, int n, const std::int32_t* t) {
  F(reinterpret_cast<double*>(data), n, t);
}
// The out-of-place counterpart, which gives double-based copies the signature of Member::copy.
template <void (*F)(const double*, double*, int, const std::int32_t*)>
void CopyDouble(const float* src, float* dst, int n, const std::int32_t* t) {
  F(reinterpret_cast<const double*>(src), reinterpret_cast<double*>(dst), n, t);
}

// Any member's signature (element pointer type, 32- or 64-bit count) seen as the above.
template <class T, class N>
void CallInPlace(void (*f)(T*, N, const std::int32_t*), float* data, int n, const std::int32_t* t) {
  // T and N are deduced from the type of f, so one helper serves members that differ in pointer
  // type and in count width. The int count is converted to N here; the sizes in these tests fit in
  // either type.
  f(reinterpret_cast<T*>(data), static_cast<N>(n), t);
}
// Deduction needs the source and destination to have the same element type, differing just in
// const.
template <class T, class N>
void CallCopy(void (*f)(const T*, T*, N, const std::int32_t*), const float* src, float* dst, int n,
              const std::int32_t* t) {
  f(reinterpret_cast<const T*>(src), reinterpret_cast<T*>(dst), static_cast<N>(n), t);
}
// Takes any function as an `auto` template argument and leaves its signature to CallInPlace to
// deduce. The result has the fixed signature a Member row needs, so a new variant needs a row but
// no wrapper of its own.
template <auto F>
void InPlaceOf(float* data, int n, const std::int32_t* t) {
  CallInPlace(F, data, n, t);
}
// The same for copies; CallCopy works out the element and count types.
template <auto F>
void CopyOf(const float* src, float* dst, int n, const std::int32_t* t) {
  CallCopy(F, src, dst, n, t);
}

// clang-format off
const Member kMembers[] = {
  {"BitReverseInPlace", 8, Form::kInPlace, Driver::kTable, BitReverseInPlace, nullptr},
  {"BitReverseCopy", 8, Form::kCopy, Driver::kTable, nullptr, BitReverseCopy},
  {"PermuteBlockBySwapList", 8, Form::kInPlace, Driver::kSwapList, PermuteBlockBySwapList, nullptr},
  {"PermuteBySwapListInPlace32", 4, Form::kInPlace, Driver::kSwapList, PermuteBySwapListInPlace32, nullptr},
  {"PermuteBySwapListInPlace32B", 4, Form::kInPlace, Driver::kSwapList, PermuteBySwapListInPlace32B, nullptr},
  {"PermuteBySwapListInPlace64", 8, Form::kInPlace, Driver::kSwapList, InPlaceDouble<PermuteBySwapListInPlace64>, nullptr},
  {"PermuteBySwapListInPlace64B", 8, Form::kInPlace, Driver::kSwapList, InPlaceDouble<PermuteBySwapListInPlace64B>, nullptr},
  {"PermuteBySwapListInPlace128", 16, Form::kInPlace, Driver::kSwapList, InPlaceDouble<PermuteBySwapListInPlace128>, nullptr},
  {"PermuteBySwapListCopy32", 4, Form::kCopy, Driver::kSwapList, nullptr, PermuteBySwapListCopy32},
  {"PermuteBySwapListCopy64", 8, Form::kCopy, Driver::kSwapList, nullptr, CopyDouble<PermuteBySwapListCopy64>},
  {"BitReverseInPlace32", 4, Form::kInPlace, Driver::kTable, BitReverseInPlace32, nullptr},
  {"BitReverseCopy32", 4, Form::kCopy, Driver::kTable, nullptr, BitReverseCopy32},
  {"BitReverseInPlace64", 8, Form::kInPlace, Driver::kTable, InPlaceDouble<BitReverseInPlace64>, nullptr},
  {"BitReverseCopy64", 8, Form::kCopy, Driver::kTable, nullptr, CopyDouble<BitReverseCopy64>},
  {"BitReverseInPlace128", 16, Form::kInPlace, Driver::kTable, InPlaceDouble<BitReverseInPlace128>, nullptr},
  {"BitReverseCopy128", 16, Form::kCopy, Driver::kTable, nullptr, CopyDouble<BitReverseCopy128>},
};
// clang-format on

// The copies of the other variants (their own names from VariantSse41 on).
// clang-format off
const Member kVariantMembers[] = {
  {"PermuteBySwapListInPlace32V2", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace32V2>, nullptr, kSlotSsse3},
  {"PermuteBySwapListInPlace32BV2", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace32BV2>, nullptr, kSlotSsse3},
  {"PermuteBySwapListInPlace64V2", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace64V2>, nullptr, kSlotSsse3},
  {"PermuteBySwapListInPlace64BV2", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace64BV2>, nullptr, kSlotSsse3},
  {"PermuteBySwapListInPlace128V2", 16, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace128V2>, nullptr, kSlotSsse3},
  {"PermuteBySwapListCopy32V2", 4, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteBySwapListCopy32V2>, kSlotSsse3},
  {"PermuteBySwapListCopy64V2", 8, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteBySwapListCopy64V2>, kSlotSsse3},
  {"BitReverseInPlace32V2", 4, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace32V2>, nullptr, kSlotSsse3},
  {"BitReverseCopy32V2", 4, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy32V2>, kSlotSsse3},
  {"BitReverseInPlace64V2", 8, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace64V2>, nullptr, kSlotSsse3},
  {"BitReverseCopy64V2", 8, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy64V2>, kSlotSsse3},
  {"BitReverseInPlace128V2", 16, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace128V2>, nullptr, kSlotSsse3},
  {"BitReverseCopy128V2", 16, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy128V2>, kSlotSsse3},
  {"PermuteBySwapListInPlace32V3", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace32V3>, nullptr, kSlotSse2InOrder},
  {"PermuteBySwapListInPlace32BV3", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace32BV3>, nullptr, kSlotSse2InOrder},
  {"PermuteBySwapListInPlace64V3", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace64V3>, nullptr, kSlotSse2InOrder},
  {"PermuteBySwapListInPlace64BV3", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace64BV3>, nullptr, kSlotSse2InOrder},
  {"PermuteBySwapListInPlace128V3", 16, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapListInPlace128V3>, nullptr, kSlotSse2InOrder},
  {"PermuteBySwapListCopy32V3", 4, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteBySwapListCopy32V3>, kSlotSse2InOrder},
  {"PermuteBySwapListCopy64V3", 8, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteBySwapListCopy64V3>, kSlotSse2InOrder},
  {"BitReverseInPlace32V3", 4, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace32V3>, nullptr, kSlotSse2InOrder},
  {"BitReverseCopy32V3", 4, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy32V3>, kSlotSse2InOrder},
  {"BitReverseInPlace64V3", 8, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace64V3>, nullptr, kSlotSse2InOrder},
  {"BitReverseCopy64V3", 8, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy64V3>, kSlotSse2InOrder},
  {"BitReverseInPlace128V3", 16, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace128V3>, nullptr, kSlotSse2InOrder},
  {"BitReverseCopy128V3", 16, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy128V3>, kSlotSse2InOrder},
  {"PermuteBySwapList32V4", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapList32V4>, nullptr, kSlotSse41},
  {"PermuteBlockBySwapList32V4", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBlockBySwapList32V4>, nullptr, kSlotSse41},
  {"PermuteBySwapList64V4", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapList64V4>, nullptr, kSlotSse41},
  {"PermuteBlockBySwapList64V4", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBlockBySwapList64V4>, nullptr, kSlotSse41},
  {"PermuteBlockBySwapList128V4", 16, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBlockBySwapList128V4>, nullptr, kSlotSse41},
  {"PermuteCopyBySwapList32V4", 4, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteCopyBySwapList32V4>, kSlotSse41},
  {"PermuteCopyBySwapList64V4", 8, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteCopyBySwapList64V4>, kSlotSse41},
  {"BitReverseInPlace32V4", 4, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace32V4>, nullptr, kSlotSse41},
  {"BitReverseCopy32V4", 4, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy32V4>, kSlotSse41},
  {"BitReverseInPlace64V4", 8, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace64V4>, nullptr, kSlotSse41},
  {"BitReverseCopy64V4", 8, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy64V4>, kSlotSse41},
  {"BitReverseInPlace128V4", 16, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace128V4>, nullptr, kSlotSse41},
  {"BitReverseCopy128V4", 16, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy128V4>, kSlotSse41},
  {"PermuteBySwapList32V5", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapList32V5>, nullptr, kSlotAvx},
  {"PermuteBlockBySwapList32V5", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBlockBySwapList32V5>, nullptr, kSlotAvx},
  {"PermuteBySwapList64V5", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapList64V5>, nullptr, kSlotAvx},
  {"PermuteBlockBySwapList64V5", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBlockBySwapList64V5>, nullptr, kSlotAvx},
  {"PermuteBlockBySwapList128V5", 16, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBlockBySwapList128V5>, nullptr, kSlotAvx},
  {"PermuteCopyBySwapList32V5", 4, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteCopyBySwapList32V5>, kSlotAvx},
  {"PermuteCopyBySwapList64V5", 8, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteCopyBySwapList64V5>, kSlotAvx},
  {"BitReverseInPlace32V5", 4, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace32V5>, nullptr, kSlotAvx},
  {"BitReverseCopy32V5", 4, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy32V5>, kSlotAvx},
  {"BitReverseInPlace64V5", 8, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace64V5>, nullptr, kSlotAvx},
  {"BitReverseCopy64V5", 8, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy64V5>, kSlotAvx},
  {"BitReverseInPlace128V5", 16, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace128V5>, nullptr, kSlotAvx},
  {"BitReverseCopy128V5", 16, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy128V5>, kSlotAvx},
  {"PermuteBySwapList32V6", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapList32V6>, nullptr, kSlotAvxFma},
  {"PermuteBlockBySwapList32V6", 4, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBlockBySwapList32V6>, nullptr, kSlotAvxFma},
  {"PermuteBySwapList64V6", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBySwapList64V6>, nullptr, kSlotAvxFma},
  {"PermuteBlockBySwapList64V6", 8, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBlockBySwapList64V6>, nullptr, kSlotAvxFma},
  {"PermuteBlockBySwapList128V6", 16, Form::kInPlace, Driver::kSwapList, InPlaceOf<PermuteBlockBySwapList128V6>, nullptr, kSlotAvxFma},
  {"PermuteCopyBySwapList32V6", 4, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteCopyBySwapList32V6>, kSlotAvxFma},
  {"PermuteCopyBySwapList64V6", 8, Form::kCopy, Driver::kSwapList, nullptr, CopyOf<PermuteCopyBySwapList64V6>, kSlotAvxFma},
  {"BitReverseInPlace32V6", 4, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace32V6>, nullptr, kSlotAvxFma},
  {"BitReverseCopy32V6", 4, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy32V6>, kSlotAvxFma},
  {"BitReverseInPlace64V6", 8, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace64V6>, nullptr, kSlotAvxFma},
  {"BitReverseCopy64V6", 8, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy64V6>, kSlotAvxFma},
  {"BitReverseInPlace128V6", 16, Form::kInPlace, Driver::kTable, InPlaceOf<BitReverseInPlace128V6>, nullptr, kSlotAvxFma},
  {"BitReverseCopy128V6", 16, Form::kCopy, Driver::kTable, nullptr, CopyOf<BitReverseCopy128V6>, kSlotAvxFma},
};
// clang-format on

// Fills element i with a pattern unique to (i, word): NaN-looking patterns included, so a move
// through float arithmetic would show.
void Fill(float* data, std::int64_t n, int words) {
  // Index i counts whole elements, so element i covers the floats from i * words to i * words +
  // words - 1.
  for (std::int64_t i = 0; i < n; ++i) {
    for (int w = 0; w < words; ++w) {
      // The word index takes the low two bits and i the bits above, which keeps words of one
      // element apart for up to four words, the 16-byte case. Element 1 word 0 is 0x7f800005. Even
      // at the largest size, 262144 elements, the sum stays below 0x7fc00000, so each pattern is a
      // signalling NaN, and arithmetic that quiets it would set a bit and be caught.
      const auto bits = static_cast<std::uint32_t>(0x7f800001u + (static_cast<std::uint32_t>(i) << 2) +
                                                   static_cast<std::uint32_t>(w));
      // Copied as bytes because storing through a float value could itself alter a signalling NaN.
      std::memcpy(data + i * words + w, &bits, 4);
    }
  }
}

// Runs a member on n elements with the data `offsetFloats` off 64-byte alignment; returns the
// result as raw words.
std::vector<std::uint32_t> Apply(const Member& m, std::int64_t n, std::size_t offsetFloats,
                                 int times = 1) {
  // A 16-byte element is four words, so n 8 needs a buffer of 32 floats.
  const int words = m.bytes / 4;
  const auto count = static_cast<std::size_t>(n * words);
  // Built even when the member will not be given it; the choice between table and nullptr comes
  // next.
  const auto table = m.driver == Driver::kTable ? TableFor(n) : SwapListFor(n);
  // The 8-point and smaller table members read no table, the swap-list copies below 8 no list.
  const bool readsNone = m.driver == Driver::kTable ? n <= 8 : (m.form == Form::kCopy && n < 8);
  // Passing nullptr turns the rule above into a check: a member that touched its table at these
  // sizes would fault. In-place swap-list members get their list at every size, including 1 and 2.
  const std::int32_t* t = readsNone ? nullptr : table.data();
  // The second buffer sits two floats further off alignment, modulo 16, so a copy sees its source
  // and destination at different alignments: offset 3 pairs with 5. For in-place members b is not
  // written, and its guards are simply checked along with those of a.
  GuardedBuffer a(count, offsetFloats), b(count, (offsetFloats + 2) % 16);
  Fill(a.data(), n, words);
  // Kept as integers and filled bytewise, so the later comparison is of exact bits.
  std::vector<std::uint32_t> original(count);
  std::memcpy(original.data(), a.data(), count * 4);
  // Each round takes the previous round's output as its input; with times 2 the permutation is
  // applied to its own result.
  for (int k = 0; k < times; ++k) {
    if (m.form == Form::kInPlace) {
      m.inPlace(a.data(), static_cast<int>(n), t);
    } else {
      m.copy(a.data(), b.data(), static_cast<int>(n), t);
      // Meaningful in the first round alone: from the second on, a holds a permuted result and is
      // expected to differ from `original`.
      if (k == 0) {
        EXPECT_EQ(0, std::memcmp(a.data(), original.data(), count * 4)) << m.name << " source";
      }
      // Brings the copy's result back into a, so both forms leave their final result in the same
      // buffer and the next round starts from it.
      std::memcpy(a.data(), b.data(), count * 4);
    }
  }
  // The guards surround the arrays, so this catches writes just outside them, which the comparison
  // of the contents cannot see.
  EXPECT_TRUE(a.GuardsIntact()) << m.name << " n " << n;
  EXPECT_TRUE(b.GuardsIntact()) << m.name << " n " << n;
  // Returned as integers because NaN floats never compare equal, which would make vector
  // comparison useless for these patterns.
  std::vector<std::uint32_t> out(count);
  std::memcpy(out.data(), a.data(), count * 4);
  return out;
}

// Runs each test below once per Member. The tests share no state: Apply makes fresh buffers and
// index data on each call.
class BitReversePermutation : public ::testing::TestWithParam<Member> {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no instruction the processor lacks
    // is reached.
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

// Sizes where a method changes: the small cases, one group (16), the copy walks' switches
// (65536 for 8- and 16-byte elements, 131072 for 4-byte ones).
std::vector<std::int64_t> SizesFor(const Member& m) {
  // All are powers of two, as Log2 and the builders need. Swap-list members stop at 4096, a 64 by
  // 64 block, while table members go on to the sizes added below.
  std::vector<std::int64_t> sizes = {1, 2, 4, 8, 16, 32, 64, 256, 4096};
  if (m.driver == Driver::kTable) {
    sizes.insert(sizes.end(), {65536, 131072});
    // For 4-byte elements the switch lies at 131072, so this adds one size beyond it; for the
    // wider elements 131072 already does that for 65536.
    if (m.bytes == 4) sizes.push_back(262144);
  }
  return sizes;
}

// Checks the definition directly against Reverse, independently of the table builders. For n 8,
// input element 1 (001) must be found at output position 4 (100).
TEST_P(BitReversePermutation, MovesEveryElementToItsReversedIndex) {
  const Member& m = GetParam();
  const int words = m.bytes / 4;
  for (std::int64_t n : SizesFor(m)) {
    const auto out = Apply(m, n, 0);
    const int bits = Log2(n);
    // Fill gives the same patterns for the same n and words, so this rebuilds the input Apply used
    // without Apply having to return it.
    std::vector<float> expected(static_cast<std::size_t>(n * words));
    Fill(expected.data(), n, words);
    // Mismatches are counted and reported once per size; an assertion per element could print
    // hundreds of thousands of lines.
    std::int64_t wrong = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t r = Reverse(i, bits);
      // Compares all bytes of the element at once, so an element whose words arrived in the wrong
      // order, or one half of which went elsewhere, counts as wrong.
      wrong += std::memcmp(&out[static_cast<std::size_t>(r * words)],
                           &expected[static_cast<std::size_t>(i * words)],
                           static_cast<std::size_t>(m.bytes)) != 0;
    }
    EXPECT_EQ(wrong, 0) << m.name << " n " << n;
  }
}

// Relies on rev(rev(i)) = i: a second application must restore the input. Correct placement itself
// is the previous test's job; this one shows that alignment does not change the result.
TEST_P(BitReversePermutation, TwiceIsTheIdentityAtEveryAlignment) {
  const Member& m = GetParam();
  const int words = m.bytes / 4;
  for (std::int64_t n : {std::int64_t{8}, std::int64_t{64}, std::int64_t{1024}}) {
    // The result at offset 0 is the reference for the offsets below.
    const auto aligned = Apply(m, n, 0);
    std::vector<std::uint32_t> input(static_cast<std::size_t>(n * words));
    Fill(reinterpret_cast<float*>(input.data()), n, words);
    // Offsets are in floats. Offsets 1 and 3 break even 8-byte alignment, while 2 keeps 8-byte but
    // not 16-byte alignment.
    for (std::size_t offset : {0u, 1u, 2u, 3u}) {
      EXPECT_EQ(Apply(m, n, offset), aligned) << m.name << " offset " << offset;
      // For copies the second application reads the first one's output, as Apply copies b back
      // into a between rounds.
      EXPECT_EQ(Apply(m, n, offset, 2), input) << m.name << " twice, offset " << offset;
    }
  }
}

// Names the generated tests after the member, so a single one can be picked with a test filter
// instead of by its index.
std::string MemberName(const ::testing::TestParamInfo<Member>& info) { return info.param.name; }

// The two instantiations use different prefixes, which GoogleTest requires for the same fixture.
INSTANTIATE_TEST_SUITE_P(Sse2, BitReversePermutation, ::testing::ValuesIn(kMembers), MemberName);
INSTANTIATE_TEST_SUITE_P(Variants, BitReversePermutation, ::testing::ValuesIn(kVariantMembers),
                         MemberName);

// Reads the 4096 elements as a 64 by 64 matrix. Reversing the 12-bit index r * 64 + c swaps its
// two 6-bit halves and reverses each, so the element lands in row rev(c), column rev(r). Row 1,
// column 2 is index 66 and moves to 16 * 64 + 32 = 1056.
TEST(PermuteBlockBySwapList, TransposesA64By64BlockWithBothCoordinatesReversed) {
  constexpr int kSide = 64;
  std::vector<std::uint64_t> block(kSide * kSide);
  for (int r = 0; r < kSide; ++r) {
    // Column and row occupy separate bits of the low word, as c stays below 256. The bit at 40
    // makes the high word nonzero, so a move that lost the upper half of an element would show.
    for (int c = 0; c < kSide; ++c) block[r * kSide + c] = (std::uint64_t{1} << 40) | (r << 8 | c);
  }
  auto list = SwapListFor(kSide * kSide);
  PermuteBlockBySwapList(reinterpret_cast<float*>(block.data()), kSide * kSide, list.data());
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      const auto at = static_cast<std::size_t>(Reverse(c, 6) * kSide + Reverse(r, 6));
      EXPECT_EQ(block[at], (std::uint64_t{1} << 40) | (r << 8 | c)) << r << " " << c;
    }
  }
}

// The smallest case with something to move: among indices 0 to 3, reversing two bits exchanges 1
// (01) and 2 (10), while 0 and 3 read the same both ways.
TEST(PermuteBlockBySwapList, FourElementsWithTheTwoZeroListExchangeTheMiddlePair) {
  std::uint64_t block[4] = {10, 11, 12, 13};
  // Written by hand rather than built by SwapListFor, so this case does not depend on the builder.
  const std::int32_t list[2] = {0, 0};
  PermuteBlockBySwapList(reinterpret_cast<float*>(block), 4, list);
  EXPECT_EQ(block[0], 10u);
  EXPECT_EQ(block[1], 12u);
  EXPECT_EQ(block[2], 11u);
  EXPECT_EQ(block[3], 13u);
}

}  // namespace
}  // namespace qx

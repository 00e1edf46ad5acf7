// The table members at complex order 28, where byte offsets pass 2^31 (2 GiB of data).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "transform/large/bit_reverse_permutation.h"
#include "transform/tables/bit_reverse_table.h"

namespace qx {
namespace {

// Swaps neighbouring bits, then pairs, nibbles, bytes and halves, giving an expected order that
// does not rely on the table under test.
std::uint32_t Reverse32(std::uint32_t v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0f0f0f0fu) | ((v & 0x0f0f0f0fu) << 4);
  v = ((v >> 8) & 0x00ff00ffu) | ((v & 0x00ff00ffu) << 8);
  return (v >> 16) | (v << 16);
}

TEST(BitReversePermutationLarge, OrderTwentyEightReachesPastTwoGibibytes) {
  constexpr int kOrder = 28;
  constexpr std::int64_t kN = std::int64_t{1} << kOrder;
  // The table takes 2^26 + 32 entries, a quarter of the element count plus 32.
  std::vector<std::int32_t> table((std::size_t{1} << (kOrder - 2)) + 32);
  BuildBitReverseTable(kOrder, table.data());
  std::unique_ptr<std::uint64_t[]> data(new std::uint64_t[kN]);
  // Each element is its own index with bit 40 set, so both 32-bit halves are nonzero (for i > 0)
  // and a lost or swapped half shows.
  for (std::int64_t i = 0; i < kN; ++i) data[i] = static_cast<std::uint64_t>(i) | (1ull << 40);

  auto expectReversed = [&](const std::uint64_t* out, const char* what) {
    std::int64_t wrong = 0;
    for (std::int64_t i = 0; i < kN; ++i) {
      const std::uint32_t r = Reverse32(static_cast<std::uint32_t>(i)) >> (32 - kOrder);
      // Keeping the low 28 bits, index 1 belongs at 2^27. Mismatches are counted to avoid 2^28
      // separate assertions.
      wrong += out[r] != (static_cast<std::uint64_t>(i) | (1ull << 40));
    }
    EXPECT_EQ(wrong, 0) << what;
  };

  BitReverseInPlace(reinterpret_cast<float*>(data.get()), static_cast<int>(kN), table.data());
  expectReversed(data.get(), "in place");

  // Copy back from the reversed array: the result is the identity order.
  std::unique_ptr<std::uint64_t[]> copy(new std::uint64_t[kN]);
  // Bit reversal is its own inverse, so permuting the already reversed data restores the original
  // order.
  BitReverseCopy(reinterpret_cast<const float*>(data.get()), reinterpret_cast<float*>(copy.get()),
                 static_cast<int>(kN), table.data());
  std::int64_t wrong = 0;
  for (std::int64_t i = 0; i < kN; ++i) {
    wrong += copy[i] != (static_cast<std::uint64_t>(i) | (1ull << 40));
  }
  EXPECT_EQ(wrong, 0) << "copy";
}

}  // namespace
}  // namespace qx

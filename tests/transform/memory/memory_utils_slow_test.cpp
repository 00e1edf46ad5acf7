// Clears whose byte count does not fit 32 bits (2 GiB and more of floats).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "transform/front_end/scaling.h"
#include "transform/memory/memory_utils.h"

namespace qx {
namespace {

// 2^29 + 3 floats: formed in 32 bits, 4 * count would wrap to 12 bytes. Every float of the
// range must be cleared and the floats after it left alone, through ZeroFloats and through
// ApplyScale's zero short cut (an order-29 array).
TEST(MemoryEntries, ZeroFloatsClearsCountsPastA32BitByteCount) {
  constexpr std::size_t kCount = (std::size_t{1} << 29) + 3;
  constexpr std::size_t kGuard = 16;
  for (bool throughScale : {false, true}) {
    std::unique_ptr<float, decltype(&std::free)> block(
        static_cast<float*>(std::malloc((kCount + kGuard) * sizeof(float))), &std::free);
    ASSERT_NE(block, nullptr);
    float* p = block.get();
    for (std::size_t i = 0; i < kCount; i += 1021) p[i] = 1.0f;
    p[kCount - 1] = 1.0f;
    for (std::size_t i = kCount; i < kCount + kGuard; ++i) p[i] = 2.0f;
    const int count = static_cast<int>(kCount);
    ASSERT_EQ(throughScale ? ApplyScale(0.0f, p, count) : ZeroFloats(p, count), StatusOk);
    for (std::size_t i = 0; i < kCount; i += 1021) ASSERT_EQ(p[i], 0.0f) << i;
    EXPECT_EQ(p[kCount - 1], 0.0f);
    for (std::size_t i = kCount; i < kCount + kGuard; ++i) ASSERT_EQ(p[i], 2.0f) << i;
  }
}

}  // namespace
}  // namespace qx

// The kernel groups of the other 128-bit variants against those of VariantSse2: every entry of
// both directions gives the SSE2 member's bits (the same operations in the same grouping), for
// random, integer-valued and signed-zero inputs, aligned or not, in place or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"
#include "support/variant_cpu.h"
#include "transform/front_end/kernel_table.h"

namespace qx {
namespace {

using test::GuardedBuffer;

// One row of the test: the slot is checked against the processor before either group is used. The
// groups are pointers into kKernelTable, so a row owns nothing.
struct GroupPair {
  const char* name;
  int slot;
  const KernelGroup* forward;
  const KernelGroup* inverse;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const GroupPair& g, std::ostream* os) { *os << g.name; }

const GroupPair kGroups[] = {
    {"Ssse3", kSlotSsse3, &kKernelTable.forwardSsse3, &kKernelTable.inverseSsse3},
    {"Sse2InOrder", kSlotSse2InOrder, &kKernelTable.forwardSse2InOrder,
     &kKernelTable.inverseSse2InOrder},
    {"Sse41", kSlotSse41, &kKernelTable.forwardSse41, &kKernelTable.inverseSse41},
};

enum class Fill { kRandom, kIntegers, kSignedZeros };

// The draw from the generator happens before the fill is looked at, so one seed yields the same
// underlying sequence for the three fills, and they differ just in how r is mapped.
std::vector<float> Input(std::size_t floats, Fill fill, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(floats);
  for (auto& f : v) {
    const float r = dist(rng);
    switch (fill) {
      case Fill::kRandom:
        f = r;
        break;
      case Fill::kIntegers:
        // The cast to int truncates toward zero: r = -0.3 gives -2.4 and then -2. Passing through
        // int also turns small negative values into +0, so negative zeros come from the next fill
        // alone.
        f = static_cast<float>(static_cast<int>(r * 8.0f));
        break;
      case Fill::kSignedZeros:
        f = r < 0.0f ? -0.0f : 0.0f;
        break;
    }
  }
  return v;
}

class KernelGroups : public ::testing::TestWithParam<GroupPair> {
 protected:
  // A skip in SetUp keeps the test body from running, so instructions the processor lacks are not
  // executed.
  void SetUp() override {
    if (!test::VariantRunsHere(GetParam().slot)) GTEST_SKIP() << "processor lacks the variant";
  }
};

// One entry of both groups, run on the same input at the given offset, in place or not.
struct Entry {
  // One of the two pointers is set per entry. Run takes the plain one if it is there, and then
  // ignores the scale.
  KernelFn plain = nullptr;
  ScaledKernelFn scaled = nullptr;
  float scale = 1.0f;
  void Run(const float* src, float* dst) const {
    if (plain != nullptr) {
      plain(src, dst);
    } else {
      scaled(src, dst, scale);
    }
  }
};

TEST_P(KernelGroups, EveryEntryGivesTheSse2MembersBits) {
  const GroupPair& g = GetParam();
  for (bool forward : {true, false}) {
    const KernelGroup& mine = forward ? *g.forward : *g.inverse;
    const KernelGroup& ref = forward ? kKernelTable.forwardSse2 : kKernelTable.inverseSse2;
    // Entry i handles 2^i points, and sub picks real, real scaled, complex or complex scaled. With
    // i = 5 and sub = 3 that is 32 complex values, so 64 floats.
    for (int i = 0; i < 6; ++i) {
      for (int sub = 0; sub < 4; ++sub) {
        const bool complex = sub >= 2;
        const std::size_t floats = (std::size_t{1} << i) * (complex ? 2 : 1);
        // 0.3 has no exact binary form, so a scale applied at a different step can show up as
        // different rounding. The plain entries ignore it and simply run twice.
        for (float scale : {1.0f, 0.3f}) {
          Entry a, b;
          a.scale = b.scale = scale;
          switch (sub) {
            case 0:
              a.plain = mine.realKernels[i];
              b.plain = ref.realKernels[i];
              break;
            case 1:
              a.scaled = mine.realScaledKernels[i];
              b.scaled = ref.realScaledKernels[i];
              break;
            case 2:
              a.plain = mine.complexKernels[i];
              b.plain = ref.complexKernels[i];
              break;
            default:
              a.scaled = mine.complexScaledKernels[i];
              b.scaled = ref.complexScaledKernels[i];
              break;
          }
          ASSERT_TRUE(a.plain != nullptr || a.scaled != nullptr) << sub << " " << i;
          for (Fill fill : {Fill::kRandom, Fill::kIntegers, Fill::kSignedZeros}) {
            // Since i stays below 7, i + 7 * sub is distinct for each table entry: i = 5, sub = 0
            // gives seed 155 and i = 0, sub = 1 gives 217.
            const auto x = Input(floats, fill, 31u * static_cast<unsigned>(i + 7 * sub));
            for (std::size_t offset : {0u, 1u, 2u}) {
              // The destination sits one float further than the source (offsets 1, 2, 3 against 0,
              // 1, 2), so the two do not share an alignment.
              GuardedBuffer src(floats, offset), out(floats, (offset + 1) % 4),
                  same(floats, offset), want(floats);
              std::memcpy(src.data(), x.data(), 4 * floats);
              std::memcpy(same.data(), x.data(), 4 * floats);
              b.Run(x.data(), want.data());
              a.Run(src.data(), out.data());
              a.Run(same.data(), same.data());
              const std::string where = std::string(forward ? "forward" : "inverse") +
                                        " sub-table " + std::to_string(sub) + " entry " +
                                        std::to_string(i) + " offset " + std::to_string(offset);
              // Comparing bytes tells -0 from +0, which a float comparison would treat as equal.
              // The check of src further down must follow the runs, as it shows that the
              // out-of-place call left its source alone.
              ASSERT_EQ(std::memcmp(out.data(), want.data(), 4 * floats), 0) << where;
              ASSERT_EQ(std::memcmp(same.data(), want.data(), 4 * floats), 0) << where;
              ASSERT_EQ(std::memcmp(src.data(), x.data(), 4 * floats), 0) << where;
              ASSERT_TRUE(out.GuardsIntact() && same.GuardsIntact()) << where;
            }
          }
        }
      }
    }
  }
}

// The last argument builds the test name suffix, so the names in kGroups must be unique and made
// of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Variants, KernelGroups, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<GroupPair>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace qx

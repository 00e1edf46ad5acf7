// Cache-size query and processor probes on a fake processor behind the CPUID seam.
#include "transform/processor_probes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "transform/memory_utils.h"

namespace qx {
namespace {

// A leaf-4 sub-leaf: type, line size, partitions, ways, sets.
struct CacheLevel {
  std::uint32_t type, line, partitions, ways, sets;
};

struct FakeProcessor {
  static inline bool intel = true;
  static inline std::uint32_t maxLeaf = 4;
  static inline std::uint32_t leaf2[4] = {1, 0, 0, 0};
  static inline std::vector<CacheLevel> caches;
  static inline std::uint32_t leaf1[4] = {0, 0, 0, 0};
  static inline int queries = 0;

  static void Query(std::uint32_t leaf, std::uint32_t subleaf, std::uint32_t r[4]) {
    ++queries;
    r[0] = r[1] = r[2] = r[3] = 0;
    if (leaf == 0) {
      r[0] = maxLeaf;
      std::memcpy(&r[1], intel ? "Genu" : "Auth", 4);
      std::memcpy(&r[3], intel ? "ineI" : "enti", 4);
      std::memcpy(&r[2], intel ? "ntel" : "cAMD", 4);
    } else if (leaf == 1) {
      std::memcpy(r, leaf1, sizeof leaf1);
    } else if (leaf == 2) {
      std::memcpy(r, leaf2, sizeof leaf2);
    } else if (leaf == 4 && subleaf < caches.size()) {
      const CacheLevel& c = caches[subleaf];
      r[0] = c.type | (1u << 26);
      r[1] = (c.line - 1) | ((c.partitions - 1) << 12) | ((c.ways - 1) << 22);
      r[2] = c.sets - 1;
    }
  }
};

class ProcessorProbes : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gCpuidQuery;
    gCpuidQuery = &FakeProcessor::Query;
    FakeProcessor::intel = true;
    FakeProcessor::maxLeaf = 4;
    const std::uint32_t leaf2[4] = {1, 0, 0, 0};
    std::memcpy(FakeProcessor::leaf2, leaf2, sizeof leaf2);
    // 32 KiB L1 data, 32 KiB L1 instruction, 1 MiB L2, 8 MiB L3.
    FakeProcessor::caches = {{1, 64, 1, 8, 64},
                             {2, 64, 1, 8, 64},
                             {3, 64, 1, 16, 1024},
                             {3, 64, 1, 16, 8192}};
    FakeProcessor::queries = 0;
    ResetCacheQueryForTesting();
  }
  void TearDown() override {
    gCpuidQuery = saved_;
    ResetCacheQueryForTesting();
  }

  static void Query(TransformStatus wantStatus, int wantSize) {
    int size = -5;
    EXPECT_EQ(QueryCacheSize(&size), wantStatus);
    EXPECT_EQ(size, wantSize);
  }

 private:
  CpuidFn saved_ = nullptr;
};

TEST_F(ProcessorProbes, LargestDataOrUnifiedCacheOfLeaf4IsKeptForTheProcess) {
  Query(StatusOk, 8 << 20);
  EXPECT_EQ(CacheQueryState(), StatusOk);
  const int asked = FakeProcessor::queries;
  FakeProcessor::caches.clear();  // a second call does not ask again
  Query(StatusOk, 8 << 20);
  EXPECT_EQ(FakeProcessor::queries, asked);
}

TEST_F(ProcessorProbes, InstructionCachesAndSubLeavesAfterTypeZeroDoNotCount) {
  FakeProcessor::caches = {{1, 64, 1, 8, 64}, {2, 64, 1, 16, 65536}, {0, 1, 1, 1, 1},
                           {3, 64, 1, 16, 65536}};
  Query(StatusOk, 32 << 10);
}

TEST_F(ProcessorProbes, NoDataOrUnifiedCacheIsUnknown) {
  FakeProcessor::caches = {{2, 64, 1, 8, 64}};
  Query(StatusCacheSizeUnknown, 0);
  Query(StatusCacheSizeUnknown, 0);
}

// Line 64 x ways 16 x sets 2^21 = 2 GiB: the product does not fit 32 bits (it wrapped to 0
// once, and 4 GiB + 1 MiB to 1 MiB); it counts as no size.
TEST_F(ProcessorProbes, CachesOf2GiBOrMoreCountAsNoSize) {
  const struct {
    std::uint32_t ways, sets;
  } cases[] = {{16, 1u << 21}, {32, (1u << 21) + 512}, {1, 0xffffffffu}};
  for (const auto& c : cases) {
    ResetCacheQueryForTesting();
    FakeProcessor::caches = {{1, 64, 1, 8, 64}, {3, 64, 1, c.ways, c.sets}};
    Query(StatusCacheSizeUnknown, 0);
  }
  // 2 GiB - 64 still fits.
  ResetCacheQueryForTesting();
  FakeProcessor::caches = {{3, 64, 1, 1, (1u << 25) - 1}};
  Query(StatusOk, 0x7fffffc0);
}

TEST_F(ProcessorProbes, AnotherVendorOrALowLeafHasNoCpuInfo) {
  FakeProcessor::intel = false;
  Query(StatusCpuInfoUnavailable, 0);
  FakeProcessor::intel = true;  // kept for the process
  Query(StatusCpuInfoUnavailable, 0);
  ResetCacheQueryForTesting();
  FakeProcessor::maxLeaf = 1;
  Query(StatusCpuInfoUnavailable, 0);
}

TEST_F(ProcessorProbes, NullOutChangesNothing) {
  EXPECT_EQ(QueryCacheSize(nullptr), StatusNullPointer);
  EXPECT_EQ(FakeProcessor::queries, 0);
  EXPECT_EQ(CacheQueryState(), 1);
  Query(StatusOk, 8 << 20);
}

// Below leaf 4 the leaf-2 descriptors give the size: the largest listed one wins, a register
// with bit 31 set or AL != 1 gives none.
TEST_F(ProcessorProbes, DescriptorsBelowLeaf4) {
  FakeProcessor::maxLeaf = 2;
  const struct {
    std::uint32_t regs[4];
    TransformStatus status;
    int size;
  } cases[] = {
      {{0x00002c01, 0, 0, 0x00000049}, StatusOk, 4 << 20},      // 0x2C not listed, 0x49 4 MiB
      {{0x00000001, 0x41004300, 0, 0}, StatusOk, 512 << 10},    // 512 KiB beats 128 KiB
      {{0x00000001, 0, 0x3d000000, 0}, StatusOk, 393216},       // the smaller tail entries
      {{0x00002c01, 0x00000030, 0, 0}, StatusCacheSizeUnknown, 0},
      {{0x00000001, 0x80000049, 0, 0}, StatusCacheSizeUnknown, 0},  // bit 31: no descriptors
      {{0x80004901, 0, 0, 0}, StatusCacheSizeUnknown, 0},
      {{0x00004902, 0, 0, 0}, StatusCacheSizeUnknown, 0},           // AL = 2
      {{0x00000001, 0, 0, 0}, StatusCacheSizeUnknown, 0},
  };
  for (const auto& c : cases) {
    ResetCacheQueryForTesting();
    std::memcpy(FakeProcessor::leaf2, c.regs, sizeof c.regs);
    SCOPED_TRACE(testing::Message() << std::hex << c.regs[0] << " " << c.regs[1]);
    Query(c.status, c.size);
  }
}

TEST_F(ProcessorProbes, FeatureRecordFollowsLeaf1) {
  // Family 6, model 0xA, stepping 7, type 0, extended model 3; SSE2, MMX, HTT with 2 logical;
  // SSE3, SSSE3, SSE4.1, AVX and OSXSAVE.
  FakeProcessor::leaf1[0] = 0x000306a7;
  FakeProcessor::leaf1[1] = 0x00020000;
  FakeProcessor::leaf1[2] = (1u << 0) | (1u << 9) | (1u << 19) | (1u << 27) | (1u << 28);
  FakeProcessor::leaf1[3] = (1u << 23) | (1u << 26) | (1u << 28);
  std::int32_t record[23];
  std::fill(record, record + 23, -7);
  CpuFillRecord(record);
  const std::int32_t want[23] = {6, 7, 0xA, 0, static_cast<std::int32_t>(FakeProcessor::leaf1[3]),
                                 1, 0, 1, -7, 0, 1, 1, 1, 0, 1, 2, 1, 0, 0, 3, 0, 1, 1};
  for (int i = 0; i < 23; ++i) EXPECT_EQ(record[i], want[i]) << "word " << i;
}

TEST(FloatingPointProbes, ControlFlagsRoundTripAndNanTests) {
  for (std::uint32_t cw : {0x033fu, 0x023fu, 0x103fu, 0x0c00u, 0x0b3eu}) {
    EXPECT_EQ(X87FlagsToControl(X87ControlToFlags(static_cast<std::uint16_t>(cw))), cw);
  }
  EXPECT_EQ(X87ControlToFlags(0x037f), kFpInvalid | kFpDenormal | kFpZeroDivide | kFpOverflow |
                                           kFpUnderflow | kFpInexact);
  EXPECT_EQ(X87ControlToFlags(0x0c7f) & (kFpRoundingMask | kFpPrecision24), 0x300u | kFpPrecision24);
  const std::uint32_t old = MxcsrUnderMask(0x6000, 0x6000);
  EXPECT_EQ(MxcsrRead() & 0x6000u, 0x6000u);
  MxcsrSetRounding(0x2000);
  EXPECT_EQ(MxcsrRead() & 0x6000u, 0x2000u);
  MxcsrLoad(old);
  EXPECT_EQ(DoubleIsNan(__builtin_nan("")), 1);
  EXPECT_EQ(DoubleIsNan(__builtin_inf()), 0);
  EXPECT_EQ(DoubleIsFinite(__builtin_inf()), 0);
  EXPECT_EQ(DoubleIsFinite(-0.0), 1);
}

}  // namespace
}  // namespace qx

// Cache-size query and processor probes on a fake processor behind the CPUID seam, and the
// probes and floating-point control routines on this processor.
#include "transform/memory/processor_probes.h"

#include <cpuid.h>
#include <gtest/gtest.h>
#include <x86intrin.h>

#include <bit>
#include <cstring>
#include <vector>

#include "transform/memory/memory_utils.h"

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

 protected:
  CpuidFn saved_ = nullptr;  // the processor's own CPUID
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

// Bit `bit` of register `reg` (0 EAX .. 3 EDX) of this processor's CPUID leaf 1.
bool HardwareLeaf1Bit(int reg, int bit) {
  unsigned r[4] = {};
  if (__get_cpuid(1, &r[0], &r[1], &r[2], &r[3]) == 0) return false;
  return ((r[reg] >> bit) & 1u) != 0;
}

// Each single-bit feature probe sees its own bit and no other, on the fake processor and on
// this one; AVX counts as usable only with both of its CPUID bits and the extended state saved.
TEST_F(ProcessorProbes, FeatureProbesReadTheirLeaf1BitsOnAFakeAndOnThisProcessor) {
  constexpr int kEcx = 2, kEdx = 3;
  const struct {
    const char* name;
    int (*probe)();
    int reg, bit;
    bool here;
  } probes[] = {
      {"TimeStampCounter", CpuHasTimeStampCounter, kEdx, 4, HardwareLeaf1Bit(kEdx, 4)},
      {"Mmx", CpuHasMmx, kEdx, 23, __builtin_cpu_supports("mmx") != 0},
      {"Sse", CpuHasSse, kEdx, 25, __builtin_cpu_supports("sse") != 0},
      {"Sse2", CpuHasSse2, kEdx, 26, __builtin_cpu_supports("sse2") != 0},
      {"Sse3", CpuHasSse3, kEcx, 0, __builtin_cpu_supports("sse3") != 0},
      {"Ssse3", CpuHasSsse3, kEcx, 9, __builtin_cpu_supports("ssse3") != 0},
      {"Sse41", CpuHasSse41, kEcx, 19, __builtin_cpu_supports("sse4.1") != 0},
      {"Sse42", CpuHasSse42, kEcx, 20, __builtin_cpu_supports("sse4.2") != 0},
      {"Movbe", CpuHasMovbe, kEcx, 22, __builtin_cpu_supports("movbe") != 0},
  };
  for (const auto& p : probes) {
    std::fill(std::begin(FakeProcessor::leaf1), std::end(FakeProcessor::leaf1), 0u);
    FakeProcessor::leaf1[p.reg] = 1u << p.bit;
    EXPECT_EQ(p.probe(), 1) << p.name;
    std::fill(std::begin(FakeProcessor::leaf1), std::end(FakeProcessor::leaf1), 0xffffffffu);
    FakeProcessor::leaf1[p.reg] = ~(1u << p.bit);
    EXPECT_EQ(p.probe(), 0) << p.name;
  }

  // XGETBV runs on this processor whatever the fake reports, so only where it may.
  const bool osxsave = HardwareLeaf1Bit(kEcx, 27);
  const int avxHere = __builtin_cpu_supports("avx") != 0 ? 1 : 0;
  const struct {
    std::uint32_t ecx;
    int want;
  } avx[] = {{0, 0}, {1u << 28, 0}, {1u << 27, 0}, {(1u << 27) | (1u << 28), avxHere}};
  for (const auto& c : avx) {
    if (!osxsave && (c.ecx >> 27 & 1u) != 0) continue;
    std::fill(std::begin(FakeProcessor::leaf1), std::end(FakeProcessor::leaf1), 0u);
    FakeProcessor::leaf1[kEcx] = c.ecx;
    EXPECT_EQ(CpuAvxUsable(), c.want) << std::hex << c.ecx;
  }

  gCpuidQuery = saved_;
  for (const auto& p : probes) EXPECT_EQ(p.probe(), p.here ? 1 : 0) << p.name << " here";
  EXPECT_EQ(CpuAvxUsable(), avxHere);
}

// Arithmetic through volatile operands and results, so that it runs where it is written: between
// the calls that load the control words, not folded or moved past them.
volatile float gA, gB, gResult;
volatile long double gLongA, gLongB, gLongResult;
float Quotient(float a, float b) {
  gA = a;
  gB = b;
  gResult = gA / gB;
  return gResult;
}
float Product(float a, float b) {
  gA = a;
  gB = b;
  gResult = gA * gB;
  return gResult;
}
long double LongQuotient(long double a, long double b) {
  gLongA = a;
  gLongB = b;
  gLongResult = gLongA / gLongB;
  return gLongResult;
}

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// MXCSR, the x87 control and status words, the time-stamp counter and denormals-are-zero on
// this processor; each control word is put back as it was.
TEST(FloatingPointProbes, ControlAndStatusRoutinesOnThisProcessor) {
  // MXCSR reset loads the default (round to nearest, all exceptions masked) and returns the
  // old value, flags included: 1/3 rounds toward zero before and to nearest after.
  const std::uint32_t mxcsr = MxcsrRead();
  MxcsrLoad(0x7F80);  // toward zero, all masked, no flags
  const std::uint32_t loaded = MxcsrRead();
  const float towardZero = Quotient(1.0f, 3.0f);
  const std::uint32_t old = MxcsrReset();
  const std::uint32_t reset = MxcsrRead();
  const float nearest = Quotient(1.0f, 3.0f);
  MxcsrLoad(mxcsr);
  EXPECT_EQ(loaded, 0x7F80u);
  EXPECT_EQ(old, 0x7F80u | 0x20u);  // precision (inexact) flag of the quotient
  EXPECT_EQ(reset, 0x1F80u);
  EXPECT_EQ(Bits(towardZero), 0x3EAAAAAAu);
  EXPECT_EQ(Bits(nearest), 0x3EAAAAABu);

  // x87 control word: precision in bits 9..8, rounding in bits 11..10.
  const std::uint16_t cw = X87ControlWord();
  X87ControlLoad(0x037F);  // 64-bit precision, to nearest, all masked
  const std::uint16_t cwLoaded = X87ControlWord();
  const std::uint16_t cwOld = X87ControlUnderMask(0x0C00, 0x0F00);  // 24 bits, toward zero
  const std::uint16_t cwMasked = X87ControlWord();
  const long double third24 = LongQuotient(1.0L, 3.0L);
  X87ControlBits(0x0300, 0x0300);  // 64-bit precision again
  const std::uint16_t cwBits = X87ControlWord();
  X87ControlBits(0x0300, 0x0300);  // already so: unchanged
  const std::uint16_t cwSame = X87ControlWord();
  const long double third64 = LongQuotient(1.0L, 3.0L);
  // Masks and rounding kept, precision 53.
  const std::uint32_t merged = X87ControlFlags(kFpPrecision53, kFpPrecision24 | kFpPrecision53);
  const std::uint16_t cwFlags = X87ControlWord();
  X87ControlLoad(cw);
  EXPECT_EQ(cwLoaded, 0x037F);
  EXPECT_EQ(cwOld, 0x037F);
  EXPECT_EQ(cwMasked, 0x0C7F);
  EXPECT_EQ(third24, static_cast<long double>(std::bit_cast<float>(0x3EAAAAAAu)));
  EXPECT_EQ(cwBits, 0x0F7F);
  EXPECT_EQ(cwSame, 0x0F7F);
  EXPECT_LT(third24, third64);
  EXPECT_EQ(merged, kFpInvalid | kFpDenormal | kFpZeroDivide | kFpOverflow | kFpUnderflow |
                        kFpInexact | kFpRoundingMask | kFpPrecision53);
  EXPECT_EQ(cwFlags, 0x0E7F);

  // x87 status word: exception flags in bits 5..0, as control flags in the flag layout.
  X87StatusWordAndClear();
  const std::uint16_t swClean = X87StatusWord();
  LongQuotient(1.0L, 0.0L);  // zero divide
  LongQuotient(1.0L, 3.0L);  // precision
  const std::uint16_t sw = X87StatusWord();
  const std::uint32_t swFlags = X87StatusFlags();
  const std::uint16_t swTaken = X87StatusWordAndClear();
  const std::uint16_t swCleared = X87StatusWord();
  LongQuotient(1.0L, 0.0L);
  const std::uint32_t swFlagsTaken = X87StatusFlagsAndClear();
  const std::uint32_t swFlagsCleared = X87StatusFlags();
  EXPECT_EQ(swClean & 0x3F, 0);
  EXPECT_EQ(sw & 0x3F, 0x24);
  EXPECT_EQ(swFlags, kFpZeroDivide | kFpInexact);
  EXPECT_EQ(swTaken & 0x3F, 0x24);
  EXPECT_EQ(swCleared & 0x3F, 0);
  EXPECT_EQ(swFlagsTaken, kFpZeroDivide);
  EXPECT_EQ(swFlagsCleared, 0u);

  // The time-stamp counter lies between two reads of its own.
  const std::uint64_t before = __rdtsc();
  const std::uint64_t stamp = ReadTimeStampCounter();
  const std::uint64_t after = __rdtsc();
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);

  // Denormals-are-zero (every processor with AVX has it): with it set a denormal operand
  // reads as zero.
  const int daz = DenormalsAreZeroSupported();
  if (__builtin_cpu_supports("avx")) {
    EXPECT_EQ(daz, 1);
  }
  if (daz == 1) {
    const float denormal = std::bit_cast<float>(0x00012345u);
    const std::uint32_t saved = MxcsrUnderMask(0x40, 0x40);
    const float flushed = Product(denormal, 1.0f);
    MxcsrLoad(saved);
    const float kept = Product(denormal, 1.0f);
    EXPECT_EQ(Bits(flushed), 0u);
    EXPECT_EQ(Bits(kept), 0x00012345u);
  }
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

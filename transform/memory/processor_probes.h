// Processor probes and the cache-size query of the 256-bit clear routines.
//
// QueryCacheSize asks the processor once per process (CPUID leaf 4, or the leaf-2 descriptors
// below it) for the size of its largest data or unified cache and keeps the answer. The probes
// all go through CpuidQuery, which runs the replaceable gCpuidQuery of memory_utils.h, so tests
// can put a fake processor under them. Only the query and the three probes it uses are called by
// the library; the others are kept for completeness.
#pragma once

#include <cstdint>

#include "transform/status.h"

namespace qx {

// Writes the cache size in bytes (0 when there is none) to out and returns the status of the
// first query: StatusOk, StatusCpuInfoUnavailable or StatusCacheSizeUnknown. A null out gives
// StatusNullPointer and changes nothing.
TransformStatus QueryCacheSize(int* out);
// Forgets the process-wide answer, so the next query asks the processor again. Tests only.
void ResetCacheQueryForTesting();
// 1 while the processor has not been asked, else the first query's status.
int CacheQueryState();

// {descriptor, size in bytes}, largest cache first, ended by descriptor 0.
struct CacheDescriptorSize {
  std::int32_t descriptor;
  std::int32_t bytes;
};
extern const CacheDescriptorSize kCacheDescriptorSizes[56];

// regs = EAX, EBX, ECX, EDX of CPUID(leaf, subleaf).
void CpuidQuery(int regs[4], int leaf, int subleaf);
int CpuidAvailable();
// EAX of leaf 0: the highest basic leaf.
int CpuidMaxLeaf();
// 1 when the leaf-0 vendor string is "GenuineIntel".
int CpuVendorMatches();
// The size of the first entry whose descriptor leaf 2 reports, or -1.
int CacheSizeFromDescriptors(const CacheDescriptorSize table[]);

// Feature probes (CPUID leaf 1 unless noted): 1 or 0.
int CpuHasTimeStampCounter();
int CpuHasMmx();
int CpuHasSse();
int CpuHasSse2();
int CpuHasSeveralLogicalProcessors();
int CpuHasSse3();
int CpuHasLongMode();  // extended leaf 0x80000001
int CpuHasSsse3();
int CpuHasSse41();
int CpuHasSse42();
int CpuHasMovbe();
int CpuAvxUsable();  // AVX and OSXSAVE set, and XGETBV(0) shows the SSE and AVX states saved
// 1 + EAX bits 31..26 of leaf 4 sub-leaf 0 when the highest basic leaf is at least 4, else 1.
int CpuCoresSharingCache();

// The 23 words of the processor record:
//   0 family  1 stepping  2 model  3 type  4 leaf-1 EDX  5 leaf-2 EAX  6 leaf-2 EDX  7 MMX
//   8 (left unwritten)  9 SSE  10 SSE2  11 several logical  12 SSE3  13 long mode  14 SSSE3
//   15 cores sharing a cache  16 SSE4.1  17 SSE4.2  18 extended family  19 extended model
//   20 MOVBE  21 AVX (ECX bit 28)  22 OS-saved extended state (ECX bit 27)
void CpuFillRecord(std::int32_t record[23]);

std::uint64_t ReadTimeStampCounter();

// MXCSR.
std::uint32_t MxcsrReset();  // returns the old value, loads 0x1F80
std::uint32_t MxcsrUnderMask(std::uint32_t value, std::uint32_t mask);  // returns the old value
std::uint32_t MxcsrRead();
void MxcsrSetRounding(std::uint32_t rounding);  // rounding field 0x6000
void MxcsrLoad(std::uint32_t value);

// x87 control and status words.
std::uint16_t X87ControlUnderMask(std::uint16_t value, std::uint16_t mask);  // returns the old
std::uint16_t X87ControlWord();
std::uint16_t X87StatusWord();
std::uint16_t X87StatusWordAndClear();
void X87ControlBits(std::uint16_t value, std::uint16_t mask);
void X87ControlLoad(std::uint16_t value);

// Control flags, one layout for control masks and status flags:
inline constexpr std::uint32_t kFpInexact = 0x1;
inline constexpr std::uint32_t kFpUnderflow = 0x2;
inline constexpr std::uint32_t kFpOverflow = 0x4;
inline constexpr std::uint32_t kFpZeroDivide = 0x8;
inline constexpr std::uint32_t kFpInvalid = 0x10;
inline constexpr std::uint32_t kFpDenormal = 0x80000;
inline constexpr std::uint32_t kFpRoundingMask = 0x300;    // control word bits 11..10 >> 2
inline constexpr std::uint32_t kFpPrecision24 = 0x20000;
inline constexpr std::uint32_t kFpPrecision53 = 0x10000;  // neither: 64 bits
inline constexpr std::uint32_t kFpAffineInfinity = 0x40000;

// Control word <-> control flags.
std::uint32_t X87ControlToFlags(std::uint16_t control);
std::uint16_t X87FlagsToControl(std::uint32_t flags);
// Merges (value & mask) | (flags & ~mask) into the control word; returns the merged flags.
std::uint32_t X87ControlFlags(std::uint32_t value, std::uint32_t mask);
std::uint32_t X87StatusFlags();          // exception flags of the status word (waiting store)
std::uint32_t X87StatusFlagsAndClear();  // without waiting, then clears them

int DoubleIsNan(double x);
int DoubleIsFinite(double x);
int DenormalsAreZeroSupported();

}  // namespace qx

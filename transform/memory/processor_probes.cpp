/*
 * Asks the processor through CPUID for its cache size and features, and reads or changes the
 * calling thread's MXCSR and x87 state. CPUID reads pass through CpuidQuery, so one replaced
 * gCpuidQuery reaches them all, while the inline assembly bypasses it and touches the real
 * processor. QueryCacheSize keeps its first answer, failures included, in two process-wide
 * atomics; the feature probes keep nothing and query again on each call. The masked setters read a
 * register, merge the caller's bits and load the result, and the flag functions translate between
 * hardware bit order and the kFp layout.
 */
#include "transform/memory/processor_probes.h"

#include <atomic>
#include <cstring>

#include "transform/memory/memory_utils.h"

namespace qx {

namespace {

// Shares one atomic with the stored statuses, so it must differ from every status the query can
// store; otherwise a finished query would look unasked.
constexpr int kNotAsked = 1;

// Guards gCacheSize: the size is written first and this state last with release order, so a reader
// that acquires a finished state also sees its size.
std::atomic<std::int32_t> gCacheQueryState{kNotAsked};
std::atomic<std::int32_t> gCacheSize{0};

// Runs a full CPUID for one register. Extended leaves such as 0x80000000 pass through int and turn
// back into the same unsigned value in CpuidQuery.
std::uint32_t Reg(int leaf, int subleaf, int index) {
  int r[4];
  CpuidQuery(r, leaf, subleaf);
  return static_cast<std::uint32_t>(r[index]);
}

int Bit(std::uint32_t word, int bit) { return static_cast<int>((word >> bit) & 1u); }

constexpr int kEax = 0, kEbx = 1, kEcx = 2, kEdx = 3;

// Largest data or unified cache of the leaf-4 sub-leaves, in 64 bits.
std::uint64_t LargestLeaf4Cache() {
  std::uint64_t largest = 0;
  // Type 0 normally ends the walk; the bound of 32 stops it when a processor, real or faked, never
  // reports that type.
  for (int i = 0; i < 32; ++i) {
    int r[4];
    CpuidQuery(r, 4, i);
    const auto eax = static_cast<std::uint32_t>(r[0]);
    const auto ebx = static_cast<std::uint32_t>(r[1]);
    const auto ecx = static_cast<std::uint32_t>(r[2]);
    const std::uint32_t type = eax & 0x1f;
    if (type == 0) break;
    if (type == 2) continue;  // instruction cache
    // Each field holds its count minus one: line size, partitions, ways, then sets in ECX. EBX
    // 0x01C0003F with ECX 63 gives 64 * 1 * 8 * 64 = 32768 bytes.
    const std::uint64_t size = std::uint64_t{(ebx & 0xfff) + 1} * (((ebx >> 12) & 0x3ff) + 1) *
                               ((ebx >> 22) + 1) * (std::uint64_t{ecx} + 1);
    if (size > largest) largest = size;
  }
  return largest;
}

}  // namespace

// clang-format off
const CacheDescriptorSize kCacheDescriptorSizes[56] = {
    {0xEC, 25165824},
    {0xEB, 18874368},
    {0x4D, 16777216},
    {0xEA, 12582912}, {0x4C, 12582912},
    {0xE4, 8388608}, {0xDE, 8388608}, {0x4B, 8388608}, {0x47, 8388608},
    {0x4E, 6291456}, {0x4A, 6291456},
    {0xE3, 4194304}, {0xDD, 4194304}, {0xD8, 4194304}, {0x49, 4194304}, {0x29, 4194304},
    {0x46, 4194304},
    {0x48, 3145728},
    {0xE2, 2097152}, {0xDC, 2097152}, {0xD7, 2097152}, {0xD2, 2097152}, {0x25, 2097152},
    {0x7D, 2097152}, {0x85, 2097152}, {0x45, 2097152},
    {0xD6, 1048576}, {0xD1, 1048576}, {0x23, 1048576}, {0x87, 1048576}, {0x7C, 1048576},
    {0x78, 1048576}, {0x84, 1048576}, {0x44, 1048576},
    {0xD0, 524288}, {0x22, 524288}, {0x7B, 524288}, {0x80, 524288}, {0x86, 524288},
    {0x3E, 524288}, {0x7F, 524288}, {0x83, 524288}, {0x43, 524288},
    {0x3D, 393216},
    {0x21, 262144}, {0x7A, 262144}, {0x82, 262144}, {0x3C, 262144}, {0x3F, 262144},
    {0x42, 262144},
    {0x3A, 196608},
    {0x79, 131072}, {0x39, 131072}, {0x3B, 131072}, {0x41, 131072},
    {0, 0},
};
// clang-format on

void CpuidQuery(int regs[4], int leaf, int subleaf) {
  std::uint32_t r[4];
  gCpuidQuery(static_cast<std::uint32_t>(leaf), static_cast<std::uint32_t>(subleaf), r);
  for (int i = 0; i < 4; ++i) regs[i] = static_cast<int>(r[i]);
}

int CpuidAvailable() { return 1; }

int CpuidMaxLeaf() { return static_cast<int>(Reg(0, 0, kEax)); }

int CpuVendorMatches() {
  int r[4];
  CpuidQuery(r, 0, 0);
  char vendor[12];
  // The vendor text lies in EBX, EDX, ECX order, hence r[1], r[3], r[2]. It has no terminator, so
  // the comparison takes exactly 12 bytes.
  std::memcpy(vendor, &r[1], 4);
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  return std::memcmp(vendor, "GenuineIntel", 12) == 0 ? 1 : 0;
}

int CacheSizeFromDescriptors(const CacheDescriptorSize table[]) {
  int r[4];
  CpuidQuery(r, 2, 0);
  // The low byte of EAX says how often leaf 2 must be run for the full list; only the single-run
  // form is handled.
  if ((r[0] & 0xff) != 1) return -1;
  // Room for the most that can be gathered: three bytes from EAX, whose low byte is the run count,
  // and four from each other register.
  std::uint8_t bytes[15];
  int count = 0;
  for (int reg = 0; reg < 4; ++reg) {
    const auto v = static_cast<std::uint32_t>(r[reg]);
    // A set bit 31 marks a register without valid descriptors.
    if ((v & 0x80000000u) != 0 || v == 0) continue;
    for (int b = reg == 0 ? 1 : 0; b < 4; ++b) bytes[count++] = (v >> (8 * b)) & 0xff;
  }
  if (count == 0) return -1;
  // The table is the outer loop, so its largest-first order decides, not the register order: with
  // 0x43 and 0x49 both reported, 0x49 is met first and 4194304 is returned. Zero bytes never
  // match, because descriptor 0 ends the loop.
  for (const CacheDescriptorSize* e = table; e->descriptor != 0; ++e) {
    for (int i = 0; i < count; ++i) {
      if (bytes[i] == (e->descriptor & 0xff)) return e->bytes;
    }
  }
  return -1;
}

TransformStatus QueryCacheSize(int* out) {
  if (out == nullptr) return StatusNullPointer;
  // Threads that arrive before the first store may each run the query; each then stores the answer
  // it found.
  const std::int32_t state = gCacheQueryState.load(std::memory_order_acquire);
  if (state != kNotAsked) {
    *out = gCacheSize.load(std::memory_order_relaxed);
    return static_cast<TransformStatus>(state);
  }
  TransformStatus status = StatusOk;
  std::int32_t size = 0;
  const int maxLeaf = CpuidAvailable() != 0 ? CpuidMaxLeaf() : 0;
  if (maxLeaf < 2 || CpuVendorMatches() == 0) {
    status = StatusCpuInfoUnavailable;
  } else if (maxLeaf < 4) {
    // Reached with a highest leaf of 2 or 3, where leaf 2 exists but leaf 4 does not.
    const int found = CacheSizeFromDescriptors(kCacheDescriptorSizes);
    if (found >= 0) {
      size = found;
    } else {
      status = StatusCacheSizeUnknown;
    }
  } else {
    // Formed in 64 bits: a cache of 2 GiB or more does not fit the int answer and counts as no
    // size, so the callers keep to ordinary stores.
    const std::uint64_t largest = LargestLeaf4Cache();
    if (largest == 0 || largest > 0x7fffffffu) {
      status = StatusCacheSizeUnknown;
    } else {
      size = static_cast<std::int32_t>(largest);
    }
  }
  // The size must be stored before the state, or another thread could see a finished query and
  // return a stale size. A failure stores size 0 and is kept too, so it is not retried.
  gCacheSize.store(size, std::memory_order_relaxed);
  gCacheQueryState.store(status, std::memory_order_release);
  *out = size;
  return status;
}

void ResetCacheQueryForTesting() {
  gCacheSize.store(0, std::memory_order_relaxed);
  gCacheQueryState.store(kNotAsked, std::memory_order_release);
}

int CacheQueryState() { return gCacheQueryState.load(std::memory_order_acquire); }

int CpuHasTimeStampCounter() { return Bit(Reg(1, 0, kEdx), 4); }
int CpuHasMmx() { return Bit(Reg(1, 0, kEdx), 23); }
int CpuHasSse() { return Bit(Reg(1, 0, kEdx), 25); }
int CpuHasSse2() { return Bit(Reg(1, 0, kEdx), 26); }
int CpuHasSeveralLogicalProcessors() {
  int r[4];
  CpuidQuery(r, 1, 0);
  const auto ebx = static_cast<std::uint32_t>(r[kEbx]);
  // Bit 28 alone is not enough: the count in EBX bits 23..16 must also exceed one.
  return Bit(static_cast<std::uint32_t>(r[kEdx]), 28) != 0 && ((ebx >> 16) & 0xff) > 1 ? 1 : 0;
}
int CpuHasSse3() { return Bit(Reg(1, 0, kEcx), 0); }
int CpuHasLongMode() {
  // Leaf 0x80000000 reports the highest extended leaf, so this check keeps the next query from
  // reading a leaf that does not exist. The comparison is unsigned, since these values are
  // negative as int.
  if (Reg(0x80000000, 0, kEax) < 0x80000001u) return 0;
  return Bit(Reg(0x80000001, 0, kEdx), 29);
}
int CpuHasSsse3() { return Bit(Reg(1, 0, kEcx), 9); }
int CpuHasSse41() { return Bit(Reg(1, 0, kEcx), 19); }
int CpuHasSse42() { return Bit(Reg(1, 0, kEcx), 20); }
int CpuHasMovbe() { return Bit(Reg(1, 0, kEcx), 22); }

int CpuAvxUsable() {
  const std::uint32_t ecx = Reg(1, 0, kEcx);
  // Must come before xgetbv, which raises an invalid-opcode fault when OSXSAVE (bit 27) is clear.
  if (Bit(ecx, 27) == 0 || Bit(ecx, 28) == 0) return 0;
  std::uint32_t lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 6u) == 6u ? 1 : 0;
}

int CpuCoresSharingCache() {
  if (CpuidMaxLeaf() < 4) return 1;
  // The field holds the count minus one: EAX 0x1C004121 has 7 in its top six bits and gives 8.
  return static_cast<int>(1 + (Reg(4, 0, kEax) >> 26));
}

// Element 8 keeps whatever the caller had there. Extended family and model are stored raw, not
// combined with the base fields: EAX 0x000906EA gives family 6, model 14, stepping 10 and extended
// model 9.
void CpuFillRecord(std::int32_t record[23]) {
  int r1[4], r2[4];
  CpuidQuery(r1, 1, 0);
  CpuidQuery(r2, 2, 0);
  const auto eax = static_cast<std::uint32_t>(r1[kEax]);
  const auto ecx = static_cast<std::uint32_t>(r1[kEcx]);
  record[0] = static_cast<std::int32_t>((eax >> 8) & 0xf);
  record[1] = static_cast<std::int32_t>(eax & 0xf);
  record[2] = static_cast<std::int32_t>((eax >> 4) & 0xf);
  record[3] = static_cast<std::int32_t>((eax >> 12) & 0x3);
  record[4] = r1[kEdx];
  record[5] = r2[kEax];
  record[6] = r2[kEdx];
  record[7] = CpuHasMmx();
  record[9] = CpuHasSse();
  record[10] = CpuHasSse2();
  record[11] = CpuHasSeveralLogicalProcessors();
  record[12] = CpuHasSse3();
  record[13] = CpuHasLongMode();
  record[14] = CpuHasSsse3();
  record[15] = CpuCoresSharingCache();
  record[16] = CpuHasSse41();
  record[17] = CpuHasSse42();
  record[18] = static_cast<std::int32_t>((eax >> 20) & 0xff);
  record[19] = static_cast<std::int32_t>((eax >> 16) & 0xf);
  record[20] = CpuHasMovbe();
  record[21] = Bit(ecx, 28);
  record[22] = Bit(ecx, 27);
}

std::uint64_t ReadTimeStampCounter() {
  std::uint32_t lo, hi;
  // rdtsc does not serialize, so neighbouring instructions may execute on either side of the
  // reading.
  __asm__ volatile("rdtsc" : "=a"(lo), "=d"(hi));
  return (std::uint64_t{hi} << 32) | lo;
}

std::uint32_t MxcsrRead() {
  std::uint32_t v;
  __asm__ volatile("stmxcsr %0" : "=m"(v));
  return v;
}

// The instruction faults if value sets a reserved MXCSR bit.
void MxcsrLoad(std::uint32_t value) { __asm__ volatile("ldmxcsr %0" : : "m"(value)); }

std::uint32_t MxcsrReset() {
  const std::uint32_t old = MxcsrRead();
  MxcsrLoad(0x1F80);
  return old;
}

std::uint32_t MxcsrUnderMask(std::uint32_t value, std::uint32_t mask) {
  const std::uint32_t old = MxcsrRead();
  // Bits outside mask stay as they were: old 0x1F80 with value and mask 0x6000 loads 0x7F80.
  MxcsrLoad((old & ~mask) | (value & mask));
  return old;
}

void MxcsrSetRounding(std::uint32_t rounding) {
  const std::uint32_t old = MxcsrRead();
  // The load is skipped when the field already matches. rounding must hold no bits outside 0x6000,
  // because it is merged unmasked.
  if ((old & 0x6000u) != rounding) MxcsrLoad((old & ~0x6000u) | rounding);
}

std::uint16_t X87ControlWord() {
  std::uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

// Unmasking an exception whose status flag is already set makes a later waiting x87 instruction
// raise it.
void X87ControlLoad(std::uint16_t value) { __asm__ volatile("fldcw %0" : : "m"(value)); }

std::uint16_t X87ControlUnderMask(std::uint16_t value, std::uint16_t mask) {
  const std::uint16_t old = X87ControlWord();
  X87ControlLoad(static_cast<std::uint16_t>((old & ~mask) | (value & mask)));
  return old;
}

std::uint16_t X87StatusWord() {
  std::uint16_t sw;
  __asm__ volatile("fnstsw %0" : "=m"(sw));
  return sw;
}

std::uint16_t X87StatusWordAndClear() {
  // The status must be read before fnclex, which wipes the exception flags.
  const std::uint16_t sw = X87StatusWord();
  __asm__ volatile("fnclex");
  return sw;
}

void X87ControlBits(std::uint16_t value, std::uint16_t mask) {
  const std::uint16_t cw = X87ControlWord();
  // value must lie within mask: a stray bit would defeat the comparison and be merged into the
  // control word. X87ControlUnderMask, by contrast, masks value itself.
  if ((cw & mask) != value) X87ControlLoad(static_cast<std::uint16_t>((cw & ~mask) | value));
}

namespace {

// Exception bits, in control-word / status-word order (IM/IE .. PM/PE) and as flags.
constexpr std::uint32_t kExceptionFlags[6] = {kFpInvalid,  kFpDenormal,  kFpZeroDivide,
                                              kFpOverflow, kFpUnderflow, kFpInexact};

// Looks only at bits 0..5, so a whole control or status word may be passed. Word 0x05 gives
// kFpInvalid | kFpZeroDivide, 0x18.
std::uint32_t ExceptionsToFlags(std::uint32_t word) {
  std::uint32_t flags = 0;
  for (int i = 0; i < 6; ++i) {
    if ((word >> i) & 1u) flags |= kExceptionFlags[i];
  }
  return flags;
}

}  // namespace

// Control word 0x027F becomes 0x9001F: all six exception flags (0x8001F) plus kFpPrecision53, with
// rounding bits zero.
std::uint32_t X87ControlToFlags(std::uint16_t control) {
  std::uint32_t flags = ExceptionsToFlags(control);
  flags |= (std::uint32_t{control} >> 2) & kFpRoundingMask;
  switch ((control >> 8) & 3) {
    case 0:
      flags |= kFpPrecision24;
      break;
    case 2:
      flags |= kFpPrecision53;
      break;
    default:  // 3: 64 bits (1 is reserved and read as 64 bits too)
      break;
  }
  if (control & 0x1000) flags |= kFpAffineInfinity;
  return flags;
}

// Builds the word from the flags alone, so control bits without a flag are dropped: 0x9001F gives
// 0x023F. If both precision flags are set, kFpPrecision24 wins.
std::uint16_t X87FlagsToControl(std::uint32_t flags) {
  std::uint32_t cw = 0;
  for (int i = 0; i < 6; ++i) {
    if (flags & kExceptionFlags[i]) cw |= 1u << i;
  }
  cw |= (flags & kFpRoundingMask) << 2;
  if (flags & kFpPrecision24) {
    cw |= 0u << 8;
  } else if (flags & kFpPrecision53) {
    cw |= 2u << 8;
  } else {
    cw |= 3u << 8;
  }
  if (flags & kFpAffineInfinity) cw |= 0x1000;
  return static_cast<std::uint16_t>(cw);
}

std::uint32_t X87ControlFlags(std::uint32_t value, std::uint32_t mask) {
  // The merge happens in flag layout, so value and mask are kFp flags, not hardware bits. The
  // result may carry bits of value that have no place in the control word.
  const std::uint32_t merged = (value & mask) | (X87ControlToFlags(X87ControlWord()) & ~mask);
  X87ControlLoad(X87FlagsToControl(merged));
  return merged;
}

std::uint32_t X87StatusFlags() {
  std::uint16_t sw;
  // The waiting form lets a pending unmasked exception be raised before the store.
  __asm__ volatile("fstsw %0" : "=m"(sw));
  return ExceptionsToFlags(sw);
}

std::uint32_t X87StatusFlagsAndClear() {
  std::uint16_t sw;
  // Both instructions share one asm statement, so the compiler cannot place other x87 work between
  // reading and clearing.
  __asm__ volatile("fnstsw %0\n\tfnclex" : "=m"(sw));
  return ExceptionsToFlags(sw);
}

int DoubleIsNan(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, 8);
  // An all-ones exponent with a nonzero fraction is a NaN; infinity has a zero fraction and gives
  // 0.
  return ((bits >> 52) & 0x7ff) == 0x7ff && (bits & ((std::uint64_t{1} << 52) - 1)) != 0 ? 1 : 0;
}

int DoubleIsFinite(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, 8);
  return ((bits >> 52) & 0x7ff) != 0x7ff ? 1 : 0;
}

int DenormalsAreZeroSupported() {
  // fxsave writes 512 bytes and faults unless the address is 16-byte aligned.
  alignas(16) std::uint8_t area[512] = {};
  __asm__ volatile("fxsave %0" : "=m"(area));
  std::uint32_t mask;
  // Bytes 28..31 of the image hold the mask of writable MXCSR bits. Zero comes from processors
  // that report no mask and counts as unsupported; bit 6 is denormals-are-zero.
  std::memcpy(&mask, area + 28, 4);
  return mask != 0 && (mask & 0x40u) != 0 ? 1 : 0;
}

}  // namespace qx

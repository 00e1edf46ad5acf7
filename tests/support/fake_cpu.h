// A fake processor behind the transform library's CPUID seam (gCpuidQuery): its vendor, the
// leaf-2 descriptor register, the cores sharing the cache in leaf 4, and a count of queries.
// ScopedFakeCpu installs it (with the defaults below) for one test.
#pragma once

#include <cstdint>
#include <cstring>

#include "transform/memory/memory_utils.h"

namespace qx::test {

struct FakeCpu {
  static inline bool intel = true;
  static inline std::uint32_t leaf2Eax = 0x00490001;  // AL = 1, descriptor 0x49 (4 MiB)
  static inline std::uint32_t sharingMinusOne = 1;    // two cores share it
  static inline int queries = 0;

  static void Query(std::uint32_t leaf, std::uint32_t, std::uint32_t r[4]) {
    ++queries;
    r[0] = r[1] = r[2] = r[3] = 0;
    if (leaf == 0) {
      r[0] = 4;
      std::memcpy(&r[1], intel ? "Genu" : "Auth", 4);
      std::memcpy(&r[3], intel ? "ineI" : "enti", 4);
      std::memcpy(&r[2], intel ? "ntel" : "cAMD", 4);
    } else if (leaf == 2) {
      r[0] = leaf2Eax;
    } else if (leaf == 4) {
      r[0] = sharingMinusOne << 26;
    }
  }
  // Leaf 2 reporting one descriptor byte.
  static void Descriptor(std::uint32_t byte) { leaf2Eax = (byte << 8) | 1; }
};

class ScopedFakeCpu {
 public:
  ScopedFakeCpu() : saved_(gCpuidQuery) {
    gCpuidQuery = &FakeCpu::Query;
    FakeCpu::intel = true;
    FakeCpu::leaf2Eax = 0x00490001;
    FakeCpu::sharingMinusOne = 1;
    FakeCpu::queries = 0;
  }
  ~ScopedFakeCpu() { gCpuidQuery = saved_; }
  ScopedFakeCpu(const ScopedFakeCpu&) = delete;
  ScopedFakeCpu& operator=(const ScopedFakeCpu&) = delete;

 private:
  CpuidFn saved_;
};

}  // namespace qx::test

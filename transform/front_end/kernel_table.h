// kKernelTable: the fixed-size kernels of every variant and direction, 296 entry points in 12
// KernelGroups. Entry i of a sub-table transforms 2^i points (real values in the real
// sub-tables, complex values in the complex ones):
//
//   group  = | realKernels[6] | realScaledKernels[6] | complexKernels[C] | complexScaledKernels[C]
//   |
//            C = 6 in the 128-bit variants, 7 (up to 64 points) in VariantAvx and VariantAvxFma
//
//   entry    0        24       48           72      96     122       148 ... 270 ... 295
//   group    fwd Sse2 fwd Ssse3 fwd Sse2InO fwd Sse41 fwd Avx fwd AvxFma inverse, same order
//
// Forward real kernels write a KernelSpectrum [DC, Nyquist, Re 1, Im 1, ...]; inverse real
// kernels read one. Groups of variants whose kernels are not built yet hold nulls.
#pragma once

#include <cstddef>

#include "transform/kernels/kernels.h"

namespace qx {

template <int ComplexEntries>
struct KernelGroupOf {
  KernelFn realKernels[6];
  ScaledKernelFn realScaledKernels[6];
  KernelFn complexKernels[ComplexEntries];
  ScaledKernelFn complexScaledKernels[ComplexEntries];
};

using KernelGroup = KernelGroupOf<6>;      // the four 128-bit variants
using KernelGroupWide = KernelGroupOf<7>;  // VariantAvx, VariantAvxFma

struct KernelTable {
  KernelGroup forwardSse2;
  KernelGroup forwardSsse3;
  KernelGroup forwardSse2InOrder;
  KernelGroup forwardSse41;
  KernelGroupWide forwardAvx;
  KernelGroupWide forwardAvxFma;
  KernelGroup inverseSse2;
  KernelGroup inverseSsse3;
  KernelGroup inverseSse2InOrder;
  KernelGroup inverseSse41;
  KernelGroupWide inverseAvx;
  KernelGroupWide inverseAvxFma;
};

static_assert(sizeof(KernelTable) == 296 * sizeof(void*));
static_assert(offsetof(KernelTable, forwardAvx) == 96 * sizeof(void*));
static_assert(offsetof(KernelTable, inverseSse2) == 148 * sizeof(void*));
static_assert(offsetof(KernelTable, inverseAvx) == 244 * sizeof(void*));
static_assert(offsetof(KernelTable, inverseAvxFma) == 270 * sizeof(void*));

extern const KernelTable kKernelTable;

}  // namespace qx

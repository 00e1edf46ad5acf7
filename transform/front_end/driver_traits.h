// Order bands of the real transform drivers, per processor variant (both directions use the
// same bands). The RealSpec builder takes its table bands from here too, so drivers and specs
// agree.
//
//   real order:  0 ... 4        ... kLastComplexKernelOrder  ... kLastMidOrder   kPassesOrder   ...
//   29
//                real kernels   complex kernels (no core      mid-size core    bit reversal
//                large-size (no tables)    tables; split tables only)    (direct band)    + passes
//                transform
#pragma once

#include "transform/variant.h"

namespace qx {

template <typename V>
struct DriverTraits;

// Fields of every specialisation:
//   kLastRealKernelOrder     last order run by a real kernel
//   kLastComplexKernelOrder  last order whose complex FFT is a kernel of the kernel table
//   kLastMidOrder            last order of the mid-size complex core
//   kPassesOrder             the order run by bit reversal + passes (0: none)
//   kFirstLargeOrder         first order of the large-size transform
//   kComplexKernelEntries    entries of the complex sub-tables of the variant's kernel groups
//   kLastBuiltOrder          last order whose transforms this build provides; specs of higher
//                            orders are refused (sizes are still reported)
template <>
struct DriverTraits<VariantSse2> {
  static constexpr int kLastRealKernelOrder = 4;
  static constexpr int kLastComplexKernelOrder = 6;
  static constexpr int kLastMidOrder = 16;
  static constexpr int kPassesOrder = 17;
  static constexpr int kFirstLargeOrder = 18;
  static constexpr int kComplexKernelEntries = 6;
  static constexpr int kLastBuiltOrder = 29;
};

template <>
struct DriverTraits<VariantSsse3> {
  static constexpr int kLastRealKernelOrder = 4;
  static constexpr int kLastComplexKernelOrder = 6;
  static constexpr int kLastMidOrder = 17;
  static constexpr int kPassesOrder = 18;
  static constexpr int kFirstLargeOrder = 19;
  static constexpr int kComplexKernelEntries = 6;
  static constexpr int kLastBuiltOrder = 29;
};

template <>
struct DriverTraits<VariantSse2InOrder> {
  static constexpr int kLastRealKernelOrder = 4;
  static constexpr int kLastComplexKernelOrder = 6;
  static constexpr int kLastMidOrder = 15;
  static constexpr int kPassesOrder = 16;
  static constexpr int kFirstLargeOrder = 17;
  static constexpr int kComplexKernelEntries = 6;
  static constexpr int kLastBuiltOrder = 29;
};

template <>
struct DriverTraits<VariantSse41> {
  static constexpr int kLastRealKernelOrder = 4;
  static constexpr int kLastComplexKernelOrder = 6;
  static constexpr int kLastMidOrder = 18;
  static constexpr int kPassesOrder = 0;
  static constexpr int kFirstLargeOrder = 19;
  static constexpr int kComplexKernelEntries = 6;
  static constexpr int kLastBuiltOrder = 29;
};

template <>
struct DriverTraits<VariantAvx> {
  static constexpr int kLastRealKernelOrder = 4;
  static constexpr int kLastComplexKernelOrder = 7;
  static constexpr int kLastMidOrder = 19;
  static constexpr int kPassesOrder = 0;
  static constexpr int kFirstLargeOrder = 20;
  static constexpr int kComplexKernelEntries = 7;
  static constexpr int kLastBuiltOrder = 29;
};

template <>
struct DriverTraits<VariantAvxFma> : DriverTraits<VariantAvx> {};

}  // namespace qx

// Per-variant numbers of the 128-bit split-array transforms and passes: those of the variant's
// interleaved passes (vector operations, radix-8 constant, stage plan, prefetch distance of the
// passes' first stage), plus the two step forms in which the members differ.
#pragma once

#include <type_traits>

#include "transform/passes/pass_traits.h"
#include "transform/variant.h"

namespace qx {
namespace {

template <typename V>
struct SplitArrayTraits : PassTraits<V> {
  // The VariantSse2 forward passes finish in the work area and copy the result out; every
  // other member's last stage writes the arrays directly.
  static constexpr bool kForwardPassesCopyOut = std::is_same_v<V, VariantSse2>;

  // Whether the radix-4 stages after the span-16 one, and the radix-4 last stage into aligned
  // arrays, take two twiddle records (eight values of k) per step instead of one.
  static constexpr bool kTwoRecordSteps = !std::is_same_v<V, VariantSse2>;
};

}  // namespace
}  // namespace qx

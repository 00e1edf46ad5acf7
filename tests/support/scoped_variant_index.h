// Points the transform entry points at one dispatch slot for the life of the object and puts
// the processor index back afterwards. The library never writes the index; tests that run a
// slot through the entry points do it through this alone.
#pragma once

#include <cstdint>

#include "transform/front_end/dispatch.h"

namespace qx::test {

class ScopedVariantIndex {
 public:
  explicit ScopedVariantIndex(int slot) : saved_(gVariantIndex) { gVariantIndex = slot; }
  ~ScopedVariantIndex() { gVariantIndex = saved_; }
  ScopedVariantIndex(const ScopedVariantIndex&) = delete;
  ScopedVariantIndex& operator=(const ScopedVariantIndex&) = delete;

 private:
  std::int32_t saved_;
};

}  // namespace qx::test

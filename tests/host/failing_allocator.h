// A global allocator for the host tests that can be told to fail allocations of one size, so
// that "out of memory" paths can be driven deterministically.
#pragma once

#include <cstddef>

namespace qx::test {

// While non-zero, operator new throws std::bad_alloc for requests of exactly this size.
void FailAllocationsOfSize(std::size_t size);

class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(std::size_t size) { FailAllocationsOfSize(size); }
  ~ScopedAllocationFailure() { FailAllocationsOfSize(0); }
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

// Counts the allocations made through operator new while it lives, and the largest request.
class AllocationWatch {
 public:
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;
  std::size_t count() const;
  std::size_t largest() const;
};

}  // namespace qx::test

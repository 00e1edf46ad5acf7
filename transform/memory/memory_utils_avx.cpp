// Copy, clear and fill bodies of VariantAvx.
#include "transform/memory/memory_utils.h"
#include "transform/memory/memory_utils_256_body.h"

namespace qx {

// From 256 bytes, one unaligned 32-byte move covers the head and dst then advances to a 32-byte
// boundary.
void CopyBlockV5(const void* src, void* dst, std::size_t n) { CopyBlockAvxBody(src, dst, n); }
void CopyBlockByStringMoveV5(const void* src, void* dst, std::size_t n) {
  CopyBlockByStringMoveBody(src, dst, n);
}
void ZeroBlockV5(void* p, std::size_t n) { ZeroBlockBody(p, n); }
// ZeroBlockV5 takes over when the cache query fails or n does not exceed the size it reports.
void ZeroBlockNonTemporalV5(void* p, std::size_t n) {
  ZeroBlockNonTemporalBody<&ZeroBlockV5>(p, n);
}
// A count of 0 writes nothing.
void FillInt32V5(std::int32_t value, std::int32_t* dst, std::size_t count) {
  FillElementsBody(value, dst, count);
}
void FillInt16V5(std::int16_t value, std::int16_t* dst, std::size_t count) {
  FillElementsBody(value, dst, count);
}
void FillInt8V5(std::int8_t value, std::int8_t* dst, std::size_t count) {
  FillElementsBody(value, dst, count);
}

}  // namespace qx

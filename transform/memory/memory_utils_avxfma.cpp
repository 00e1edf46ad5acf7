// Copy, clear and fill bodies of VariantAvxFma.
#include "transform/memory/memory_utils.h"
#include "transform/memory/memory_utils_256_body.h"

namespace qx {

// Only from 225 bytes are single bytes moved first to align dst to 32; the vector moves accept any
// alignment.
void CopyBlockV6(const void* src, void* dst, std::size_t n) { CopyBlockAvxFmaBody(src, dst, n); }
// The direction flag is cleared so the move runs upwards, and set again afterwards if it was set.
void CopyBlockByStringMoveV6(const void* src, void* dst, std::size_t n) {
  CopyBlockByStringMoveBody(src, dst, n);
}
void ZeroBlockV6(void* p, std::size_t n) { ZeroBlockBody(p, n); }
void ZeroBlockNonTemporalV6(void* p, std::size_t n) {
  ZeroBlockNonTemporalBody<&ZeroBlockV6>(p, n);
}
void FillInt32V6(std::int32_t value, std::int32_t* dst, std::size_t count) {
  FillElementsBody(value, dst, count);
}
void FillInt16V6(std::int16_t value, std::int16_t* dst, std::size_t count) {
  FillElementsBody(value, dst, count);
}
// Any dst counts as aligned for one-byte elements.
void FillInt8V6(std::int8_t value, std::int8_t* dst, std::size_t count) {
  FillElementsBody(value, dst, count);
}

}  // namespace qx

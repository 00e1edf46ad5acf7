// Status codes of the transform library's checking operations.
//
// Every checking operation tests its arguments in a fixed order (the RealSpec pointer, its tag, the
// data pointers, then sizes) and returns the first failing status before it writes anything.
// Kernels, passes, split passes, large-size routines and table builders check nothing.
#pragma once

#include <cstdint>

namespace qx {

enum TransformStatus : std::int32_t {
  StatusOk = 0,
  StatusBadSize = -6,       // a length or count below 1
  StatusNullPointer = -8,   // a required pointer is null
  StatusNoMemory = -9,      // an aligned allocation failed
  StatusBadOrder = -15,     // transform order outside 0 to 29
  StatusBadScaleFlag = -16, // scaling flag other than 1, 2, 4 or 8
  StatusBadSpec = -17,      // the RealSpec tag is not kRealSpecTag
  StatusCpuInfoUnavailable = 36,  // cache-size query only
  StatusCacheSizeUnknown = 37,    // cache-size query only
};

}  // namespace qx

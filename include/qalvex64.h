// QALVEX64: the library's one public header (exports and host interfaces).
#pragma once

#include <cstdint>

#if defined(QX_BUILDING_LIBRARY)
#define QX_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define QX_EXPORT extern "C"
#endif

// Gain-reduction and state values of both engines, 20 float words.
struct MeterBlock {
  float words[20];
};
static_assert(sizeof(MeterBlock) == 80);

// RealSpec: everything a real transform of one order and one scaling needs, built once and then
// only read (concurrent transforms may share a spec as long as their buffers differ).
//
// A spec block is laid out from its first 64-byte boundary:
//
//   +0     header (kRealSpecHeaderBytes = 136 bytes, zeroed on initialisation)
//   +136   bit-reversal table (direct and large bands), then each further table at the first
//          64-byte boundary after the previous one's reservation:
//            direct band:   BitReverseTable | StageTwiddleTable | forward split | inverse split
//            large band:    bit-reversal table | stage twiddles | column twiddles | splits
//            orders 5, 6:   forward split | inverse split (from spec + 192)
//            orders 0 to 4: nothing
//
// The tables are laid out for the processor variant that built the RealSpec; a spec is valid only
// with the drivers of that variant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/status.h"

namespace qx {

inline constexpr std::int32_t kRealSpecTag = 6;
inline constexpr int kMaxRealOrder = 29;
inline constexpr int kRealSpecHeaderBytes = 136;

// Scaling flags of a spec (exactly one of them).
enum ScaleFlag : std::int32_t {
  ScaleForwardByN = 1,   // forward output times 1/n
  ScaleInverseByN = 2,   // inverse output times 1/n (the FIR convolver's choice)
  ScaleBothBySqrtN = 4,  // both directions times 1/sqrt(n)
  ScaleNone = 8,         // no scaling
};

struct alignas(64) RealSpec {
  std::int32_t tag;           // kRealSpecTag while valid; 0 after release or a rejected flag
  std::int32_t order;         // log2 of the real length n, 0 to 29
  std::int32_t scaleForward;  // 1: the forward transform multiplies its output by scale
  std::int32_t scaleInverse;  // 1: the inverse transform multiplies its output by scale
  float scale;                // 1/n, 1/sqrt(n) or 0 (ScaleNone)
  std::int32_t hint;          // the creator's hint; stored, read by no operation
  std::int32_t workBytes;     // work bytes a transform needs when its caller passes none
  std::int32_t owned;         // 1: made by CreateRealSpec, release frees the block
  const std::int32_t* bitReverseTable;  // BitReverseTable or BlockedBitReverseTable (order 7+)
  const float* stageTwiddles;           // StageTwiddleTable of the complex core (order 7+)
  const float* forwardSplitTwiddles;    // SplitTwiddleTable of the forward post-pass (order 5+)
  const float* inverseSplitTwiddles;    // SplitTwiddleTable of the inverse pre-pass (order 5+)
  const float* columnTwiddles[3];       // ColumnTwiddleTable per large-size level
  std::byte reserved[kRealSpecHeaderBytes - 88];  // rest of the header area, kept zero
};

static_assert(alignof(RealSpec) == 64);
static_assert(offsetof(RealSpec, bitReverseTable) == 32);
static_assert(offsetof(RealSpec, columnTwiddles) == 64);
static_assert(offsetof(RealSpec, reserved) + sizeof(RealSpec::reserved) == kRealSpecHeaderBytes);

// Byte counts of the RealSpec block, of the temporary initialisation buffer and of a caller's work
// buffer (which includes 64 bytes of room for aligning it). One member per variant; hint is not
// used. Checks: order > 30 (unsigned, so negatives too) StatusBadOrder, a null count pointer
// StatusNullPointer, a bad flag StatusBadScaleFlag, order 30 StatusBadOrder.
TransformStatus QueryRealSpecSize(int order, int flag, int hint, int* specBytes, int* initBytes,
                                  int* workBytes);
TransformStatus QueryRealSpecSizeV2(int order, int flag, int hint, int* specBytes, int* initBytes,
                                    int* workBytes);
TransformStatus QueryRealSpecSizeV3(int order, int flag, int hint, int* specBytes, int* initBytes,
                                    int* workBytes);
TransformStatus QueryRealSpecSizeV4(int order, int flag, int hint, int* specBytes, int* initBytes,
                                    int* workBytes);
TransformStatus QueryRealSpecSizeV5(int order, int flag, int hint, int* specBytes, int* initBytes,
                                    int* workBytes);
TransformStatus QueryRealSpecSizeV6(int order, int flag, int hint, int* specBytes, int* initBytes,
                                    int* workBytes);

// Builds a spec in caller memory mem (at least specBytes), taking its sines from init (at least
// initBytes; needed only above order 10), and stores its address in *out. Checks: out null,
// order outside 0 to 29, mem null, then the flag (the header is left with tag 0), then a
// missing init buffer (tag 0 as well). *out is written only on success.
TransformStatus InitRealSpec(RealSpec** out, int order, int flag, int hint, void* mem, void* init);

// Dispatch bodies (transform/transform.h has the entry points CreateRealSpec, ReleaseRealSpec).
TransformStatus CreateRealSpecImpl(RealSpec** out, int order, int flag, int hint);
TransformStatus ReleaseRealSpecImpl(RealSpec* spec);  // slots 0, 1, 2, 4

// The members of the other 128-bit variants: each builds its variant's tables.
TransformStatus InitRealSpecV2(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init);
TransformStatus InitRealSpecV3(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init);
TransformStatus InitRealSpecV4(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init);
TransformStatus CreateRealSpecImplV2(RealSpec** out, int order, int flag, int hint);
TransformStatus CreateRealSpecImplV3(RealSpec** out, int order, int flag, int hint);
TransformStatus CreateRealSpecImplV4(RealSpec** out, int order, int flag, int hint);
TransformStatus ReleaseRealSpecImplV3(RealSpec* spec);  // slot 3

// The 256-bit variants' members (ReleaseRealSpecImplV5 serves slots 5 and 6).
TransformStatus InitRealSpecV5(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init);
TransformStatus InitRealSpecV6(RealSpec** out, int order, int flag, int hint, void* mem,
                               void* init);
TransformStatus CreateRealSpecImplV5(RealSpec** out, int order, int flag, int hint);
TransformStatus CreateRealSpecImplV6(RealSpec** out, int order, int flag, int hint);
TransformStatus ReleaseRealSpecImplV5(RealSpec* spec);

}  // namespace qx

// One block of the main engine as its processing steps see it.
#pragma once

#include <cstdint>

#include "dsp/vector_ops.h"
#include "engine/gfx_engine/gfx_engine.h"

namespace qx {

struct GfxEngine::Block {
  float* l;
  float* r;
  float* c;
  float* lfe;
  float* sl;  // surround pair, possibly traded with the back pair for this block
  float* sr;
  float* bl;
  float* br;
  std::int32_t n;       // frames
  std::uint32_t k;      // channel count, compared unsigned
  std::int32_t mode;    // processing mode
  std::int32_t layout;  // content layout of the block
  bool oneSided;
  bool mono;
};

// Helpers for the channel pairs (L/R, SL/SR, BL/BR) that every step treats alike.

// stages[0] over a, then stages[1] over b.
template <typename Stage>
inline void ProcessPair(Stage* stages, float* a, float* b, std::int32_t n) {
  stages[0].Process(a, n);
  stages[1].Process(b, n);
}

// An equaliser pair, each bank followed by the record's bank gain.
inline void ProcessEqPair(EqBank* banks, float* a, float* b, float bankGain, std::int32_t n) {
  banks[0].Process(a, n);
  ScaleVector(a, bankGain, n);
  banks[1].Process(b, n);
  ScaleVector(b, bankGain, n);
}

inline void ScalePair(float* a, float* b, float g, std::int32_t n) {
  ScaleVector(a, g, n);
  ScaleVector(b, g, n);
}

}  // namespace qx

// One block of the main engine as its processing steps see it.
#pragma once

#include <cstdint>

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

}  // namespace qx

// A main engine set up for a stream, for the engine tests.
#pragma once

#include <memory>

#include "engine/block_builder.h"
#include "engine/channels.h"
#include "engine/gfx_engine/gfx_engine.h"
#include "engine/parameters/module_id.h"

namespace qx::test {

inline std::unique_ptr<GfxEngine> MakeGfx(int channels, int rate = 48000) {
  auto e = std::make_unique<GfxEngine>();
  e->InitStream(channels, channels, 0, 0, rate);
  e->Reset(1);
  return e;
}

inline std::uint32_t Load(GfxEngine& e, const BlockBuilder& b) {
  return e.LoadDSPParams(b.size(), b.data());
}

// Speaker code and the engine switched on.
inline BlockBuilder OnWithCode(std::uint32_t code, std::uint32_t mode = 0) {
  BlockBuilder b(mode);
  b.Add(ModuleConfig, 2, {I(0, code), I(1, 1)});
  return b;
}

}  // namespace qx::test

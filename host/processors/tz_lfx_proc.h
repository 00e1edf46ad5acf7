// A local-effects stream processor: a downmix engine behind channel-mask interleaving,
// chunking, timing and level metering, at the level its factory holds.
#pragma once

#include <cstdint>

#include "engine/lfx_engine/lfx_engine.h"
#include "host/processors/stream_chunks.h"
#include "qalvex64.h"

namespace qx {

class CTZGFXProc;
class CTZProc;

class CTZLFXProc final : public ITZLFXProc, public MeteredStream {
 public:
  CTZLFXProc(CTZGFXProc* owner, std::int32_t inChannels, std::int32_t outChannels,
             std::int32_t inMask, std::int32_t outMask, std::int32_t sampleRate);
  ~CTZLFXProc() = default;

  std::int32_t SetDSPParams(std::uint32_t byteCount, const std::uint32_t* words) override;
  void Process(const float* in, float* out, std::uint32_t frames, bool bypass) override;

 private:
  friend class CTZProc;

  CTZGFXProc* owner_;
  std::int32_t active_ = 0;
  LfxEngine engine_;
  std::int32_t inChannels_;
  std::int32_t outChannels_;
  std::int32_t sampleRate_;
  std::uint32_t inMask_;
  std::uint32_t outMask_;
};

}  // namespace qx

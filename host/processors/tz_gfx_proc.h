// The global-effects stream processor: a main engine behind channel-mask interleaving,
// chunking, timing, the gap watchdog and level metering.
#pragma once

#include <cstdint>

#include "engine/gfx_engine/gfx_engine.h"
#include "host/processors/stream_chunks.h"
#include "qalvex64.h"

namespace qx {

class CTZLFXProc;
class CTZProc;

class CTZGFXProc final : public ITZGFXProc, public MeteredStream {
 public:
  CTZGFXProc();
  ~CTZGFXProc() = default;

  std::int32_t SetDSPParams(std::uint32_t byteCount, const std::uint32_t* words) override;
  void Process(const float* in, float* out, std::uint32_t frames, bool bypass) override;

  GfxEngine& Engine() { return engine_; }
  std::int32_t ActiveLfxCount() const { return activeLfxCount_; }
  std::uint32_t InMask() const { return inMask_; }
  std::uint32_t OutMask() const { return outMask_; }

 private:
  friend class CTZLFXProc;
  friend class CTZProc;

  // False, and the stream left as it was, for a rate outside the stream rates.
  bool InitStream(std::int32_t inChannels, std::int32_t outChannels, std::int32_t inMask,
                  std::int32_t outMask, std::int32_t sampleRate);
  void RunWatchdog(std::uint32_t frames);

  std::int32_t activeLfxCount_ = 0;
  float lfxLevel_ = 0.75f;
  GfxEngine engine_;
  std::int32_t inChannels_ = 0;
  std::int32_t outChannels_ = 0;
  std::int32_t sampleRate_ = 0;
  std::uint32_t inMask_ = 0;
  std::uint32_t outMask_ = 0;
  std::uint32_t streamStartStamp_ = 0;
  std::uint32_t lastCallTime_ = 0;
  std::uint32_t lastCallFrames_ = 0;
};

}  // namespace qx

#include "host/processors/tz_gfx_proc.h"

#include "host/processors/stream_chunks.h"
#include "platform/clock.h"

namespace qx {

CTZGFXProc::CTZGFXProc() : MeteredStream(kGfxSubKey) {}

bool CTZGFXProc::InitStream(std::int32_t inChannels, std::int32_t outChannels, std::int32_t inMask,
                            std::int32_t outMask, std::int32_t sampleRate) {
  if (!StreamRateSupported(sampleRate)) return false;
  inChannels_ = inChannels;
  outChannels_ = outChannels;
  inMask_ = static_cast<std::uint32_t>(inMask);
  outMask_ = static_cast<std::uint32_t>(outMask);
  sampleRate_ = sampleRate;
  return engine_.InitStream(inChannels, outChannels, inMask, outMask, sampleRate);
}

std::int32_t CTZGFXProc::SetDSPParams(std::uint32_t byteCount, const std::uint32_t* words) {
  return LoadParameterBlock(engine_, byteCount, words);
}

// Interruptions reset the engine: a long gap at a stream start partially (ten times the
// previous call's audio length), any gap over 100 ms fully. The first call never resets.
void CTZGFXProc::RunWatchdog(std::uint32_t frames) {
  const std::uint32_t now = TimeGetTime();
  const std::uint32_t previous = lastCallTime_;
  const std::uint32_t previousFrames = lastCallFrames_;
  lastCallFrames_ = frames;
  lastCallTime_ = now;
  if (previous == 0) return;
  const std::uint64_t gap = static_cast<std::uint32_t>(now - previous);  // the timer wraps
  if (streamStartStamp_ != 0 && streamStartStamp_ > previous && sampleRate_ > 0 &&
      gap > std::uint64_t{previousFrames} * 10000 / static_cast<std::uint64_t>(sampleRate_)) {
    engine_.Reset(0);
  }
  if (gap > 100) engine_.Reset(1);
}

void CTZGFXProc::Process(const float* in, float* out, std::uint32_t frames, bool bypass) {
  if (frames != 0 && (in == nullptr || out == nullptr)) return;
  if (inChannels_ < 0 || outChannels_ < 0) return;
  StartTiming();
  RunWatchdog(frames);

  // The stream is laid out by what the engine's speaker layout produces, on both sides.
  outMask_ = OutputMaskOf(engine_.speakers(), outChannels_);
  inMask_ = outMask_;

  ProcessMetered(inMask_, in, inChannels_, outMask_, out, outChannels_, frames, bypass, sampleRate_,
                 [&](float* const* s, std::int32_t n) {
                   engine_.Process(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], n);
                 });
}

}  // namespace qx

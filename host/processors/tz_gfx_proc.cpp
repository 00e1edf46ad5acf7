#include "host/processors/tz_gfx_proc.h"

#include "host/processors/output_mask.h"
#include "host/processors/stream_chunks.h"
#include "platform/clock.h"

namespace qx {

CTZGFXProc::CTZGFXProc() : CLevelMetering(kGfxSubKey) {}

void CTZGFXProc::InitStream(std::int32_t inChannels, std::int32_t outChannels, std::int32_t inMask,
                            std::int32_t outMask, std::int32_t sampleRate) {
  inChannels_ = inChannels;
  outChannels_ = outChannels;
  inMask_ = static_cast<std::uint32_t>(inMask);
  outMask_ = static_cast<std::uint32_t>(outMask);
  sampleRate_ = sampleRate;
  engine_.InitStream(inChannels, outChannels, inMask, outMask, sampleRate);
}

std::int32_t CTZGFXProc::SetDSPParams(std::uint32_t byteCount, const std::uint32_t* words) {
  if (words == nullptr && byteCount >= 4) return 0;
  return static_cast<std::int32_t>(engine_.LoadDSPParams(byteCount >> 2, words));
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
  const SpeakerLayout& layout = engine_.words().speakers;
  outMask_ = ComputeOutputMask(layout.hasCentre != 0, layout.hasLfe != 0, layout.hasSurround != 0,
                               layout.hasBack != 0, outChannels_);
  inMask_ = outMask_;

  SlotBuffers b;
  const float* const* constSlots = b.slots;
  InterleaveByMask(outMask_, out, outChannels_, 0, constSlots, b.outputPresent);
  if (frames == 0) return;
  ProcessInChunks(
      b, inMask_, in, inChannels_, outMask_, out, outChannels_, frames, bypass,
      [&](std::int32_t n) { AccumulateInputPeaks(constSlots, b.inputPresent, n); },
      [&](std::int32_t n) {
        engine_.Process(b.slots[0], b.slots[1], b.slots[2], b.slots[3], b.slots[4], b.slots[5],
                        b.slots[6], b.slots[7], n);
      },
      [&](std::int32_t n) { AccumulateOutputPeaks(constSlots, b.outputPresent, n); });
  EndTiming(frames, sampleRate_);
  Publish(b.inputPresent, b.outputPresent);
}

}  // namespace qx

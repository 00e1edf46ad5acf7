#include "host/processors/tz_lfx_proc.h"

#include "host/processors/output_mask.h"
#include "host/processors/stream_chunks.h"
#include "host/processors/tz_gfx_proc.h"

namespace qx {

CTZLFXProc::CTZLFXProc(CTZGFXProc* owner, std::int32_t inChannels, std::int32_t outChannels,
                       std::int32_t inMask, std::int32_t outMask, std::int32_t sampleRate)
    : CLevelMetering(kLfxSubKey),
      owner_(owner),
      engine_(inChannels, outChannels, inMask, outMask, sampleRate),
      inChannels_(inChannels),
      outChannels_(outChannels),
      sampleRate_(sampleRate),
      inMask_(static_cast<std::uint32_t>(inMask)),
      outMask_(static_cast<std::uint32_t>(outMask)) {}

std::int32_t CTZLFXProc::SetDSPParams(std::uint32_t byteCount, const std::uint32_t* words) {
  if (words == nullptr && byteCount >= 4) return 0;
  return static_cast<std::int32_t>(engine_.LoadDSPParams(byteCount >> 2, words));
}

void CTZLFXProc::Process(const float* in, float* out, std::uint32_t frames, bool bypass) {
  if (frames != 0 && (in == nullptr || out == nullptr)) return;
  if (inChannels_ < 0 || outChannels_ < 0) return;
  StartTiming();
  if (active_ == 0) {
    active_ = 1;
    ++owner_->activeLfxCount_;
  }

  // Output laid out by the engine's speaker layout; input by the mask given at creation.
  const SpeakerLayout& layout = engine_.speakers();
  outMask_ = ComputeOutputMask(layout.hasCentre != 0, layout.hasLfe != 0, layout.hasSurround != 0,
                               layout.hasBack != 0, outChannels_);

  SlotBuffers b;
  const float* const* constSlots = b.slots;
  InterleaveByMask(outMask_, out, outChannels_, 0, constSlots, b.outputPresent);
  if (frames == 0) return;
  const float level = owner_->lfxLevel_;
  ProcessInChunks(
      b, inMask_, in, inChannels_, outMask_, out, outChannels_, frames, bypass,
      [&](std::int32_t n) { AccumulateInputPeaks(constSlots, b.inputPresent, n); },
      [&](std::int32_t n) {
        engine_.Process(b.slots[0], b.slots[1], b.slots[2], b.slots[3], b.slots[4], b.slots[5],
                        b.slots[6], b.slots[7], n, level);
      },
      [&](std::int32_t n) { AccumulateOutputPeaks(constSlots, b.outputPresent, n); });
  EndTiming(frames, sampleRate_);
  Publish(b.inputPresent, b.outputPresent);
}

}  // namespace qx

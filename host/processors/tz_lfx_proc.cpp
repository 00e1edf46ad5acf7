/*
 * Runs one local stream: Process refreshes the output mask from the engine's speaker layout, takes
 * the level from the owner and passes both to the shared chunk loop. The owner is a raw pointer
 * used by Process, so it must outlive this object. Its count of active streams is raised here and
 * lowered in CTZProc::DestroyLFXProc.
 */
#include "host/processors/tz_lfx_proc.h"

#include "host/processors/stream_chunks.h"
#include "host/processors/tz_gfx_proc.h"

namespace qx {

CTZLFXProc::CTZLFXProc(CTZGFXProc* owner, std::int32_t inChannels, std::int32_t outChannels,
                       std::int32_t inMask, std::int32_t outMask, std::int32_t sampleRate)
    : MeteredStream(kLfxSubKey),
      owner_(owner),
      engine_(inChannels, outChannels, inMask, outMask, sampleRate),
      inChannels_(inChannels),
      outChannels_(outChannels),
      sampleRate_(sampleRate),
      inMask_(static_cast<std::uint32_t>(inMask)),
      outMask_(static_cast<std::uint32_t>(outMask)) {}

std::int32_t CTZLFXProc::SetDSPParams(std::uint32_t byteCount, const std::uint32_t* words) {
  return LoadParameterBlock(engine_, byteCount, words);
}

void CTZLFXProc::Process(const float* in, float* out, std::uint32_t frames, bool bypass) {
  if (frames != 0 && (in == nullptr || out == nullptr)) return;
  if (inChannels_ < 0 || outChannels_ < 0) return;
  StartTiming();
  // Counted once, at the first accepted call, even one with no frames or with bypass set. A
  // processor that never gets here leaves the count alone when destroyed.
  if (active_ == 0) {
    active_ = 1;
    ++owner_->activeLfxCount_;
  }

  // Output laid out by the engine's speaker layout; input by the mask given at creation.
  outMask_ = OutputMaskOf(engine_.speakers(), outChannels_);

  // Read once per call, so all chunks of one call run at the same level.
  const float level = owner_->lfxLevel_;
  ProcessMetered(inMask_, in, inChannels_, outMask_, out, outChannels_, frames, bypass, sampleRate_,
                 [&](float* const* s, std::int32_t n) {
                   engine_.Process(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], n, level);
                 });
}

}  // namespace qx

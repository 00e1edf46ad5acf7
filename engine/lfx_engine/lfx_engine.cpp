/*
 * Processes one block of eight channels in place. Non-finite samples are zeroed first, then the
 * optional level control runs, channels the output cannot carry are folded into others according
 * to the input count, and one gain scales all eight. A last check silences samples that overflowed
 * and resets the level control. Settings and running state live in the object, and Process and
 * Reset publish the meters as they return.
 */
#include "engine/lfx_engine/lfx_engine.h"

namespace qx {

// The defaults must come before InitStream, because LoadDefaults sets the rate to 48000. If
// InitStream refuses the rate, that 48000 and the two-channel member defaults stay in force.
LfxEngine::LfxEngine(std::int32_t inChannels, std::int32_t outChannels, std::int32_t inMask,
                     std::int32_t outMask, std::int32_t sampleRate) {
  on_ = 0;
  reservedWords_[0] = reservedWords_[1] = 0;
  keepRear_ = 0;
  agcEnable_ = 0;
  LoadDefaults();
  InitStream(inChannels, outChannels, inMask, outMask, sampleRate);
}

// Only stored settings change here: the on, keepRear_ and agcEnable_ switches and the channel
// layout keep their values.
void LfxEngine::LoadDefaults() {
  agcAttackMs_ = 20.0f;
  agcReleaseMs_ = 2000.0f;
  agcMaxGainA_ = 3.1622777f;
  agcMaxGainB_ = 3.1622777f;
  agcTargetA_ = 32000.0f;
  agcTargetB_ = 32000.0f;
  agcOutputGain_ = 1.0f;
  agcPeakMs_ = 15.0f;
  agcHighPassHz_ = 250.0f;
  centreGain_ = lfeGain_ = surroundGain_ = 1.0f;
  centreBlend_ = lfeBlend_ = surroundBlend_ = agcBlend_ = 0.5f;
  outputRampDisable_ = 0;
  sampleRate_ = 48000;
  processingMode_ = 0;
}

bool LfxEngine::InitStream(std::int32_t inChannels, std::int32_t outChannels,
                           std::int32_t inMask, std::int32_t outMask, std::int32_t sampleRate) {
  if (!StreamRateSupported(sampleRate)) return false;
  inChannels_ = inChannels;
  outChannels_ = outChannels;
  inMask_ = inMask;
  outMask_ = outMask;
  sampleRate_ = sampleRate;
  return true;
}

void LfxEngine::Reset() {
  const PublishMetersOnReturn publish(this);
  levelControl_.gain = 1.0f;
  levelControl_.peak = 0.5f;
  levelControl_.detector.x1 = levelControl_.detector.x2 = 0.0f;
  levelControl_.detector.y1 = levelControl_.detector.y2 = 0.0f;
}

void LfxEngine::GetMeterData(MeterBlock* out) const { meters_.Load(out); }

void LfxEngine::PublishMeters() { meters_.Store(on_ != 0, agcSkip_ == 0, {levelControl_.gainOut}); }

void LfxEngine::Process(float* l, float* r, float* c, float* lfe, float* sl, float* sr,
                        float* bl, float* br, std::int32_t frames, float level) {
  // Declared first so that its destructor runs last, on the early return below as well.
  const PublishMetersOnReturn publish(this);
  FpModeGuard guard;
  // The scratch buffers hold kMaxBlockFrames samples, so a longer block is left unprocessed.
  if (frames > kMaxBlockFrames) return;
  const std::uint32_t in = static_cast<std::uint32_t>(inChannels_);
  const std::uint32_t out = static_cast<std::uint32_t>(outChannels_);
  float* const channels[8] = {l, r, c, lfe, sl, sr, bl, br};
  // A NaN or infinity from the host counts as silence.
  for (float* ch : channels) ZeroNonFinite(ch, frames);

  if (agcEnable_ != 0 && on_ != 0 && agcSkip_ == 0) {
    levelControl_.ScaleFrames(channels, frames, in > 4 ? 1 : 0);
  }

  if (in == 4) {
    if (out < 4 || (out == 4 && (keepRear_ != 0 || speakers_.hasSurround == 0))) {
      AccumulateVector(l, sl, frames);
      AccumulateVector(r, sr, frames);
    }
  } else if (in > 4) {
    // The blend moves the gain from 1 towards its set value: gain 2 with blend 0.5 gives 1.5, and
    // blend 0 gives 1.
    ScaleVector(c, (centreGain_ - 1.0f) * centreBlend_ + 1.0f, frames);
    if (out < 6 || speakers_.hasCentre == 0) {
      AccumulateScaledVector(l, c, 0.707f, frames);
      AccumulateScaledVector(r, c, 0.707f, frames);
    }
    ScaleVector(lfe, (lfeGain_ - 1.0f) * lfeBlend_ + 1.0f, frames);
    if (out < 6 || speakers_.hasLfe == 0) {
      AccumulateScaledVector(l, lfe, 0.5f, frames);
      AccumulateScaledVector(r, lfe, 0.5f, frames);
    }
    const float surround = (surroundGain_ - 1.0f) * surroundBlend_ + 1.0f;
    ScaleVector(sl, surround, frames);
    ScaleVector(sr, surround, frames);
    bool foldSurroundPair = in < 8;
    if (in == 8) {
      ScaleVector(bl, surround, frames);
      ScaleVector(br, surround, frames);
      // With a back pair of its own the output keeps BL and BR apart, and only the side pair may
      // still need folding.
      if (out == 8 && speakers_.hasBack != 0 && keepRear_ == 0) {
        foldSurroundPair = true;
      } else if (out >= 6 && speakers_.hasSurround != 0 &&
                 (keepRear_ == 0 || speakers_.hasBack != 0)) {
        AddVectors(sl, sl, bl, frames);
        ScaleVector(sl, 0.707f, frames);
        AddVectors(sr, sr, br, frames);
        ScaleVector(sr, 0.707f, frames);
      } else {
        // The sums go through scratch so that the side and back channels keep their own samples.
        AddVectors(scratch0_, sl, bl, frames);
        AddVectors(scratch1_, sr, br, frames);
        AccumulateScaledVector(l, scratch0_, 0.707f, frames);
        AccumulateScaledVector(r, scratch1_, 0.707f, frames);
      }
    }
    if (foldSurroundPair &&
        (out < 4 || speakers_.hasSurround == 0 ||
         (keepRear_ != 0 && !(out == 8 && speakers_.hasBack != 0)))) {
      AccumulateVector(l, sl, frames);
      AccumulateVector(r, sr, frames);
      // The pair is now in L and R, so it is cleared to keep it from being output twice.
      FillVector(sl, 0.0f, frames);
      FillVector(sr, 0.0f, frames);
    }
  }

  float e = 0.5956621f;
  if (level >= 0.75f && on_ == 0 && outputRampDisable_ == 0) {
    // The gain rises in a straight line from 0.5956621 at level 0.75 to about 1 at level 1; level
    // 0.875 gives about 0.798.
    e = ((level - 0.75f) * 0.40433788f) * 4.0f + 0.5956621f;
  }
  for (float* ch : channels) ScaleVector(ch, e, frames);
  // A huge finite input can overflow in the fold-down sums: silence what reaches the output
  // and start the level control afresh.
  bool overflowed = false;
  // ZeroNonFinite stands left of the || so that it still runs on the channels after the first
  // overflow.
  for (float* ch : channels) overflowed = ZeroNonFinite(ch, frames) || overflowed;
  if (overflowed) Reset();
}

}  // namespace qx

// The downmix (local-effects) engine: optional level control, fold-down of the channels the
// output cannot carry, and an output gain that follows the caller's level.
#pragma once

#include <cstdint>

#include "dsp/level_control.h"
#include "dsp/dsp_primitives.h"
#include "dsp/fp_mode_guard.h"
#include "dsp/vector_ops.h"
#include "engine/parameters/parameter_block.h"
#include "engine/published_meters.h"
#include "qalvex64.h"

namespace qx {

class LfxEngine {
 public:
  LfxEngine(std::int32_t inChannels, std::int32_t outChannels, std::int32_t inMask,
            std::int32_t outMask, std::int32_t sampleRate);

  void LoadDefaults();
  // False, and nothing changed, for a rate outside the stream rates.
  bool InitStream(std::int32_t inChannels, std::int32_t outChannels, std::int32_t inMask,
                  std::int32_t outMask, std::int32_t sampleRate);
  std::uint32_t LoadDSPParams(std::uint32_t wordCount, const std::uint32_t* words);
  // One block of the eight channels L, R, C, LFE, SL, SR, BL, BR, in place.
  void Process(float* l, float* r, float* c, float* lfe, float* sl, float* sr, float* bl,
               float* br, std::int32_t frames, float level);
  void Reset();
  // Word 0 as the last Process, LoadDSPParams or Reset left it (a stream set-up changes
  // nothing in it); safe on any thread.
  void GetMeterData(MeterBlock* out) const;

  // Module setters.
  void SetConfig(std::uint32_t flags, const std::uint32_t* values);
  void SetAgcBoost(std::uint32_t flags, const std::uint32_t* values);
  void SetFoldDownGains(std::uint32_t flags, const std::uint32_t* values);
  void SetBlend(std::uint32_t flags, const std::uint32_t* values);

  // Read access for owners and tests.
  std::int32_t processingMode() const { return processingMode_; }
  std::int32_t on() const { return on_; }
  std::int32_t keepRear() const { return keepRear_; }
  std::int32_t agcEnable() const { return agcEnable_; }
  const SpeakerLayout& speakers() const { return speakers_; }
  const LevelControl& levelControl() const { return levelControl_; }

 private:
  class Parser;
  friend class PublishMetersOnReturn<LfxEngine>;

  // Copies the level control's gain and the state words into meters_.
  void PublishMeters();
  void ConfigureLevelControl();

  std::int32_t inChannels_ = 2;
  std::int32_t outChannels_ = 2;
  std::int32_t inMask_ = 0;
  std::int32_t outMask_ = 0;
  SpeakerLayout speakers_;
  std::int32_t reserved_ = 0;
  std::int32_t outputRampDisable_ = 0;
  LevelControl levelControl_;
  // AGC settings.
  float agcAttackMs_ = 20.0f;
  float agcReleaseMs_ = 2000.0f;
  float agcMaxGainA_ = 3.1622777f;
  float agcMaxGainB_ = 3.1622777f;
  float agcTargetA_ = 32000.0f;
  float agcTargetB_ = 32000.0f;
  float agcOutputGain_ = 1.0f;
  float agcPeakMs_ = 15.0f;
  float agcHighPassHz_ = 250.0f;
  std::int32_t agcSkip_ = 0;
  float centreGain_ = 1.0f;
  float lfeGain_ = 1.0f;
  float surroundGain_ = 1.0f;
  float centreBlend_ = 0.5f;
  float lfeBlend_ = 0.5f;
  float surroundBlend_ = 0.5f;
  float agcBlend_ = 0.5f;
  std::int32_t sampleRate_ = 48000;
  std::int32_t processingMode_ = 0;
  std::int32_t on_ = 0;
  std::int32_t reservedWords_[2] = {0, 0};
  std::int32_t keepRear_ = 0;
  std::int32_t agcEnable_ = 0;
  PublishedMeters<1> meters_;
  float scratch0_[kMaxBlockFrames];
  float scratch1_[kMaxBlockFrames];
};

}  // namespace qx

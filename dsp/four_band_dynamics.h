// Four-band dynamics: a wide (unfiltered) band and high-, band- and low-passed bands, each
// compressed by its own GainRider, weighted and summed. The riders follow the left channel
// only and the right channel takes the same gains, so the stereo image stays in place.
#pragma once

#include <cstdint>
#include <type_traits>

#include "dsp/biquad.h"
#include "dsp/gain_rider.h"

namespace qx {

// The dynamics words of one band.
struct BandDynamicsSettings {
  float attackMs;
  float releaseMs;
  float minGain;
  float maxGain;
  float threshold;  // 16-bit units
  float inputGain;  // applied only while the band's compressor is on
  float weight;     // share of the band in the sum, after compression
};

// Band and compressor bits of FourBandSettings.
inline constexpr std::int32_t kFourBandWide = 1;
inline constexpr std::int32_t kFourBandHigh = 2;
inline constexpr std::int32_t kFourBandMid = 4;
inline constexpr std::int32_t kFourBandLow = 8;

// 39 32-bit words, in the order the parameter layer keeps them.
struct FourBandSettings {
  float sampleRate;             // word 0
  std::int32_t bandBits;        // 1: kFourBand* bits of the bands that run
  std::int32_t compressorBits;  // 2: the bands whose rider is on
  std::int32_t channels;        // 3: 2 runs L and R, anything else L only
  BandDynamicsSettings wide;    // 4 ... 10
  float highFreq;               // 11
  float highQ;                  // 12
  BandDynamicsSettings high;    // 13 ... 19
  float midFreq;                // 20
  float midQ;                   // 21
  BandDynamicsSettings mid;     // 22 ... 28
  float lowFreq;                // 29
  float lowQ;                   // 30
  BandDynamicsSettings low;     // 31 ... 37
  float outputGain;             // 38
};
static_assert(sizeof(FourBandSettings) == 39 * 4, "FourBandSettings is 39 words");
static_assert(std::is_trivially_copyable_v<FourBandSettings> &&
                  std::is_standard_layout_v<FourBandSettings>,
              "FourBandSettings is copied word for word");

struct FourBandDynamics {
  GainRider wideRider;
  SymmetricBiquad highPassL;
  SymmetricBiquad highPassR;
  GainRider highRider;
  BandPassBiquad bandPassL;
  BandPassBiquad bandPassR;
  GainRider midRider;
  SymmetricBiquad lowPassL;
  SymmetricBiquad lowPassR;
  GainRider lowRider;
  FourBandSettings settings;

  FourBandDynamics();

  // Takes a copy of *s, reconfigures the riders and redesigns the band filters. Rider gains,
  // envelopes and filter states carry on.
  void Configure(const FourBandSettings* s);

  // One frame in place. With a channel count other than 2, *r is neither read nor written.
  void Step(float* l, float* r);

  // Silence in the six band filters (the riders keep their gains).
  void ClearFilters();
};

// The settings a constructed FourBandDynamics starts with.
FourBandSettings DefaultFourBandSettings();

}  // namespace qx

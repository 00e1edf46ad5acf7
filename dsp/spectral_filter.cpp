/*
 * Colours a channel pair from one set of settings: Configure makes identical designs for both
 * channels, while each channel keeps its own delay, bank and low-pass state. Process works on
 * scratch copies, so the dry samples are still there for the mix, and then runs both low-passes
 * together over the whole block. Configure must not run during Process, since both use the same
 * coefficients and mix fields without a lock.
 */
#include "dsp/spectral_filter.h"

#include <algorithm>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"
#include "dsp/section_pair.h"

namespace qx {

namespace {

// clang-format off
constexpr float kSpectralCutGains[3][SpectralFilter::kBands] = {
    //  2000    4000   6000   8000    10000   12000   14000 Hz
    {  -6.5f,  -6.0f, -2.0f,  -3.0f,  -9.0f,  -9.0f,   0.0f},  // type 2
    {  -5.0f,   0.0f, -3.5f, -12.0f, -13.0f, -10.0f, -10.5f},  // type 3
    { -10.0f,  -6.5f,  0.0f,  -1.5f, -10.75f, -8.5f,  -3.5f},  // any other type
};
// clang-format on

// The copy that went through the delay is scaled by this.
constexpr float kDelayedShare = 0.7f;

}  // namespace

const float* SpectralCutGains(int type) {
  if (type == 2) return kSpectralCutGains[0];
  if (type == 3) return kSpectralCutGains[1];
  return kSpectralCutGains[2];
}

SpectralFilter::SpectralFilter()
    : sampleRate(48000.0f),
      lowpassFreq(0.0f),
      lowpassQ(0.0f),
      wetMix(0.0f),
      delayL(),
      delayR(),
      eqL(),
      eqR(),
      lowPassL{},
      lowPassR{},
      enabled(0),
      delayEnabled(0),
      outputGain(0.0f) {
  DesignLowPass(&lowPassL, 800.0f, 1.0f, 48000.0f);
  DesignLowPass(&lowPassR, 800.0f, 1.0f, 48000.0f);
  // Replaces the zeros of the initialiser list: enabled, delay off, half wet, and type 0, which
  // picks the third cut table.
  Configure(1, 0, 0.325f, 1.0f, 7000.0f, 1.8f, 0.5f, 0, 48000.0f);
}

void SpectralFilter::Configure(int enable, int delayEnable, float delayMs, float gain,
                               float lpfFreq, float lpfQ, float wet, int type, float rate) {
  // Written so that NaN takes the lower bound.
  sampleRate = rate >= 44100.0f ? std::min(rate, 96000.0f) : 44100.0f;
  enabled = enable;
  delayEnabled = delayEnable;
  outputGain = gain;
  wetMix = wet;
  // The delays get the clamped rate, as do the designs below: a request for 192000 Hz is computed
  // as 96000.
  delayL.SetDelay(delayMs, sampleRate);
  delayR.SetDelay(delayMs, sampleRate);

  float freq[kEqMaxSections] = {};
  float q[kEqMaxSections] = {};
  float gainDb[kEqMaxSections] = {};
  float coef[kEqMaxSections][5];
  // coef starts uninitialised and the design below is asked for seven bands only, so every section
  // gets defined values first.
  FillPassThrough(coef);
  const float* cut = SpectralCutGains(type);
  float f = 0.0f;
  for (int i = 0; i < kBands; ++i) {
    // Centres run from 2000 to 14000 Hz, which stays below half of the lowest rate, 22050 Hz.
    f = f + 2000.0f;
    freq[i] = f;
    q[i] = 1.0f;
    gainDb[i] = cut[i];
  }
  constexpr std::uint32_t kAllBands = (1u << kBands) - 1;  // 127
  DesignPeakingBank(kAllBands, freq, sampleRate, q, coef, gainDb);
  EqBank::Build(&eqL, 1, kAllBands, coef);
  EqBank::Build(&eqR, 1, kAllBands, coef);

  lowpassFreq = lpfFreq;
  lowpassQ = lpfQ;
  DesignLowPass(&lowPassL, lowpassFreq, lowpassQ, sampleRate);
  DesignLowPass(&lowPassR, lowpassFreq, lowpassQ, sampleRate);
}

void SpectralFilter::Reset() {
  delayL.Clear();
  delayR.Clear();
  eqL.ClearState();
  eqR.ClearState();
  lowPassL.ClearState();
  lowPassR.ClearState();
}

void SpectralFilter::Process(float* left, float* right, int n) {
  // While the filter is disabled the banks and delays are not fed, so they keep what they last
  // held until Reset.
  if (enabled) {
    alignas(16) float tl[kMaxBlockFrames];
    alignas(16) float tr[kMaxBlockFrames];
    const float dry = 1.0f - wetMix;
    const float wet = wetMix;
    const float g = outputGain;
    // Longer runs go in pieces of the scratch size, which changes nothing in the results.
    for (int done = 0; done < n; done += kMaxBlockFrames) {
      const int c = std::min(n - done, kMaxBlockFrames);
      float* const l = left + done;
      float* const r = right + done;
      // The coloured copies: banks, then delays.
      std::copy(l, l + c, tl);
      std::copy(r, r + c, tr);
      eqL.Process(tl, c);
      eqR.Process(tr, c);
      if (delayEnabled) {
        delayL.Process(tl, c);
        delayR.Process(tr, c);
        // Only the delayed copy is scaled; with the delay off the bank output enters the mix at
        // full level.
        for (int i = 0; i < c; ++i) {
          tl[i] = tl[i] * kDelayedShare;
          tr[i] = tr[i] * kDelayedShare;
        }
      }
      // ch := ch * (1 - wet); ch := ch + wet * t; ch := ch * outputGain, in one pass.
      for (int i = 0; i < c; ++i) {
        // With wet 0.5 and gain 1, a dry 1.0 and a copy of 0.4 give 0.5 + 0.2 = 0.7.
        l[i] = ((l[i] * dry) + (wet * tl[i])) * g;
        r[i] = ((r[i] * dry) + (wet * tr[i])) * g;
      }
    }
  }
  RunSectionPair(left, right, n, SectionOf(lowPassL), SectionOf(lowPassR));
}

}  // namespace qx

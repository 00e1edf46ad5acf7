/*
 * Derives a processed low end from two channels and mixes it into them or replaces them with it.
 * Settings are stored first and then turned into filter coefficients and limiter parameters, which
 * the block processing reads together with the switches and gains. Filters and limiters carry
 * state from call to call, so blocks must arrive in stream order. Mode 0 runs a full chain per
 * channel; the other modes run one chain on the left records only.
 */
#include "dsp/bass_enhancer.h"

#include <algorithm>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"
#include "dsp/section_pair.h"

namespace qx {

namespace {

// 0.707 as the float 0.7070000, the Q of the high-passes and of the peaking filter.
constexpr float kQ = 0.707f;

void Scale(float* v, float g, int n) {
  for (int i = 0; i < n; ++i) v[i] = v[i] * g;
}

void Scale(float* v, float* w, float g, int n) {
  for (int i = 0; i < n; ++i) {
    v[i] = v[i] * g;
    w[i] = w[i] * g;
  }
}

}  // namespace

// The filter records have no constructor, so the empty braces are what zero their state words
// before the first block.
BassEnhancer::BassEnhancer()
    : lowPassL{},
      lowPassR{},
      boostHighPass1L{},
      boostHighPass1R{},
      boostHighPass2L{},
      boostHighPass2R{},
      outHighPassL{},
      outHighPassR{},
      peakingL{},
      peakingR{},
      lpfFreq(80.0f),
      lpfQ(0.707f),
      boostHpfFreq(100.0f),
      outHpfFreq(100.0f),
      peakFreq(125.0f),
      peakGain(1.41f),
      boostGain(0.01f),
      chainGain(0.0f),
      mixOn(1),
      boostOn(1),
      peakOn(1),
      peakFirst(0),
      outHpfOn(1),
      mode(0),
      limAttackMs(20.0f),
      limReleaseMs(63.0f),
      limMaxGain(3.0f),
      limMinGain(0.1f),
      limThreshold(32700.0f),
      limiterOn(1),
      mixGain(1.0f) {
  for (SymmetricBiquad* f : {&lowPassL, &lowPassR}) DesignLowPass(f, 800.0f, 1.0f, 48000.0f);
  for (SymmetricBiquad* f : {&boostHighPass1L, &boostHighPass1R, &boostHighPass2L, &boostHighPass2R,
                             &outHighPassL, &outHighPassR}) {
    DesignHighPass(f, 8000.0f, 1.0f, 48000.0f);
  }
  Design(48000.0f);
}

// Works from the stored fields and gives left and right the same design. The rate itself is not
// kept, so a new sample rate means calling Configure again.
void BassEnhancer::Design(float rate) {
  for (SymmetricBiquad* f : {&lowPassL, &lowPassR}) DesignLowPass(f, lpfFreq, lpfQ, rate);
  for (SymmetricBiquad* f : {&outHighPassL, &outHighPassR}) {
    DesignHighPass(f, outHpfFreq, kQ, rate);
  }
  for (SymmetricBiquad* f :
       {&boostHighPass1L, &boostHighPass1R, &boostHighPass2L, &boostHighPass2R}) {
    DesignHighPass(f, boostHpfFreq, kQ, rate);
  }
  for (GeneralBiquad* f : {&peakingL, &peakingR}) DesignPeaking(f, peakFreq, kQ, peakGain, rate);
  const std::int32_t r = TruncateToInt32(rate);
  limiterL.Configure(limAttackMs, limReleaseMs, limMaxGain, limMinGain, limThreshold, r);
  limiterR.Configure(limAttackMs, limReleaseMs, limMaxGain, limMinGain, limThreshold, r);
}

void BassEnhancer::Configure(float lpfFrequency, float lpfQuality, int mixSwitch, int outHpfSwitch,
                             float outHpfFrequency, int boostSwitch, float boostHpfFrequency,
                             float boostGainValue, float chainGainValue, int peakSwitch,
                             int peakFirstSwitch, float peakFrequency, float peakGainValue,
                             int limiterSwitch, float attackMs, float releaseMs, float maxGain,
                             float minGain, float threshold, float mixGainValue, int modeValue,
                             float rate) {
  lpfFreq = lpfFrequency;
  lpfQ = lpfQuality;
  mixOn = mixSwitch;
  outHpfOn = outHpfSwitch;
  outHpfFreq = outHpfFrequency;
  boostOn = boostSwitch;
  boostHpfFreq = boostHpfFrequency;
  boostGain = boostGainValue;
  chainGain = chainGainValue;
  peakOn = peakSwitch;
  peakFirst = peakFirstSwitch;
  peakFreq = peakFrequency;
  peakGain = peakGainValue;
  limiterOn = limiterSwitch;
  limAttackMs = attackMs;
  limReleaseMs = releaseMs;
  limMaxGain = maxGain;
  limMinGain = minGain;
  limThreshold = threshold;
  mixGain = mixGainValue;
  mode = modeValue;
  // Has to come last, since Design reads the fields assigned above.
  Design(rate);
}

// Only state words are zeroed; the coefficients stay, so no redesign is needed afterwards.
void BassEnhancer::ClearFilters() {
  for (SymmetricBiquad* f : {&lowPassL, &lowPassR, &boostHighPass1L, &boostHighPass1R,
                             &boostHighPass2L, &boostHighPass2R, &outHighPassL, &outHighPassR}) {
    f->ClearState();
  }
  peakingL.ClearState();
  peakingR.ClearState();
}

void BassEnhancer::Process(float* a, float* b, int n) {
  // The chain works on a scratch of kMaxBlockFrames; longer runs go in pieces of that size,
  // which changes nothing in the results.
  for (int done = 0; done < n; done += kMaxBlockFrames) {
    // With a limit of K frames, a run of 2.5 K becomes pieces of K, K and K/2. A zero or negative
    // n does nothing.
    ProcessPiece(a + done, b + done, std::min(n - done, kMaxBlockFrames));
  }
}

// Needs n to be at most kMaxBlockFrames, the size of the scratch arrays.
void BassEnhancer::ProcessPiece(float* a, float* b, int n) {
  alignas(16) float t[kMaxBlockFrames];
  const float m = mixGain;

  // The processed low end s mixed into (or put in place of) one channel.
  auto mix = [&](float* s, float* out) {
    // With m = 0.5, s = 0.4 and out = 0.3, mixing gives 0.5, while replacing gives 0.2 and leaves
    // 0.2 in s too. The mode 1 code below relies on that changed s.
    if (mixOn) {
      for (int i = 0; i < n; ++i) out[i] = (m * s[i]) + out[i];
    } else {
      for (int i = 0; i < n; ++i) {
        s[i] = s[i] * m;
        out[i] = s[i];
      }
    }
  };

  if (mode == 0) {
    // Both channels through their own records, side by side.
    alignas(16) float u[kMaxBlockFrames];
    std::copy(a, a + n, t);
    std::copy(b, b + n, u);
    // This condition and the later one with !peakFirst exclude each other, so the peaking state
    // advances at most once per sample.
    if (peakOn && peakFirst) RunSectionPair(t, u, n, SectionOf(peakingL), SectionOf(peakingR));
    RunSectionPair(t, u, n, SectionOf(lowPassL), SectionOf(lowPassR));
    if (boostOn) {
      // The two scalings multiply: with the default boostGain of 0.01 the net factor is 400 * 0.01
      // = 4.
      Scale(t, u, 400.0f, n);
      RunSectionPair(t, u, n, SectionOf(boostHighPass1L), SectionOf(boostHighPass1R));
      Scale(t, u, boostGain, n);
      RunSectionPair(t, u, n, SectionOf(boostHighPass2L), SectionOf(boostHighPass2R));
    }
    if (peakOn && !peakFirst) RunSectionPair(t, u, n, SectionOf(peakingL), SectionOf(peakingR));
    // Limiting comes before chainGain, so that gain sets the level of the limited signal without
    // changing how hard it is limited.
    if (limiterOn) {
      limiterL.Process(t, n);
      limiterR.Process(u, n);
    }
    // A chainGain of 0 silences the chain, but its filters and limiters still run and keep their
    // state current.
    Scale(t, u, chainGain, n);
    mix(t, a);
    mix(u, b);
    // Filters the finished output, so the original signal is high-passed along with the added low
    // end.
    if (outHpfOn) RunSectionPair(a, b, n, SectionOf(outHighPassL), SectionOf(outHighPassR));
    return;
  }

  // Mode 1: the sum (a + b) / 2 through the left records into both; other modes: a alone.
  if (mode == 1) {
    // Halving keeps the sum in the range of its inputs: 0.8 and 0.6 give 0.7. Opposite signals
    // cancel to 0.
    for (int i = 0; i < n; ++i) t[i] = (a[i] + b[i]) * 0.5f;
  } else {
    std::copy(a, a + n, t);
  }
  // From here the chain's right-hand records stand still. After a switch to mode 0 they resume
  // from their old state unless ClearFilters is called.
  if (peakOn && peakFirst) peakingL.Process(t, n);
  lowPassL.Process(t, n);
  if (boostOn) {
    Scale(t, 400.0f, n);
    boostHighPass1L.Process(t, n);
    Scale(t, boostGain, n);
    boostHighPass2L.Process(t, n);
  }
  if (peakOn && !peakFirst) peakingL.Process(t, n);
  if (limiterOn) limiterL.Process(t, n);
  Scale(t, chainGain, n);
  mix(t, a);
  if (mode == 1) {
    // t is already scaled by mixGain when mixOn is clear.
    if (mixOn) {
      // Here mix left t unscaled, so m is applied now.
      for (int i = 0; i < n; ++i) b[i] = (m * t[i]) + b[i];
    } else {
      std::copy(t, t + n, b);
    }
    if (outHpfOn) {
      // Returning here keeps the left output high-pass from running over a a second time below.
      RunSectionPair(a, b, n, SectionOf(outHighPassL), SectionOf(outHighPassR));
      return;
    }
  }
  if (outHpfOn) outHighPassL.Process(a, n);
}

}  // namespace qx

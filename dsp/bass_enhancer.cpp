#include "dsp/bass_enhancer.h"

#include <algorithm>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"

namespace qx {

namespace {

// 0.707 as the float 0.7070000, the Q of the high-passes and of the peaking filter.
constexpr float kQ = 0.707f;

struct ChannelRecords {
  SymmetricBiquad& lowPass;
  SymmetricBiquad& boostHighPass1;
  SymmetricBiquad& boostHighPass2;
  SymmetricBiquad& outHighPass;
  GeneralBiquad& peaking;
  GainRider& limiter;
};

void Scale(float* v, float g, int n) {
  for (int i = 0; i < n; ++i) v[i] = v[i] * g;
}

}  // namespace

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

void BassEnhancer::Design(float rate) {
  for (ChannelRecords c : {ChannelRecords{lowPassL, boostHighPass1L, boostHighPass2L, outHighPassL,
                                          peakingL, limiterL},
                           ChannelRecords{lowPassR, boostHighPass1R, boostHighPass2R, outHighPassR,
                                          peakingR, limiterR}}) {
    DesignLowPass(&c.lowPass, lpfFreq, lpfQ, rate);
    DesignHighPass(&c.outHighPass, outHpfFreq, kQ, rate);
    DesignHighPass(&c.boostHighPass1, boostHpfFreq, kQ, rate);
    DesignHighPass(&c.boostHighPass2, boostHpfFreq, kQ, rate);
    DesignPeaking(&c.peaking, peakFreq, kQ, peakGain, rate);
  }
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
  Design(rate);
}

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
    ProcessPiece(a + done, b + done, std::min(n - done, kMaxBlockFrames));
  }
}

void BassEnhancer::ProcessPiece(float* a, float* b, int n) {
  alignas(16) float t[kMaxBlockFrames];

  // The processed low end of t, then mixed into (or put in place of) out.
  auto chain = [&](const ChannelRecords& c, float* out) {
    if (peakOn && peakFirst) c.peaking.Process(t, n);
    c.lowPass.Process(t, n);
    if (boostOn) {
      Scale(t, 400.0f, n);
      c.boostHighPass1.Process(t, n);
      Scale(t, boostGain, n);
      c.boostHighPass2.Process(t, n);
    }
    if (peakOn && !peakFirst) c.peaking.Process(t, n);
    if (limiterOn) c.limiter.Process(t, n);
    Scale(t, chainGain, n);
    const float m = mixGain;
    if (mixOn) {
      for (int i = 0; i < n; ++i) out[i] = (m * t[i]) + out[i];
    } else {
      for (int i = 0; i < n; ++i) {
        t[i] = t[i] * m;
        out[i] = t[i];
      }
    }
    if (outHpfOn) c.outHighPass.Process(out, n);
  };

  const ChannelRecords left{lowPassL,     boostHighPass1L, boostHighPass2L,
                            outHighPassL, peakingL,        limiterL};
  if (mode == 1) {
    for (int i = 0; i < n; ++i) t[i] = (a[i] + b[i]) * 0.5f;
  } else {
    std::copy(a, a + n, t);
  }
  chain(left, a);
  if (mode == 1) {
    const float m = mixGain;
    if (mixOn) {
      for (int i = 0; i < n; ++i) b[i] = (m * t[i]) + b[i];
    } else {
      std::copy(t, t + n, b);
    }
    if (outHpfOn) outHighPassR.Process(b, n);
  }
  if (mode != 0) return;

  const ChannelRecords right{lowPassR,     boostHighPass1R, boostHighPass2R,
                             outHighPassR, peakingR,        limiterR};
  std::copy(b, b + n, t);
  chain(right, b);
}

}  // namespace qx

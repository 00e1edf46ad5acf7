// Automatic level control. Once per frame the owner passes the left, right and centre samples;
// the control high-passes a mono detector signal, follows its peak in 16-bit units and rides a
// gain so that gain * peak approaches the target, within [minGain, maxGain]. It returns
// outputScale * gain, which the owner applies to every channel of the frame.
#pragma once

#include "dsp/biquad.h"

namespace qx {

struct LevelControl {
  float attackMul;   // below 1, while gain * peak is at or above the target
  float releaseMul;  // above 1, otherwise
  float sampleRate;
  float maxGain, minGain;
  float gain;
  float target;  // 16-bit units
  float peakDecay;
  float peak;  // 16-bit units
  float outputScale;
  float hpfFreq;
  SymmetricBiquad detector;  // high-pass of the detector signal
  float gainOut;             // outputScale * gain of the last Step

  LevelControl();

  // Multipliers, limits and the detector high-pass; gain, peak, gainOut and the detector
  // state keep their values.
  void Configure(float attackMs, float releaseMs, float maxGainArg, float minGainArg,
                 float targetArg, float outputScaleArg, float peakMs, float hpfFreqArg, int rate);
  // One frame; returns gainOut. useCentre weights l, r, c by 0.3, 0.3, 0.4, else (l + r) / 2.
  float Step(float l, float r, float c, int useCentre);
  // n frames of the eight channels L, R, C, LFE, SL, SR, BL, BR: each frame's Step, on its L, R
  // and C, scales every channel of that frame.
  void ScaleFrames(float* const channels[8], int n, int useCentre);
};

}  // namespace qx

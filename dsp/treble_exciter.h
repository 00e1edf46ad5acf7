// Treble exciter: high-passes the signal, drives it far past the 16-bit range and folds it back
// by 16-bit wrap-around, which makes dense harmonics; a low-pass tames them and a small share is
// added to the input.
#pragma once

#include "dsp/biquad.h"

namespace qx {

struct TrebleExciter {
  float drive;
  float outputGain;
  float lpfFreq;
  float lpfQ;
  float sampleRate;
  float hpfFreq;
  float hpfQ;
  SymmetricBiquad highPass;
  SymmetricBiquad lowPass;

  // The owner configures the exciter by writing the fields above and designing highPass from
  // (hpfFreq, hpfQ, sampleRate) and lowPass from (lpfFreq, lpfQ, sampleRate).
  TrebleExciter();

  // In place. Runs of more than kMaxBlockFrames samples are handled in pieces of that size.
  void Process(float* v, int n);
};

// v[i] := float(int16(low 16 bits of trunc(v[i] * drive))), where trunc is the processor's
// truncating conversion (NaN and values outside the 32-bit range give INT32_MIN, whose low 16
// bits are 0). Results lie in -32768 ... 32767.
void DriveAndWrap16(float* v, float drive, int n);

}  // namespace qx

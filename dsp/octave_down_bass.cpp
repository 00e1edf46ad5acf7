#include "dsp/octave_down_bass.h"

#include <algorithm>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"

namespace qx {

OctaveDownBass::OctaveDownBass()
    : lowPass1{},
      lowPass2{},
      dcPrevIn(0.0f),
      dcPrevOut(0.0f),
      pole(1.0f - 90.0f * 6.25f / 44100.0f),
      buffer(std::make_unique<float[]>(2700)),
      length(2700),
      sampleRate(44100.0f),
      gain(2.0f),
      lpfFreq(70.0f),
      lpfQ(1.0f),
      corner(90.0f),
      writeIndex(0),
      readPos(0.0f),
      readStep(0.5f),
      baseLength(2700) {
  DesignLowPass(&lowPass1, 800.0f, 1.0f, 48000.0f);
  DesignLowPass(&lowPass2, 800.0f, 1.0f, 48000.0f);
  DesignLowPass(&lowPass1, lpfFreq, lpfQ, sampleRate);
  DesignLowPass(&lowPass2, lpfFreq, lpfQ, sampleRate);
}

void OctaveDownBass::Configure(float lpfFrequency, float lpfQuality, float cornerFreq,
                               float outGain, float rate) {
  // 2.2675737e-05 is 1/44100 as a float. At least one slot, whatever the rate.
  const std::int32_t newLength =
      std::max(TruncateToInt32(static_cast<float>(baseLength) * (rate * 2.2675737e-05f)), 1);
  if (newLength != length) {
    // Allocate before letting go of the old ring, so a failure leaves the block as it was.
    buffer = std::make_unique<float[]>(static_cast<std::size_t>(newLength));
    length = newLength;
    writeIndex = 0;
    readPos = 0.0f;
  }
  lpfFreq = lpfFrequency;
  lpfQ = lpfQuality;
  corner = cornerFreq;
  sampleRate = rate;
  DesignLowPass(&lowPass1, lpfFreq, lpfQ, rate);
  DesignLowPass(&lowPass2, lpfFreq, lpfQ, rate);
  // For a corner c the blocker's -3 dB point lies close to c Hz. A pole on or outside the unit
  // circle (or NaN) would make the blocker unstable for good.
  const float p = 1.0f - (corner * 6.25f) / rate;
  if (p > -1.0f && p < 1.0f) pole = p;
  gain = outGain;
}

void OctaveDownBass::Clear() {
  std::fill(buffer.get(), buffer.get() + length, 0.0f);
  lowPass1.ClearState();
  lowPass2.ClearState();
  dcPrevIn = 0.0f;
  dcPrevOut = 0.0f;
}

void OctaveDownBass::Process(float* v, int n) {
  if (n <= 0) return;
  constexpr int kPiece = 512;
  alignas(16) float s[kPiece];
  float* const ring = buffer.get();
  const std::int32_t last = length - 1;
  const float lastPos = static_cast<float>(last);
  const float step = readStep;
  const float g = gain;
  const float p = pole;

  for (int done = 0; done < n;) {
    const int c = std::min(n - done, kPiece);
    float* const x = v + done;

    // Ring write and half-speed read, sample by sample (a read may hit the slot just written).
    std::int32_t w = writeIndex;
    float pos = readPos;
    for (int i = 0; i < c; ++i) {
      ring[w] = x[i];
      ++w;
      pos = pos + step;
      if (w > last) w = 0;
      if (pos > lastPos) pos = 0.0f;
      s[i] = ring[TruncateToInt32(pos)];
    }
    writeIndex = w;
    readPos = pos;

    // y := lowPass1(s) * gain; z := lowPass2(y): each filter sees its samples in order, so
    // running them over the piece gives the per-sample results.
    lowPass1.Process(s, c);
    for (int i = 0; i < c; ++i) s[i] = s[i] * g;
    lowPass2.Process(s, c);

    float prevIn = dcPrevIn;
    float prevOut = dcPrevOut;
    for (int i = 0; i < c; ++i) {
      const float z = s[i];
      const float o = (z - prevIn) + (p * prevOut);
      prevIn = z;
      prevOut = o;
      x[i] = x[i] + o;
    }
    dcPrevIn = prevIn;
    dcPrevOut = prevOut;
    done += c;
  }
}

}  // namespace qx

#include "dsp/tap_echo.h"

#include <algorithm>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"

namespace qx {

namespace {

// Taps for a pre-delay of h samples: tap j reads length - offset_j - h, that is h + offset_j - 1
// samples behind the sample just written. An index of length is the same ring slot as 0.
void PlaceTaps(TapEcho& e, const std::int32_t* offsets, std::int32_t h) {
  for (int j = 0; j < TapEcho::kTaps; ++j) {
    std::int32_t r = e.length - offsets[j] - h;
    if (r >= e.length) r -= e.length;
    e.readIndex[j] = r;
  }
  e.writeIndex = e.length - 1;
}

}  // namespace

TapEcho::TapEcho()
    : ring(std::make_unique<float[]>(kBaseLength)),
      capacity(kBaseLength),
      wet(0.99998999f),
      sampleRate(48000.0f),
      length(kBaseLength),
      readIndex{},
      tapGain{0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.01552f, 0.0f, 0.0f},
      writeIndex(kBaseLength - 1),
      tapCount(kTaps),
      preDelaySamples(0),
      lpfFreq(2000.0f),
      lpfQ(1.0f),
      hpfFreq(100.0f),
      hpfQ(1.0f),
      lowPass{},
      highPass{} {
  DesignLowPass(&lowPass, 800.0f, 1.0f, 48000.0f);
  DesignHighPass(&highPass, 8000.0f, 1.0f, 48000.0f);
  DesignLowPass(&lowPass, lpfFreq, lpfQ, sampleRate);
  DesignHighPass(&highPass, hpfFreq, hpfQ, sampleRate);
  // The taps start where a pre-delay of 0 puts them, matching preDelaySamples.
  PlaceTaps(*this, kTapOffsets, 0);
}

void TapEcho::Configure(float preDelayMs, float wetShare, float hpfFrequency, float hpfQuality,
                        float lpfFrequency, float lpfQuality, float rate) {
  wet = wetShare;
  const float e = rate * 2.0833333e-05f;  // rate / 48000
  const std::int32_t old = length;
  // At least one slot, whatever the rate (0, negative, NaN or out of range).
  const std::int32_t newLength = std::max(TruncateToInt32(e * static_cast<float>(kBaseLength)), 1);
  if (capacity != newLength) {
    // Allocate before letting go of the old ring, so a failure leaves the echo as it was.
    auto fresh = std::make_unique<float[]>(static_cast<std::size_t>(newLength));
    ring = std::move(fresh);
    capacity = newLength;
  }
  length = newLength;

  lpfFreq = lpfFrequency;
  lpfQ = lpfQuality;
  hpfFreq = hpfFrequency;
  hpfQ = hpfQuality;
  sampleRate = rate;
  DesignLowPass(&lowPass, lpfFreq, lpfQ, rate);
  DesignHighPass(&highPass, hpfFreq, hpfQ, rate);

  std::int32_t offsets[kTaps];
  for (int j = 0; j < kTaps; ++j) {
    offsets[j] = std::clamp(TruncateToInt32(e * static_cast<float>(kTapOffsets[j])), 0, length);
  }
  // Every tap must stay inside the ring: 0 <= h <= length - longest offset.
  const std::int32_t h =
      std::clamp(TruncateToInt32((preDelayMs * 0.001f) * rate), 0, length - offsets[kTaps - 1]);
  if (h == preDelaySamples && length == old) return;
  preDelaySamples = h;
  PlaceTaps(*this, offsets, h);
  std::fill(ring.get(), ring.get() + length, 0.0f);
}

void TapEcho::Clear() {
  std::fill(ring.get(), ring.get() + length, 0.0f);
  lowPass.ClearState();
  highPass.ClearState();
}

void TapEcho::Process(float* v, int n) {
  if (n <= 0) return;
  const std::int32_t len = length;
  float* const r = ring.get();

  // Per sample the filtered input is written first and the taps read after it. Writing a whole
  // piece before reading gives the same values as long as no tap slot is overwritten within the
  // piece: a piece may be as long as the ring minus the longest tap delay.
  const int taps = std::min<int>(tapCount, kMaxTaps);
  std::int32_t longest = 0;
  for (int j = 0; j < taps; ++j) {
    std::int32_t d = writeIndex - readIndex[j];
    if (d < 0) d += len;
    longest = std::max(longest, d);
  }
  constexpr int kPiece = 512;
  const int pieceMax = std::min(kPiece, len - longest);
  alignas(16) float s[kPiece];

  for (int done = 0; done < n;) {
    const int c = std::min(n - done, pieceMax);
    float* const x = v + done;

    // Filtered input into the ring, in at most two runs (the ring wraps).
    for (int k = 0; k < c;) {
      const int run = std::min(c - k, len - writeIndex);
      float* const w = r + writeIndex;
      std::copy(x + k, x + k + run, w);
      lowPass.Process(w, run);
      highPass.Process(w, run);
      k += run;
      writeIndex += run;
      if (writeIndex == len) writeIndex = 0;
    }

    // s := x, then each tap in order: s := s + ring * gain.
    std::copy(x, x + c, s);
    for (int j = 0; j < taps; ++j) {
      const float g = tapGain[j];
      std::int32_t ri = readIndex[j];
      for (int k = 0; k < c;) {
        const int run = std::min(c - k, len - ri);
        const float* const src = r + ri;
        float* const dst = s + k;
        for (int i = 0; i < run; ++i) dst[i] = dst[i] + (src[i] * g);
        k += run;
        ri += run;
        if (ri == len) ri = 0;
      }
      readIndex[j] = ri;
    }

    const float dry = 1.0f - wet;
    const float w = wet;
    for (int i = 0; i < c; ++i) x[i] = (dry * x[i]) + (w * s[i]);
    done += c;
  }
}

}  // namespace qx

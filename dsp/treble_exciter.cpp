/*
 * Adds wrapped harmonics to a signal, building them in a scratch copy while the caller's buffer
 * keeps the dry samples for the final sum. The wrap is not linear, so the high-pass has to stay
 * before it and the low-pass after it. Filter state carries over between pieces and calls, so one
 * exciter serves one continuous channel.
 */
#include "dsp/treble_exciter.h"

#include <emmintrin.h>

#include <algorithm>

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"

namespace qx {

TrebleExciter::TrebleExciter()
    : drive(31623.0f),
      outputGain(0.0014f),
      lpfFreq(12400.0f),
      lpfQ(1.0f),
      sampleRate(32000.0f),
      hpfFreq(7100.0f),
      hpfQ(1.3f),
      highPass{},
      lowPass{} {
  DesignHighPass(&highPass, 8000.0f, 1.0f, 48000.0f);
  DesignLowPass(&lowPass, 800.0f, 1.0f, 48000.0f);
  DesignHighPass(&highPass, hpfFreq, hpfQ, sampleRate);
  DesignLowPass(&lowPass, lpfFreq, lpfQ, sampleRate);
}

// With a drive of 31623 a sample of 2.0 becomes 63246, past 32767, and wraps to 63246 - 65536 =
// -2290.
void DriveAndWrap16(float* v, float drive, int n) {
  // cvttps2dq is the processor's truncating conversion; shifting left then arithmetically right
  // by 16 sign-extends the low 16 bits.
  const __m128 g = _mm_set1_ps(drive);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i k = _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(v + i), g));
    k = _mm_srai_epi32(_mm_slli_epi32(k, 16), 16);
    _mm_storeu_ps(v + i, _mm_cvtepi32_ps(k));
  }
  // The last n % 4 samples use the scalar form of the same conversion, so a result does not depend
  // on the sample's place.
  for (; i < n; ++i) {
    const int k = _mm_cvttss_si32(_mm_set_ss(v[i] * drive));
    v[i] = static_cast<float>(static_cast<short>(k));
  }
}

void TrebleExciter::Process(float* v, int n) {
  alignas(16) float t[kMaxBlockFrames];
  for (int done = 0; done < n; done += kMaxBlockFrames) {
    const int c = std::min(n - done, kMaxBlockFrames);
    float* x = v + done;
    std::copy(x, x + c, t);
    highPass.Process(t, c);
    DriveAndWrap16(t, drive, c);
    lowPass.Process(t, c);
    // t := t * outputGain; v := v + t, one pass.
    const float g = outputGain;
    for (int i = 0; i < c; ++i) x[i] = (t[i] * g) + x[i];
  }
}

}  // namespace qx

#include "dsp/eq_bank.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "dsp/biquad.h"
#include "dsp/filter_design.h"

namespace qx {

EqBank::EqBank() {
  std::memset(coef, 0, sizeof coef);
  ClearState();
  sectionCount = 0;
  enabled = 0;
}

void FillPassThrough(float table[kEqMaxSections][5]) {
  for (int i = 0; i < kEqMaxSections; ++i) {
    std::memcpy(table[i], kPassThroughSection, sizeof kPassThroughSection);
  }
}

void EqBank::Build(EqBank* bank, int enabled, std::uint32_t mask,
                   const float table[kEqMaxSections][5]) {
  bank->enabled = enabled;
  int count = 0;
  for (int band = 0; band < kEqMaxSections; ++band) {
    if ((mask >> band) & 1u) {
      std::memcpy(bank->coef[count], table[band], sizeof bank->coef[count]);
      ++count;
    }
  }
  bank->sectionCount = count;
}

void EqBank::ClearState() {
  std::memset(x1, 0, sizeof x1);
  std::memset(x2, 0, sizeof x2);
  std::memset(y1, 0, sizeof y1);
  std::memset(y2, 0, sizeof y2);
}

namespace {

// The input of a group of lanes: [below lane 3, o0, o1, o2], or [sample, o0, o1, o2] for
// group 0. One copy for every bank size: banks of one group (up to four sections) never shift
// across groups.
__m128 ShiftUp(__m128 below, __m128 o) {
  const __m128 lo = _mm_shuffle_ps(below, o, _MM_SHUFFLE(0, 0, 3, 3));
  return _mm_shuffle_ps(lo, o, _MM_SHUFFLE(2, 1, 2, 0));
}
__m128 ShiftUpSample(float sample, __m128 o) {
  const __m128 lo = _mm_shuffle_ps(_mm_set_ss(sample), o, _MM_SHUFFLE(0, 0, 0, 0));
  return _mm_shuffle_ps(lo, o, _MM_SHUFFLE(2, 1, 2, 0));
}

// The cascade as a wavefront: section j runs in SIMD lane j and works on sample t - 2j at step
// t, so the sections of one step are independent and run side by side. Lane j takes its input
// from lane j - 1's output of two steps before, which keeps the cross-lane path off the
// critical recurrence. Every lane evaluates exactly the scalar direct-form-I recurrence, so the
// results equal the section-by-section cascade to the bit.
//
//   lanes:   group 0        group 1        group 2
//            s0 s1 s2 s3    s4 s5 s6 s7    s8 s9 s10 (pad)
//
// Lanes past the last section hold zero coefficients and are never stored back. While every
// lane is busy the state stays in registers; the fill and drain steps (2 * (S - 1) of each)
// mask the lanes that have no sample.
template <int S>
class Wavefront {
 public:
  static constexpr int G = (S + 3) / 4;
  static constexpr int kLast = S - 1;
  static constexpr int kLag = 2 * (S - 1);  // steps until the last section sees sample 0

  explicit Wavefront(const EqBank& bank) {
    alignas(16) float c[5][4 * G] = {};
    alignas(16) float st[4][4 * G] = {};
    for (int j = 0; j < S; ++j) {
      for (int k = 0; k < 5; ++k) c[k][j] = bank.coef[j][k];
      st[0][j] = bank.x1[j];
      st[1][j] = bank.x2[j];
      st[2][j] = bank.y1[j];
      st[3][j] = bank.y2[j];
    }
    for (int g = 0; g < G; ++g) {
      for (int k = 0; k < 5; ++k) c_[k][g] = _mm_load_ps(&c[k][4 * g]);
      x1_[g] = _mm_load_ps(&st[0][4 * g]);
      x2_[g] = _mm_load_ps(&st[1][4 * g]);
      y1_[g] = _mm_load_ps(&st[2][4 * g]);
      y2_[g] = _mm_load_ps(&st[3][4 * g]);
      o1_[g] = _mm_setzero_ps();
      o2_[g] = _mm_setzero_ps();
    }
  }

  void Store(EqBank& bank) const {
    alignas(16) float st[4][4 * G];
    for (int g = 0; g < G; ++g) {
      _mm_store_ps(&st[0][4 * g], x1_[g]);
      _mm_store_ps(&st[1][4 * g], x2_[g]);
      _mm_store_ps(&st[2][4 * g], y1_[g]);
      _mm_store_ps(&st[3][4 * g], y2_[g]);
    }
    for (int j = 0; j < S; ++j) {
      bank.x1[j] = st[0][j];
      bank.x2[j] = st[1][j];
      bank.y1[j] = st[2][j];
      bank.y2[j] = st[3][j];
    }
  }

  // Needs n > kLag, so that the fill ends before the drain begins.
  void Run(float* v, int n) {
    int t = 0;
    for (; t < kLag; ++t) Masked(v, n, t);
    t = Full(v, n, t);
    for (; t < n + kLag; ++t) Masked(v, n, t);
  }

 private:
  __m128 Output(int g, __m128 in, __m128 x1, __m128 x2, __m128 y1, __m128 y2) const {
    const __m128 f = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c_[0][g], in), _mm_mul_ps(c_[1][g], x1)),
                                _mm_mul_ps(c_[2][g], x2));
    return _mm_sub_ps(_mm_sub_ps(f, _mm_mul_ps(c_[3][g], y1)), _mm_mul_ps(c_[4][g], y2));
  }

  static float LastLane(const __m128* y) {
    const __m128 v = y[kLast / 4];
    constexpr int lane = kLast % 4;
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane)));
  }

  // Steps kLag ... n - 1, every lane busy. Here lane j's y2 is its output of two steps back,
  // which is the next lane's input, so no separate pipeline registers are needed.
  int Full(float* v, int n, int t) {
    __m128 x1[G], x2[G], y1[G], y2[G];
    for (int g = 0; g < G; ++g) {
      x1[g] = x1_[g];
      x2[g] = x2_[g];
      y1[g] = y1_[g];
      y2[g] = y2_[g];
    }
    // Entering, y2 of every lane that feeds another already is its output of step t - 2.
    for (; t < n; ++t) {
      __m128 in[G];
      in[0] = ShiftUpSample(v[t], y2[0]);
      for (int g = 1; g < G; ++g) in[g] = ShiftUp(y2[g - 1], y2[g]);
      for (int g = 0; g < G; ++g) {
        const __m128 y = Output(g, in[g], x1[g], x2[g], y1[g], y2[g]);
        x2[g] = x1[g];
        x1[g] = in[g];
        y2[g] = y1[g];
        y1[g] = y;
      }
      v[t - kLag] = LastLane(y1);
    }
    for (int g = 0; g < G; ++g) {
      x1_[g] = x1[g];
      x2_[g] = x2[g];
      y1_[g] = y1[g];
      y2_[g] = y2[g];
      o1_[g] = y1[g];
      o2_[g] = y2[g];
    }
    return t;
  }

  // One fill or drain step: only lanes whose sample t - 2j lies in [0, n) move.
  void Masked(float* v, int n, int t) {
    __m128 in[G];
    in[0] = ShiftUpSample(t < n ? v[t] : 0.0f, o2_[0]);
    for (int g = 1; g < G; ++g) in[g] = ShiftUp(o2_[g - 1], o2_[g]);
    for (int g = 0; g < G; ++g) {
      const __m128i d =
          _mm_sub_epi32(_mm_set1_epi32(t), _mm_setr_epi32(8 * g, 8 * g + 2, 8 * g + 4, 8 * g + 6));
      const __m128 m = _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(d, _mm_set1_epi32(-1)),
                                                      _mm_cmpgt_epi32(_mm_set1_epi32(n), d)));
      const __m128 y = Output(g, in[g], x1_[g], x2_[g], y1_[g], y2_[g]);
      x2_[g] = Select(m, x1_[g], x2_[g]);
      x1_[g] = Select(m, in[g], x1_[g]);
      y2_[g] = Select(m, y1_[g], y2_[g]);
      y1_[g] = Select(m, y, y1_[g]);
      o2_[g] = o1_[g];
      o1_[g] = y;
    }
    if (t >= kLag) v[t - kLag] = LastLane(o1_);
  }

  static __m128 Select(__m128 m, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
  }

  __m128 c_[5][G];  // b0, b1, b2, a1, a2 per group
  __m128 x1_[G], x2_[G], y1_[G], y2_[G];
  __m128 o1_[G], o2_[G];  // raw outputs of the previous two steps (fill and drain)
};

template <int S>
void RunWavefront(EqBank& bank, float* v, int n) {
  Wavefront<S> w(bank);
  w.Run(v, n);
  w.Store(bank);
}

// The wavefront for 2 to 11 sections, by section count - 2.
constexpr void (*kWavefronts[])(EqBank&, float*, int) = {
    RunWavefront<2>, RunWavefront<3>, RunWavefront<4>, RunWavefront<5>,  RunWavefront<6>,
    RunWavefront<7>, RunWavefront<8>, RunWavefront<9>, RunWavefront<10>, RunWavefront<11>,
};
static_assert(sizeof kWavefronts / sizeof kWavefronts[0] == kEqMaxSections - 1);

}  // namespace

void EqBank::Process(float* v, int n) {
  if (enabled == 0 || sectionCount <= 0 || n <= 0) return;
  const int count = sectionCount < kEqMaxSections ? sectionCount : kEqMaxSections;
  // Short blocks and single sections: fill and drain would cost more than they save.
  if (count == 1 || n < 4 * count) {
    for (int s = 0; s < count; ++s) {
      const float* c = coef[s];
      RunSection(v, n, c[0], c[1], c[2], c[3], c[4], x1[s], x2[s], y1[s], y2[s]);
    }
    return;
  }
  kWavefronts[count - 2](*this, v, n);
}

void DesignPeakingBank(std::uint32_t mask, const float freq[kEqMaxSections], float rate,
                       const float q[kEqMaxSections], float coef[kEqMaxSections][5],
                       const float gainDb[kEqMaxSections]) {
  for (int i = 0; i < kEqMaxSections; ++i) {
    if (((mask >> i) & 1u) == 0) continue;
    if (detail::AtOrAboveHalfRate(freq[i], rate)) {
      std::memcpy(coef[i], kPassThroughSection, sizeof kPassThroughSection);
      continue;
    }
    if (!detail::DesignInputsValid(freq[i], q[i], rate, 1.0)) continue;
    // Single precision apart from the power; A = 10^(gainDb/40), so the centre moves gainDb.
    const float A = static_cast<float>(std::pow(10.0, static_cast<double>(gainDb[i] * 0.025f)));
    const float w = freq[i] * 6.2831855f / rate;
    const float c = std::cos(w);
    const float s = std::sin(w);
    const float alpha = s / (q[i] * 2.0f);
    const float z = 1.0f / (alpha / A + 1.0f);
    const float b1 = (c * -2.0f) * z;
    const float r[5] = {
        (alpha * A + 1.0f) * z,  // b0
        b1,                      // b1
        (1.0f - alpha * A) * z,  // b2
        b1,                      // a1
        (1.0f - alpha / A) * z,  // a2
    };
    if (!detail::AllFinite(r, 5) || !detail::StableSection(r[3], r[4])) continue;
    std::memcpy(coef[i], r, sizeof r);
  }
}

}  // namespace qx

#include "dsp/eq_bank.h"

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

void EqBank::Process(float* v, int n) {
  if (enabled == 0 || sectionCount <= 0 || n <= 0) return;
  for (int s = 0; s < sectionCount; ++s) {
    const float* c = coef[s];
    RunSection(v, n, c[0], c[1], c[2], c[3], c[4], x1[s], x2[s], y1[s], y2[s]);
  }
}

void DesignPeakingBank(std::uint32_t mask, const float freq[kEqMaxSections], float rate,
                       const float q[kEqMaxSections], float coef[kEqMaxSections][5],
                       const float gainDb[kEqMaxSections]) {
  for (int i = 0; i < kEqMaxSections; ++i) {
    if (((mask >> i) & 1u) == 0) continue;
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
        (alpha * A + 1.0f) * z,   // b0
        b1,                       // b1
        (1.0f - alpha * A) * z,   // b2
        b1,                       // a1
        (1.0f - alpha / A) * z,   // a2
    };
    if (!detail::AllFinite(r, 5) || !detail::StableSection(r[3], r[4])) continue;
    std::memcpy(coef[i], r, sizeof r);
  }
}

}  // namespace qx

/*
 * Stores an equaliser record and reports the bands it named, or resets all bands to Q 1 and 0 dB.
 */
#include "engine/parameters/module_words.h"

namespace qx {

std::uint32_t EqualiserWords::Store(ValueReader& v) {
  v.Db(0, &bankGain);
  std::uint32_t on;
  if (v.Take(1, &on)) onWord = static_cast<std::int32_t>(on & onMask);
  std::uint32_t mask = 0;
  for (int i = 0; i < bands; ++i) {
    bool named = v.Float(2 + 3 * i, &freq[i]);
    // The read comes before the || so it is never skipped. Band 2 uses words 8 to 10 and mask bit
    // 4.
    named = v.Float(3 + 3 * i, &q[i]) || named;
    named = v.Float(4 + 3 * i, &gainDb[i]) || named;
    if (named) mask |= 1u << i;
  }
  return mask;
}

void LoadEqualiserDefaults(EqualiserWords* eq, std::int32_t bands, std::uint32_t onMask,
                           const float* freqs) {
  *eq = EqualiserWords{};
  eq->bands = bands;
  eq->onMask = onMask;
  for (int i = 0; i < bands; ++i) {
    eq->freq[i] = freqs[i];
    eq->q[i] = 1.0f;
    eq->gainDb[i] = 0.0f;
  }
}

}  // namespace qx

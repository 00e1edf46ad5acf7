// Cascades of up to eleven peaking sections. Owners keep an eleven-record coefficient table,
// update single bands in it with DesignPeakingBank, and copy the bands a mask selects into a
// bank with EqBank::Build.
//
//   table / bank.coef:  record i = { b0, b1, b2, a1, a2 }  (normalised by a0)
#pragma once

#include <cstdint>

namespace qx {

inline constexpr int kEqMaxSections = 11;

// A section that passes its input unchanged: b0 = 1, every other coefficient 0.
inline constexpr float kPassThroughSection[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// Every record of a table set to the pass-through section.
void FillPassThrough(float table[kEqMaxSections][5]);

struct EqBank {
  float coef[kEqMaxSections][5];  // the first sectionCount records are the active sections
  float x1[kEqMaxSections], x2[kEqMaxSections], y1[kEqMaxSections], y2[kEqMaxSections];
  std::int32_t sectionCount;
  std::int32_t enabled;

  EqBank();

  // bank.enabled := enabled; the cascade becomes the records of the set bits 0 to 10 of mask
  // in ascending order. Section states stay, so section i continues from its own history.
  static void Build(EqBank* bank, int enabled, std::uint32_t mask,
                    const float table[kEqMaxSections][5]);

  // In place; a disabled or empty bank leaves the samples and its states alone.
  void Process(float* v, int n);
  void ClearState();
};

// Records of the bands whose mask bits (0 to 10) are set, from freq, q and gainDb (dB at the
// centre); other records are left as they are. A band at or above half the rate (finite
// positive frequency and rate) becomes the pass-through section, so it neither silences the
// bank nor keeps a design made for another rate. A band whose other inputs give no stable
// filter (see filter_design.h) keeps its record.
void DesignPeakingBank(std::uint32_t mask, const float freq[kEqMaxSections], float rate,
                       const float q[kEqMaxSections], float coef[kEqMaxSections][5],
                       const float gainDb[kEqMaxSections]);

}  // namespace qx

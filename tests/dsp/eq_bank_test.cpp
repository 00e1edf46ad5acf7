// EQ banks: the mask rule of Build, the cascade against single sections run one after the
// other, and the bank designer against the cookbook peaking response.
#include "dsp/eq_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/fp_mode_guard.h"
#include "support/block_checks.h"
#include "support/section_response.h"

namespace qx {
namespace {

using Table = float[kEqMaxSections][5];

// Each entry names its own place, so a misplaced record shows at once: 83 is band 8, coefficient
// 3.
void FillDistinct(Table t) {
  for (int i = 0; i < kEqMaxSections; ++i)
    for (int k = 0; k < 5; ++k) t[i][k] = static_cast<float>(i * 10 + k);
}

TEST(EqBankBuild, TakesTheMaskedRecordsInAscendingOrderAndKeepsStates) {
  Table table;
  FillDistinct(table);
  struct Case {
    std::uint32_t mask;
    std::vector<int> bands;
  };
  // Bit i selects record i, so 0x500 takes records 8 and 10. Bits from 11 upwards must be ignored:
  // 0xfffff803 leaves only records 0 and 1.
  const Case cases[] = {{0, {}},
                        {0x500, {8, 10}},
                        {0x7ff, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                        {0xfffff803u, {0, 1}},
                        {0x1u << 10, {10}}};
  for (const Case& c : cases) {
    EqBank bank;
    // Marks in the filter states show whether Build touches them; they must survive both calls
    // below.
    for (int i = 0; i < kEqMaxSections; ++i) bank.x1[i] = bank.y2[i] = static_cast<float>(i + 1);
    // A previous, longer cascade must not leave sections behind.
    EqBank::Build(&bank, 1, 0x7ff, table);
    EqBank::Build(&bank, 7, c.mask, table);
    EXPECT_EQ(bank.enabled, 7);
    ASSERT_EQ(bank.sectionCount, static_cast<int>(c.bands.size())) << std::hex << c.mask;
    for (std::size_t s = 0; s < c.bands.size(); ++s) {
      // Chosen records are packed from section 0 without gaps, so with 0x500 section 0 holds
      // record 8 and section 1 record 10.
      EXPECT_EQ(std::memcmp(bank.coef[s], table[c.bands[s]], sizeof bank.coef[s]), 0);
    }
    for (int i = 0; i < kEqMaxSections; ++i) {
      EXPECT_EQ(bank.x1[i], static_cast<float>(i + 1));
      EXPECT_EQ(bank.y2[i], static_cast<float>(i + 1));
    }
  }
}

using test::Noise;

// A designed table of eleven distinct bands.
void DesignedTable(Table table) {
  const float freq[11] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 12000, 16000};
  const float q[11] = {0.7f, 1, 1.4f, 2, 0.5f, 1, 3, 1, 0.9f, 1.2f, 0.8f};
  const float gain[11] = {6, -3, 4.5f, -12, 2, 9, -6, 3, -1, 5, -4};
  // The parameter is really a pointer, so sizeof(Table) is needed here; sizeof table would clear
  // only the size of a pointer.
  std::memset(table, 0, sizeof(Table));
  DesignPeakingBank(0x7ff, freq, 48000, q, table, gain);
}

TEST(EqBankProcess, EqualsItsSectionsRunOneAfterAnotherForEveryCount) {
  Table table;
  DesignedTable(table);
  const std::vector<float> in = Noise(813, 11);
  for (int count = 1; count <= kEqMaxSections; ++count) {
    // The mask keeps the top count bits of eleven: a count of 3 shifts by 8 and gives 0x700, which
    // is bands 8, 9 and 10.
    SCOPED_TRACE(count);
    // Bands from the top down, so the counts differ in which records they hold.
    const std::uint32_t mask = (0x7ffu << (kEqMaxSections - count)) & 0x7ffu;
    EqBank whole, pieces;
    EqBank::Build(&whole, 1, mask, table);
    EqBank::Build(&pieces, 1, mask, table);
    std::vector<GeneralBiquad> ref(count);
    for (int s = 0; s < count; ++s) {
      const float* c = whole.coef[s];
      // A bank record has five coefficients, already divided by the leading denominator term, so
      // the reference filter gets that term as 1.0f.
      ref[s] = GeneralBiquad{c[0], c[1], c[2], 1.0f, c[3], c[4], 0, 0, 0, 0};
      // Some history, as a running bank has.
      whole.x1[s] = pieces.x1[s] = ref[s].x1 = 0.01f * static_cast<float>(s);
      whole.y2[s] = pieces.y2[s] = ref[s].y2 = -0.02f * static_cast<float>(s);
    }
    std::vector<float> want(in), a(in), b(in);
    // Each sample passes through the whole cascade before the next one enters. A section depends
    // only on its own past and its input, so this gives the same values as running each section
    // over the full block.
    for (float& x : want)
      for (GeneralBiquad& f : ref) x = f.Step(x);
    whole.Process(a.data(), 813);
    int at = 0;
    for (int len : {1, 2, 3, 5, 8, 13, 21, 0, 34, 55, 89, 582}) {
      pieces.Process(b.data() + at, len);
      at += len;
    }
    ASSERT_EQ(at, 813);
    EXPECT_EQ(std::memcmp(want.data(), a.data(), 813 * 4), 0);
    EXPECT_EQ(std::memcmp(want.data(), b.data(), 813 * 4), 0);
    for (int s = 0; s < count; ++s) {
      EXPECT_EQ(whole.x1[s], ref[s].x1);
      EXPECT_EQ(whole.x2[s], ref[s].x2);
      EXPECT_EQ(whole.y1[s], ref[s].y1);
      EXPECT_EQ(whole.y2[s], ref[s].y2);
      // Comparing bytes is stricter than comparing floats here, since it also tells -0.0f from
      // 0.0f.
      EXPECT_EQ(std::memcmp(&whole.x1[s], &pieces.x1[s], 4), 0);
      EXPECT_EQ(std::memcmp(&whole.y1[s], &pieces.y1[s], 4), 0);
    }
  }
}

TEST(EqBankProcess, ClearedBankRepeatsAFreshOneAndSilenceLeavesNoSubnormals) {
  Table table;
  DesignedTable(table);
  EqBank fresh, used;
  EqBank::Build(&fresh, 1, 0x7ff, table);
  EqBank::Build(&used, 1, 0x7ff, table);
  std::vector<float> v = Noise(2048, 12);
  used.Process(v.data(), 2048);
  // ClearState must drop the history and keep the coefficients, because the bank is not built
  // again before the comparison.
  used.ClearState();
  std::vector<float> a = Noise(813, 13), b = a;
  fresh.Process(a.data(), 813);
  used.Process(b.data(), 813);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), 813 * 4), 0);
  {
    FpModeGuard guard;  // as every engine call runs
    std::vector<float> silence(2048, 0.0f);
    // The buffer is filtered in place and not refilled, so after the first pass the input is the
    // previous pass's decaying output, not pure zeros.
    for (int block = 0; block < 100; ++block) used.Process(silence.data(), 2048);
    for (float x : silence) ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL);
  }
  for (int s = 0; s < kEqMaxSections; ++s) {
    for (float x : {used.x1[s], used.x2[s], used.y1[s], used.y2[s]}) {
      EXPECT_NE(std::fpclassify(x), FP_SUBNORMAL) << s;
    }
  }
}

// Either condition alone must bypass the bank: one has eleven sections but is switched off, the
// other is switched on but has no sections.
TEST(EqBankProcess, DisabledOrEmptyBankTouchesNothing) {
  Table table;
  DesignedTable(table);
  EqBank off, empty;
  EqBank::Build(&off, 0, 0x7ff, table);
  EqBank::Build(&empty, 1, 0, table);
  const std::vector<float> in = Noise(64, 2);
  std::vector<float> v(in);
  off.Process(v.data(), 64);
  empty.Process(v.data(), 64);
  EXPECT_EQ(v, in);
  // A bypassed bank must not record the input as history either, or enabling it later would start
  // from those samples.
  for (int i = 0; i < kEqMaxSections; ++i) {
    EXPECT_EQ(off.x1[i], 0.0f);
    EXPECT_EQ(off.y1[i], 0.0f);
  }
  // The sections were built although the bank was off, so setting the flag is enough to make it
  // ready to run. Zero and negative counts must still do nothing.
  off.enabled = 1;
  off.Process(v.data(), 0);
  off.Process(v.data(), -5);
  EXPECT_EQ(v, in);
  EXPECT_EQ(off.x1[0], 0.0f);
}

// Sections in series multiply their complex responses, and the magnitude is taken at the end. A
// bank without sections gives 1.
double BankMagnitude(const EqBank& bank, double f, double rate) {
  std::complex<double> h = 1.0;
  for (int s = 0; s < bank.sectionCount; ++s) {
    const float* c = bank.coef[s];
    h *= test::SectionResponse(c[0], c[1], c[2], c[3], c[4], f, rate);
  }
  return std::abs(h);
}

// The cookbook peaking filter with A = 10^(dB/40).
double CookbookPeak(double f0, double q, double db, double f, double rate) {
  const double a = std::pow(10.0, db / 40.0), w = 2 * std::numbers::pi * f0 / rate;
  const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
  // This is z^-1 on the unit circle at frequency f. At f = f0 the ratio below comes to A^2 =
  // 10^(dB/20), so 6 dB gives about 1.995.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((1 + alpha * a - 2 * c * z1 + (1 - alpha * a) * z2) /
                  (1 + alpha / a - 2 * c * z1 + (1 - alpha / a) * z2));
}

TEST(DesignPeakingBank, BandsMoveTheirCentreByTheirGainInDb) {
  const float freq[11] = {1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8000};
  const float q[11] = {1.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  const float gain[11] = {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, -6};
  Table table;
  FillDistinct(table);
  // Bits 12 to 15 lie beyond the eleven bands and must be ignored. The zero frequencies and Qs
  // belong to bands outside the mask, whose records have to stay as they were.
  DesignPeakingBank(0x401 | 0xf000u, freq, 48000, q, table, gain);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(table[i][0], static_cast<float>(i * 10)) << i;
  EqBank bank;
  EqBank::Build(&bank, 1, 0x401, table);
  // The tolerance leaves room for the other band, whose skirt still adds a little at this centre.
  EXPECT_NEAR(20 * std::log10(BankMagnitude(bank, 1000, 48000)), 6.0, 0.05);
  EXPECT_NEAR(20 * std::log10(BankMagnitude(bank, 8000, 48000)), -6.0, 0.05);
  for (double f : {0.0, 500.0, 1000.0, 3000.0, 8000.0, 21600.0}) {
    const double want = CookbookPeak(1000, 1.5, 6, f, 48000) * CookbookPeak(8000, 2, -6, f, 48000);
    EXPECT_NEAR(BankMagnitude(bank, f, 48000), want, 3e-4 * want) << f;
  }
}

TEST(DesignPeakingBank, FlatBandPassesTheSignal) {
  const float freq[11] = {2500};
  const float q[11] = {0.8f};
  const float gain[11] = {0};
  Table table;
  FillDistinct(table);
  DesignPeakingBank(1, freq, 44100, q, table, gain);
  EXPECT_NEAR(table[0][0], 1.0f, 1e-7f);
  // At 0 dB, A is 1 and numerator and denominator coincide, so the feedforward coefficients repeat
  // the feedback ones and cancel them.
  EXPECT_EQ(table[0][1], table[0][3]);
  EXPECT_NEAR(table[0][2], table[0][4], 1e-7f);
}

TEST(DesignPeakingBank, BandWithBadInputsKeepsItsRecord) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Bands 0 to 6 each have one bad value: Q zero, Q negative, frequency zero, infinite, NaN, then
  // Q NaN and gain NaN. The infinite frequency keeps its old record and does not count as a band
  // above half the rate.
  const float freq[11] = {1000, 1000, 0, inf, nan, 1000, 1000};
  const float q[11] = {0, -1, 1, 1, 1, nan, 1};
  const float gain[11] = {3, 3, 3, 3, 3, 3, nan};
  Table table;
  FillDistinct(table);
  Table before;
  std::memcpy(before, table, sizeof table);
  DesignPeakingBank(0x7f, freq, 48000, q, table, gain);
  EXPECT_EQ(std::memcmp(before, table, sizeof table), 0);
  const float ok[11] = {1000, 1000, 1000, 1000, 1000, 1000, 1000};
  const float q1[11] = {1, 1, 1, 1, 1, 1, 1};
  // Now the bands are good and the rate is bad, so no record may change. q1 also serves as the
  // gains, 1 dB each.
  DesignPeakingBank(0x7f, ok, 0.0f, q1, table, q1);
  DesignPeakingBank(0x7f, ok, nan, q1, table, q1);
  EXPECT_EQ(std::memcmp(before, table, sizeof table), 0);
}

// Bands at or above half the rate pass the signal: a record designed at a higher rate does
// not carry over (10 kHz at 48000 Hz would be a 3.3 kHz boost at 16000 Hz), and a never
// designed band is not a zero section.
TEST(DesignPeakingBank, BandAtOrAboveHalfTheRatePassesTheSignal) {
  const float freq[11] = {1000, 8000, 10000, 7999};
  const float q[11] = {1, 1, 1, 1};
  const float gain[11] = {6, 6, 6, 6};
  Table table;
  FillDistinct(table);
  // The first design gives all four bands real records at 48000 Hz, so the second has something
  // stale to replace. At 16000 Hz, 8000 is exactly half the rate, 10000 is above it and 7999 just
  // below.
  DesignPeakingBank(0xF, freq, 48000, q, table, gain);
  DesignPeakingBank(0xF, freq, 16000, q, table, gain);
  for (int band : {1, 2}) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(table[band][k], kPassThroughSection[k]) << band;
  }
  EqBank bank;
  EqBank::Build(&bank, 1, 0xF, table);
  EXPECT_NEAR(20 * std::log10(BankMagnitude(bank, 1000, 16000)), 6.0, 0.1);
  // The band just below half the rate is still designed at 16000 Hz.
  for (double f : {100.0, 1000.0, 3000.0, 7000.0}) {
    // Only two factors are needed, since the two pass-through sections multiply the response by 1.
    const double want = CookbookPeak(1000, 1, 6, f, 16000) * CookbookPeak(7999, 1, 6, f, 16000);
    EXPECT_NEAR(BankMagnitude(bank, f, 16000), want, 1e-3 * want) << f;
  }
}

}  // namespace
}  // namespace qx

// Main engine at low stream rates: every equaliser keeps passing the signal when one of its
// bands lies at or above half the rate, and its lower bands still act.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>

#include "dsp/eq_bank.h"
#include "engine/block_builder.h"
#include "engine/gfx_fixture.h"
#include "support/section_response.h"

namespace qx {
namespace {

using namespace test;

struct Equaliser {
  const char* name;
  ModuleId id;
  int bands;
  std::function<const EqBank&(const GfxEngine&)> bank;
};

const Equaliser kEqualisers[] = {
    {"main", ModuleMainEq, 10,
     [](const GfxEngine& e) -> const EqBank& { return e.stages().mainEq[1]; }},
    {"mid", ModuleMidEq, 3, [](const GfxEngine& e) -> const EqBank& { return e.stages().midEq; }},
    {"widening", ModuleWideningEq, 3,
     [](const GfxEngine& e) -> const EqBank& { return e.stages().wideningEq[0]; }},
    {"pseudo-stereo A", ModulePseudoStereoEqA, 4,
     [](const GfxEngine& e) -> const EqBank& { return e.stages().pseudoEqA; }},
    {"pseudo-stereo B", ModulePseudoStereoEqB, 4,
     [](const GfxEngine& e) -> const EqBank& { return e.stages().pseudoEqB; }},
    {"post", ModulePostEq, 7,
     [](const GfxEngine& e) -> const EqBank& { return e.stages().postEq[0]; }},
    {"centre", ModuleCentreEq, 7,
     [](const GfxEngine& e) -> const EqBank& { return e.stages().centreEq; }},
    {"surround", ModuleSurroundEq, 7,
     [](const GfxEngine& e) -> const EqBank& { return e.stages().surroundEq[1]; }},
    {"back", ModuleBackEq, 7,
     [](const GfxEngine& e) -> const EqBank& { return e.stages().backEq[0]; }},
};

double BankDb(const EqBank& bank, double f, double rate) {
  std::complex<double> h = 1.0;
  for (int s = 0; s < bank.sectionCount; ++s) {
    const float* c = bank.coef[s];
    h *= SectionResponse(c[0], c[1], c[2], c[3], c[4], f, rate);
  }
  return 20.0 * std::log10(std::abs(h));
}

// Every band on, +6 dB on band 0 (60 Hz) and on the last band moved to 10 kHz, which lies at
// or above half of every rate below 20000 Hz.
BlockBuilder BoostRecord(const Equaliser& eq) {
  BlockBuilder b;
  const int last = eq.bands - 1;
  b.Add(eq.id, 1, {I(1, 0x7FF), F(4, 6.0f), F(2 + 3 * last, 10000.0f), F(4 + 3 * last, 6.0f)});
  return b;
}

TEST(GfxLowRate, EqualisersPassBandsAboveHalfTheRateAndKeepTheirLowerBands) {
  for (const Equaliser& eq : kEqualisers) {
    for (int rate : {8000, 11025, 16000, 22050}) {
      // Designed at the low rate itself, and designed at 48000 Hz before the stream moved.
      for (bool designedAt48k : {false, true}) {
        SCOPED_TRACE(std::string(eq.name) + " at " + std::to_string(rate) +
                     (designedAt48k ? " after 48000" : ""));
        auto e = MakeGfx(2, designedAt48k ? 48000 : rate);
        Load(*e, BoostRecord(eq));
        if (designedAt48k) e->InitStream(2, 2, 0, 0, rate);
        const EqBank& bank = eq.bank(*e);
        // The record's two bands, or every band once the stream moved.
        ASSERT_EQ(bank.sectionCount, designedAt48k ? eq.bands : 2);
        ASSERT_NE(bank.enabled, 0);
        EXPECT_NEAR(BankDb(bank, 60.0, rate), 6.0, 0.1);
        // Every other band is flat, so nothing anywhere below half the rate is cut.
        for (double f = 20.0; f < rate * 0.5; f *= 1.25)
          EXPECT_GT(BankDb(bank, f, rate), -0.01) << f;
        const float* top = bank.coef[bank.sectionCount - 1];
        if (rate < 20000) {
          for (int k = 0; k < 5; ++k) EXPECT_EQ(top[k], kPassThroughSection[k]);
        } else {
          EXPECT_NEAR(BankDb(bank, 10000.0, rate), 6.0, 0.1);
        }
      }
    }
  }
}

// The record named only some bands: the cascade holds just those, and a band refused at this
// rate is a pass-through, not a zero section that silences the channel.
TEST(GfxLowRate, MainEqualiserOfTheShippedPresetIsNotSilentAt16000Hz) {
  auto e = MakeGfx(2, 16000);
  BlockBuilder b = OnWithCode(2, 1);  // mode 1: no pseudo-stereo of the mono sine
  b.Add(ModuleMainEq, 1, {F(0, 0.0f), I(1, 0x3FF), F(4, 4.0f), F(16, -2.0f), F(31, 3.0f)});
  Load(*e, b);
  const auto sine = Sine(4096, 1000.0, 16000.0);
  Channels c(4096);
  c.ch[kL] = sine;
  c.ch[kR] = sine;
  for (int done = 0; done < 4096; done += 2048) {
    e->Process(c.p(kL) + done, c.p(kR) + done, c.p(kC) + done, c.p(kLfe) + done, c.p(kSl) + done,
               c.p(kSr) + done, c.p(kBl) + done, c.p(kBr) + done, 2048);
  }
  // Band 4 (1000 Hz) cuts 2 dB; band 9 (10 kHz) passes.
  const double db = 20.0 * std::log10(Rms(c.ch[kL], 2048) / Rms(sine, 2048));
  EXPECT_NEAR(db, -2.0, 0.3);
}

}  // namespace
}  // namespace qx

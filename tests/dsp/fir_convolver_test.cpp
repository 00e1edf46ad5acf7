// FirConvolver against a direct time-domain convolution in double, the resampler against its
// known values, and the load failures that must leave the convolver empty.
#include "dsp/fir_convolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/reference_dft.h"
#include "support/variant_cpu.h"
#include "transform/front_end/dispatch.h"
#include "transform/memory/aligned_memory.h"

namespace qx {
namespace {

std::vector<double> RandomTaps(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> taps(static_cast<std::size_t>(count));
  // A decaying response, as real ones are, so no output sample is near-cancelled noise.
  for (int i = 0; i < count; ++i) {
    taps[static_cast<std::size_t>(i)] = dist(rng) * std::exp(-3.0 * i / count);
  }
  return taps;
}

// y[t] = sum_j taps[j] x[t - j], with the float taps the convolver holds.
std::vector<double> DirectConvolution(const std::vector<float>& x,
                                      const std::vector<double>& taps) {
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t t = 0; t < x.size(); ++t) {
    double acc = 0.0;
    const std::size_t jmax = std::min(t + 1, taps.size());
    for (std::size_t j = 0; j < jmax; ++j) {
      acc += static_cast<double>(static_cast<float>(taps[j])) * static_cast<double>(x[t - j]);
    }
    y[t] = acc;
  }
  return y;
}

// Tap counts across every order band, call lengths from 1 sample to more than a block (half
// the transform length among them), in place and out of place.
TEST(FirConvolver, MatchesDirectConvolutionForEveryTapCountAndCallLength) {
  const int tapCounts[] = {1, 2, 8, 9, 32, 33, 64, 65, 1000, 2048, 2230};
  for (int count : tapCounts) {
    const auto taps = RandomTaps(count, static_cast<unsigned>(count));
    FirConvolver fir;
    fir.SetImpulseResponse(taps.data(), count, 48000.0);
    ASSERT_EQ(fir.irLength, count);
    ASSERT_GE(fir.fftLength, 2 * count);
    const int half = fir.fftLength / 2;
    for (int call : {1, 3, 64, 480, 2047, 2048, half}) {
      for (bool inPlace : {false, true}) {
        // Enough samples to cross several blocks, fewer for single-sample calls.
        const int total = call == 1 ? 700 : std::max(3 * half + 17, 5 * call + 11);
        std::mt19937 rng(static_cast<unsigned>(call * 31 + count));
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        std::vector<float> x(static_cast<std::size_t>(total));
        for (auto& v : x) v = dist(rng);
        const auto want = DirectConvolution(x, taps);
        fir.ClearOverlap();
        std::vector<float> y(x.size(), 0.0f);
        std::vector<float> buf = x;
        for (int p = 0; p < total; p += call) {
          const int n = std::min(call, total - p);
          if (inPlace) {
            fir.Process(buf.data() + p, buf.data() + p, n);
          } else {
            fir.Process(x.data() + p, y.data() + p, n);
          }
        }
        const float* got = inPlace ? buf.data() : y.data();
        EXPECT_LE(test::RelativeRmsError(got, want), 2e-6)
            << count << " taps, calls of " << call << (inPlace ? " in place" : "");
        if (!inPlace) {
          EXPECT_EQ(x, buf);  // the source is only read
        }
      }
    }
  }
}

// Run with the bodies of slots 0, 2, 3, 4, 5 and 6, the convolver gives slot 0's output to the
// transforms' rounding, for every response whose transform order the slot runs.
TEST(FirConvolver, EverySlotsTransformsGiveTheSameOutput) {
  const int slots[] = {kSlotSse2, kSlotSsse3, kSlotSse2InOrder, kSlotSse41, kSlotAvx,
                       kSlotAvxFma};
  for (int count : {5, 32, 300, 2230}) {
    const auto taps = RandomTaps(count, 77u + static_cast<unsigned>(count));
    std::mt19937 rng(static_cast<unsigned>(count));
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(9000);
    for (auto& v : x) v = dist(rng);
    std::vector<double> reference;
    for (int slot : slots) {
      if (!test::VariantRunsHere(slot)) continue;
      const TransformOps ops = SlotOps(slot);
      FirConvolver fir;
      fir.transforms = &ops;
      fir.SetImpulseResponse(taps.data(), count, 48000.0);
      if (fir.order < 0) {
        // Refused only by a slot whose variant does not run the transform order yet.
        ASSERT_LT(test::LastBuiltOrder(slot), static_cast<int>(std::ceil(std::log2(count))) + 1);
        continue;
      }
      std::vector<float> y(x.size());
      for (std::size_t p = 0; p < x.size(); p += 480) {
        const int n = static_cast<int>(std::min<std::size_t>(480, x.size() - p));
        fir.Process(x.data() + p, y.data() + p, n);
      }
      if (slot == kSlotSse2) {
        reference.assign(y.begin(), y.end());
        EXPECT_LE(test::RelativeRmsError(y.data(), DirectConvolution(x, taps)), 2e-6) << count;
      } else {
        EXPECT_LE(test::RelativeRmsError(y.data(), reference), 2e-6)
            << count << " taps, slot " << slot;
      }
    }
  }
}

TEST(FirConvolver, SizesFollowTheResponseLength) {
  FirConvolver fir;
  const std::vector<double> one = {1.0};
  fir.SetImpulseResponse(one.data(), 1, 44100.0);
  EXPECT_EQ(fir.order, 1);
  EXPECT_EQ(fir.fftLength, 2);
  const auto taps = RandomTaps(2048, 5);
  fir.SetImpulseResponse(taps.data(), 2048, 44100.0);
  EXPECT_EQ(fir.order, 12);
  EXPECT_EQ(fir.fftLength, 4096);
  fir.Resample(48000.0);
  EXPECT_EQ(fir.irLength, 2230);
  EXPECT_EQ(fir.order, 13);
  EXPECT_EQ(fir.fftLength, 8192);
  EXPECT_EQ(fir.irRate, 48000.0);
}

TEST(FirConvolver, ResamplingOneTapToTwiceTheRateGivesTheWindowedSincValues) {
  FirConvolver fir;
  const std::vector<double> one = {1.0};
  fir.SetImpulseResponse(one.data(), 1, 44100.0);
  fir.Resample(88200.0);
  ASSERT_EQ(fir.irLength, 2);
  EXPECT_EQ(fir.taps[0], 0.5f);
  EXPECT_NEAR(fir.taps[1], 0.3183069f, 2e-7f);
}

// Responses resampled together come out with the bits each gets alone, also when the set
// mixes lengths (resampled one by one then).
TEST(FirConvolver, ResamplingTogetherGivesEachResponseItsOwnBits) {
  const auto a = RandomTaps(2048, 11);
  const auto b = RandomTaps(2048, 12);
  const auto shortTaps = RandomTaps(300, 13);
  for (double rate : {8000.0, 48000.0, 96000.0}) {
    FirConvolver alone[3], together[3];
    const std::vector<double>* responses[3] = {&a, &b, &shortTaps};
    for (int k = 0; k < 3; ++k) {
      const int n = static_cast<int>(responses[k]->size());
      alone[k].SetImpulseResponse(responses[k]->data(), n, 44100.0);
      together[k].SetImpulseResponse(responses[k]->data(), n, 44100.0);
      alone[k].Resample(rate);
    }
    FirConvolver* const pair[2] = {&together[0], &together[1]};
    FirConvolver::ResampleTogether(pair, 2, rate);
    FirConvolver extra;
    extra.SetImpulseResponse(a.data(), 2048, 44100.0);
    FirConvolver* const mixed[2] = {&together[2], &extra};
    FirConvolver::ResampleTogether(mixed, 2, rate);
    EXPECT_EQ(std::memcmp(extra.taps.get(), alone[0].taps.get(),
                          static_cast<std::size_t>(alone[0].irLength) * sizeof(float)),
              0);
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(together[k].irLength, alone[k].irLength) << rate;
      EXPECT_EQ(together[k].irRate, rate);
      EXPECT_EQ(std::memcmp(together[k].taps.get(), alone[k].taps.get(),
                            static_cast<std::size_t>(alone[k].irLength) * sizeof(float)),
                0)
          << k << " at " << rate;
    }
  }
}

// The same rate changes nothing, not even the pending tail; so do rates that are not finite
// and positive, and resampling an empty convolver.
TEST(FirConvolver, ResampleLeavesTheConvolverAloneWhenThereIsNothingToDo) {
  FirConvolver fir;
  fir.Resample(48000.0);
  EXPECT_EQ(fir.irLength, 0);
  EXPECT_EQ(fir.taps, nullptr);

  const auto taps = RandomTaps(100, 9);
  fir.SetImpulseResponse(taps.data(), 100, 44100.0);
  std::vector<float> x(150, 0.25f);
  fir.Process(x.data(), x.data(), 150);
  const std::vector<float> tail(fir.overlap.get(), fir.overlap.get() + fir.fftLength / 2);
  const std::vector<float> held(fir.taps.get(), fir.taps.get() + 100);
  const float* spectrum = fir.filterSpectrum;
  const double bad[] = {44100.0,
                        0.0,
                        -48000.0,
                        std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (double rate : bad) {
    fir.Resample(rate);
    EXPECT_EQ(fir.irLength, 100) << rate;
    EXPECT_EQ(fir.irRate, 44100.0) << rate;
    EXPECT_EQ(fir.filterSpectrum, spectrum) << rate;
    EXPECT_EQ(std::vector<float>(fir.taps.get(), fir.taps.get() + 100), held) << rate;
    EXPECT_EQ(std::vector<float>(fir.overlap.get(), fir.overlap.get() + fir.fftLength / 2), tail);
  }
}

// A response that cannot be used leaves the convolver empty, and an empty convolver passes
// samples through untouched.
TEST(FirConvolver, UnusableResponsesLeaveItEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<double>> bad = {
      {0.5, nan, 0.25}, {inf}, {0.1, -inf}, {1e300, 0.5},  // 1e300 is infinite as a float
  };
  for (const auto& taps : bad) {
    FirConvolver fir;
    const auto good = RandomTaps(40, 1);
    fir.SetImpulseResponse(good.data(), 40, 44100.0);
    fir.SetImpulseResponse(taps.data(), static_cast<int>(taps.size()), 44100.0);
    EXPECT_EQ(fir.irLength, 0);
    EXPECT_EQ(fir.order, -1);
    EXPECT_EQ(fir.taps, nullptr);
    std::vector<float> x = {1.0f, -2.0f, 3.0f};
    fir.Process(x.data(), x.data(), 3);
    EXPECT_EQ(x, (std::vector<float>{1.0f, -2.0f, 3.0f}));
  }
  FirConvolver fir;
  fir.SetImpulseResponse(nullptr, 0, 44100.0);
  EXPECT_EQ(fir.irLength, 0);
}

class FirAllocations : public ::testing::Test {
 protected:
  static inline int mallocs = 0;
  static inline int failAt = -1;
  static void* Malloc(std::size_t bytes) {
    const int index = mallocs++;
    return index == failAt ? nullptr : std::malloc(bytes);
  }
  void SetUp() override {
    saved_ = gMemoryHooks;
    mallocs = 0;
    failAt = -1;
    gMemoryHooks.malloc = &Malloc;
  }
  void TearDown() override { gMemoryHooks = saved_; }

 private:
  MemoryHooks saved_{};
};

// Processing allocates nothing: the transforms' work buffer comes with the response. Before,
// every transform allocated one per call, and a failed allocation turned into garbage output.
TEST_F(FirAllocations, ProcessAllocatesNothing) {
  const auto taps = RandomTaps(2230, 4);
  FirConvolver fir;
  fir.SetImpulseResponse(taps.data(), 2230, 48000.0);
  ASSERT_NE(fir.transformWork, nullptr);
  const int atLoad = mallocs;
  failAt = mallocs;  // any further aligned allocation would fail
  std::vector<float> x(2048 * 5 + 7, 0.5f);
  fir.Process(x.data(), x.data(), static_cast<int>(x.size()));
  EXPECT_EQ(mallocs, atLoad);
  for (float v : x) ASSERT_TRUE(std::isfinite(v));
}

// Whichever aligned allocation of a load fails, the convolver ends up empty and frees the rest.
TEST_F(FirAllocations, AFailedAllocationLeavesItEmpty) {
  const auto taps = RandomTaps(3000, 6);
  for (int fail = 0; fail < 12; ++fail) {
    FirConvolver fir;
    mallocs = 0;
    failAt = fail;
    fir.SetImpulseResponse(taps.data(), 3000, 48000.0);
    if (fail >= mallocs) break;  // every allocation of a load has been tried
    EXPECT_EQ(fir.irLength, 0) << fail;
    EXPECT_EQ(fir.filterSpec, nullptr);
    EXPECT_EQ(fir.blockSpec, nullptr);
    EXPECT_EQ(fir.filterSpectrum, nullptr);
    EXPECT_EQ(fir.transformWork, nullptr);
    std::vector<float> x(10, 1.0f);
    fir.Process(x.data(), x.data(), 10);
    EXPECT_EQ(x, std::vector<float>(10, 1.0f));
  }
}

}  // namespace
}  // namespace qx

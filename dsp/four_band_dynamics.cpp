/*
 * Builds each output frame as a weighted sum of an unfiltered path and low-, band- and high-passed
 * paths. Configure copies the settings and derives rider coefficients and filter designs from that
 * copy, so writing to the settings field alone changes switches, weights and input or output gains
 * but not times, limits or frequencies. Step then runs the enabled bands one after another on the
 * same input samples, each adding to the running sums. Riders and filters carry state from frame
 * to frame, so frames must arrive in order.
 */
#include "dsp/four_band_dynamics.h"

#include "dsp/dsp_primitives.h"
#include "dsp/filter_design.h"

namespace qx {

namespace {

// One filtered band: the left sample drives the rider, the right one takes its gain.
template <typename Filter>
inline void FilteredBand(const BandDynamicsSettings& d, bool compress, bool stereo, Filter& fl,
                         Filter& fr, GainRider& rider, float l, float r, float& a, float& b) {
  if (compress) {
    // The left sample goes first: rider.Step updates rider.gain, which the right channel reads
    // just below. Swapping the two would give the right channel the previous frame's gain.
    const float e = rider.Step(fl.Step(d.inputGain * l));
    a = a + (e * d.weight);
    if (stereo) b = b + ((fr.Step(d.inputGain * r) * rider.gain) * d.weight);
  } else {
    // With the compressor off the rider is not stepped, so its gain and envelope freeze until it
    // is switched on again. The filters still run and keep their state current.
    a = a + (fl.Step(l) * d.weight);
    if (stereo) b = b + (fr.Step(r) * d.weight);
  }
}

void ConfigureRider(GainRider& rider, const BandDynamicsSettings& d, float rate) {
  // Configure takes maxGain before minGain, the reverse of their order in BandDynamicsSettings.
  // Exchanged limits would pin the gain at the larger one.
  rider.Configure(d.attackMs, d.releaseMs, d.maxGain, d.minGain, d.threshold,
                  TruncateToInt32(rate));
}

}  // namespace

FourBandSettings DefaultFourBandSettings() {
  FourBandSettings s{};
  s.sampleRate = 48000.0f;
  s.bandBits = kFourBandWide | kFourBandHigh | kFourBandMid | kFourBandLow;
  s.compressorBits = s.bandBits;
  s.channels = 2;
  // In field order: 22 ms attack, 55 ms release, gain between 0.1 and about 1.23, threshold 32700
  // (about 0.998 of full scale), input gain 1, weight 1.
  s.wide = {22.0f, 55.0f, 0.1f, 1.2302687f, 32700.0f, 1.0f, 1.0f};
  s.highFreq = 13620.0f;
  s.highQ = 1.0f;
  s.high = {22.0f, 36.0f, 0.1f, 1.8999999f, 32700.0f, 1.0f, 0.2f};
  s.midFreq = 688.0f;
  s.midQ = 0.6f;
  s.mid = {22.0f, 55.0f, 0.1f, 1.89999f, 32700.0f, 1.0f, 0.15f};
  s.lowFreq = 50.0f;
  s.lowQ = 1.0f;
  s.low = {22.0f, 55.0f, 0.1f, 2.59999f, 32700.0f, 1.0f, 0.3f};
  s.outputGain = 1.0f;
  return s;
}

FourBandDynamics::FourBandDynamics()
    : highPassL{}, highPassR{}, bandPassL{}, bandPassR{}, lowPassL{}, lowPassR{}, settings{} {
  DesignHighPass(&highPassL, 8000.0f, 1.0f, 48000.0f);
  DesignHighPass(&highPassR, 8000.0f, 1.0f, 48000.0f);
  DesignBandPass(&bandPassL, 1200.0f, 1.0f, 48000.0f);
  DesignBandPass(&bandPassR, 1200.0f, 1.0f, 48000.0f);
  DesignLowPass(&lowPassL, 800.0f, 1.0f, 48000.0f);
  DesignLowPass(&lowPassR, 800.0f, 1.0f, 48000.0f);
  const FourBandSettings defaults = DefaultFourBandSettings();
  Configure(&defaults);
}

void FourBandDynamics::Configure(const FourBandSettings* s) {
  // Everything below reads the copy, so *s need not outlive the call.
  settings = *s;
  const float rate = settings.sampleRate;
  ConfigureRider(wideRider, settings.wide, rate);
  ConfigureRider(lowRider, settings.low, rate);
  DesignLowPass(&lowPassL, settings.lowFreq, settings.lowQ, rate);
  DesignLowPass(&lowPassR, settings.lowFreq, settings.lowQ, rate);
  ConfigureRider(midRider, settings.mid, rate);
  DesignBandPass(&bandPassL, settings.midFreq, settings.midQ, rate);
  DesignBandPass(&bandPassR, settings.midFreq, settings.midQ, rate);
  ConfigureRider(highRider, settings.high, rate);
  DesignHighPass(&highPassL, settings.highFreq, settings.highQ, rate);
  DesignHighPass(&highPassR, settings.highFreq, settings.highQ, rate);
}

void FourBandDynamics::Step(float* l, float* r) {
  const FourBandSettings& s = settings;
  const bool stereo = s.channels == 2;
  const float xl = *l;
  const float xr = stereo ? *r : 0.0f;
  float a = 0.0f;
  float b = 0.0f;

  // The wide band assigns a and b where the later bands add to them, so it has to come first. With
  // no band bit set both sums stay 0 and the frame becomes silence.
  if (s.bandBits & kFourBandWide) {
    const BandDynamicsSettings& d = s.wide;
    if (s.compressorBits & kFourBandWide) {
      a = d.weight * wideRider.Step(d.inputGain * xl);
      if (stereo) b = d.weight * ((d.inputGain * xr) * wideRider.gain);
    } else {
      a = d.weight * xl;
      if (stereo) b = d.weight * xr;
    }
  }
  if (s.bandBits & kFourBandLow) {
    FilteredBand(s.low, (s.compressorBits & kFourBandLow) != 0, stereo, lowPassL, lowPassR,
                 lowRider, xl, xr, a, b);
  }
  if (s.bandBits & kFourBandMid) {
    FilteredBand(s.mid, (s.compressorBits & kFourBandMid) != 0, stereo, bandPassL, bandPassR,
                 midRider, xl, xr, a, b);
  }
  if (s.bandBits & kFourBandHigh) {
    FilteredBand(s.high, (s.compressorBits & kFourBandHigh) != 0, stereo, highPassL, highPassR,
                 highRider, xl, xr, a, b);
  }
  *l = a * s.outputGain;
  if (stereo) *r = b * s.outputGain;
}

// Clears the right-hand filters whatever the channel count, so nothing from an earlier stereo run
// is left when stereo returns.
void FourBandDynamics::ClearFilters() {
  highPassL.ClearState();
  highPassR.ClearState();
  bandPassL.ClearState();
  bandPassR.ClearState();
  lowPassL.ClearState();
  lowPassR.ClearState();
}

}  // namespace qx

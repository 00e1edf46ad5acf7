// Biquad designers: the audio-EQ cookbook formulas with this system's angle, slope and gain
// conventions. They write coefficients only, never state, so a filter redesigned while audio
// runs continues from its state.
//
// Every designer checks its inputs and its result: a Q, rate or frequency that is not finite
// and positive, a frequency at or above half the rate (for the low shelf, twice its frequency
// argument), or coefficients that are not finite or not a stable filter leave the record as
// it was and return false.
#pragma once

#include "dsp/biquad.h"

namespace qx {

bool DesignLowPass(SymmetricBiquad* f, float freq, float q, float rate);
bool DesignHighPass(SymmetricBiquad* f, float freq, float q, float rate);
// 0 dB at the centre frequency.
bool DesignBandPass(BandPassBiquad* f, float freq, float q, float rate);
// `gain` is the linear factor A itself (not its square root): the centre response is A^2, so
// a filter designed with DbToGain(g) changes the level by 2g dB at freq. A must be positive.
bool DesignPeaking(GeneralBiquad* f, float freq, float q, float gain, float rate);
// Cookbook low shelf with Q 1 and its corner at 2 * freq.
bool DesignLowShelf(GeneralBiquad* f, float freq, float gainDb, float rate);
// Cookbook high shelf with slope 1. Writes a1, a2, b0, b1, b2 (the ShelfBiquad field order).
bool DesignHighShelf(float freq, float rate, float gainDb, float coef[5]);

namespace detail {
// Shared input and result checks of the designers.
bool DesignInputsValid(float freq, float q, float rate, double nyquistFactor);
// A finite positive frequency at or above half a finite positive rate.
bool AtOrAboveHalfRate(float freq, float rate);
bool StableSection(float a1, float a2);
bool AllFinite(const float* c, int n);
}  // namespace detail

}  // namespace qx

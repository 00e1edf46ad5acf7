/*
 * Convolves a float stream with a loaded impulse response by overlap-add in the frequency domain,
 * and rebuilds the response for another sample rate. Loading keeps the taps as floats, picks the
 * transform size and stores the spectrum; processing multiplies each block by it and carries the
 * tail over in overlap. Resampling reads the held taps and loads its result like a fresh response.
 * Non-null taps mark a loaded convolver, so after a refused load processing returns without
 * writing the output. Nothing here locks, so these calls must not overlap on one convolver.
 */
#include "dsp/fir_convolver.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "transform/transform.h"

namespace qx {

namespace {

// Above this the response needs a transform longer than any spec offers.
constexpr int kMaxTaps = 1 << 28;

}  // namespace

FirConvolver::~FirConvolver() { Release(); }

// Pointers are nulled once freed, so repeated calls are harmless and SetImpulseResponse can use
// this to undo a half-built state. Specs and aligned buffers go back through transforms, which
// must therefore outlive this object.
void FirConvolver::Release() {
  taps.reset();
  if (filterSpec != nullptr) transforms->releaseRealSpec(filterSpec);
  if (blockSpec != nullptr) transforms->releaseRealSpec(blockSpec);
  if (filterSpectrum != nullptr) transforms->freeAligned(filterSpectrum);
  if (work != nullptr) transforms->freeAligned(work);
  if (transformWork != nullptr) transforms->freeAligned(transformWork);
  overlap.reset();
  filterSpec = blockSpec = nullptr;
  filterSpectrum = work = transformWork = nullptr;
  irLength = 0;
  irRate = 0.0;
  order = -1;
  fftLength = 0;
}

// Drops the pending tail but keeps the response, so the next block starts as if after silence.
void FirConvolver::ClearOverlap() {
  if (overlap) std::memset(overlap.get(), 0, static_cast<std::size_t>(fftLength / 2) * 4);
}

void FirConvolver::SetImpulseResponse(const double* newTaps, int count, double rate) {
  Release();
  if (count < 1 || count > kMaxTaps || newTaps == nullptr) return;
  // A tap that is not finite would turn every output sample into NaN: refuse the response.
  auto held = std::make_unique<float[]>(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Checked after narrowing, so a finite double too large for a float is refused too.
    held[i] = static_cast<float>(newTaps[i]);
    if (!std::isfinite(held[i])) return;
  }
  // The length is a power of two at least twice the tap count: 1000 taps give ceil(9.97) + 1 = 11,
  // so 2048 points. Half a length of input convolved with the taps then fits without wrapping
  // round.
  const int newOrder =
      static_cast<int>(std::ceil(std::log(static_cast<double>(count)) / std::log(2.0))) + 1;
  if (newOrder > kMaxRealOrder) return;

  irLength = count;
  taps = std::move(held);
  irRate = rate;
  order = newOrder;
  fftLength = 1 << order;
  filterSpectrum = transforms->allocFloats(fftLength);
  work = transforms->allocFloats(fftLength);
  const TransformStatus filterStatus =
      transforms->createRealSpec(&filterSpec, order, ScaleInverseByN, 2);
  const TransformStatus blockStatus =
      transforms->createRealSpec(&blockSpec, order, ScaleInverseByN, 1);
  if (filterSpectrum == nullptr || work == nullptr || filterStatus != StatusOk ||
      blockStatus != StatusOk) {
    Release();
    return;
  }
  // One work buffer for every transform of this response, so no call allocates one.
  const int workBytes =
      blockSpec->workBytes > filterSpec->workBytes ? blockSpec->workBytes : filterSpec->workBytes;
  if (workBytes > 0) {
    transformWork = transforms->allocFloats((workBytes + 3) / 4);
    if (transformWork == nullptr) {
      Release();
      return;
    }
  }
  overlap = std::make_unique<float[]>(static_cast<std::size_t>(fftLength / 2));

  std::memcpy(filterSpectrum, taps.get(), static_cast<std::size_t>(count) * 4);
  std::memset(filterSpectrum + count, 0, static_cast<std::size_t>(fftLength - count) * 4);
  if (transforms->forwardRealInPlace(filterSpectrum, filterSpec, transformWork) != StatusOk) {
    Release();
    return;
  }
  ClearOverlap();
}

void FirConvolver::Resample(double newRate) {
  FirConvolver* self = this;
  ResampleTogether(&self, 1, newRate);
}

// Convolvers with equal length and rate share one computation of the window and sinc weights; a
// mixed set is handled one by one.
void FirConvolver::ResampleTogether(FirConvolver* const* convolvers, int count, double newRate) {
  if (count < 1) return;
  FirConvolver& first = *convolvers[0];
  for (int k = 1; k < count; ++k) {
    const FirConvolver& other = *convolvers[k];
    if (!other.taps || other.irLength != first.irLength || other.irRate != first.irRate) {
      for (int each = 0; each < count; ++each) ResampleTogether(&convolvers[each], 1, newRate);
      return;
    }
  }
  if (!first.taps || !std::isfinite(newRate) || !(newRate > 0.0)) return;
  const int irLength = first.irLength;
  const double irRate = first.irRate;
  const double ratio = newRate / irRate;
  if (ratio == 1.0 || !std::isfinite(ratio) || !(ratio > 0.0)) return;
  const double wanted = std::ceil(static_cast<double>(irLength) * ratio);
  if (wanted > static_cast<double>(kMaxTaps)) {
    for (int k = 0; k < count; ++k) convolvers[k]->Release();  // the reload could only fail
    return;
  }
  const int m = static_cast<int>(wanted);
  const double r = 1.0 / ratio;
  constexpr double kInv511 = 0.0019569471624266144;
  constexpr double kTwoPi = 6.283185307179586;
  const double halfRate = irRate * 0.5;
  const double invRate = 1.0 / irRate;
  const double c = (halfRate * 2.0) / irRate;
  constexpr int kMaxTogether = 8;
  std::vector<double> resampled[kMaxTogether];
  const int together = count < kMaxTogether ? count : kMaxTogether;
  for (int k = 0; k < together; ++k) resampled[k].resize(static_cast<std::size_t>(m));
  for (int g = 0; g < m; ++g) {
    // Position of new tap g on the old tap grid: from 44100 to 48000, r is 0.91875 and tap 100
    // lies at 91.875.
    const double h = static_cast<double>(g) * r;
    double sum[kMaxTogether] = {};
    for (int j = -255; j <= 254; ++j) {
      const double i = std::floor(static_cast<double>(j) + h);
      // Window positions outside the response add nothing; their weights are not needed.
      if (!(i >= 0.0 && i < static_cast<double>(irLength))) continue;
      const double o = i - h;
      const double w = 0.5 - (0.5 * std::cos(((o * kInv511) + 0.5) * kTwoPi));
      // This works out to pi * o, so the sinc is 1 at offset zero and practically 0 at other whole
      // offsets.
      const double u = ((o * kTwoPi) * halfRate) * invRate;
      const double v = u == 0.0 ? 1.0 : std::sin(u) / u;
      const double weight = (w * c) * v;
      const auto at = static_cast<std::size_t>(i);
      for (int k = 0; k < together; ++k) {
        sum[k] = sum[k] + (static_cast<double>(convolvers[k]->taps[at]) * weight);
      }
    }
    // Scaling by r offsets the changed tap count, so the filter's overall gain stays about the
    // same.
    for (int k = 0; k < together; ++k) resampled[k][static_cast<std::size_t>(g)] = sum[k] * r;
  }
  for (int k = 0; k < together; ++k) {
    convolvers[k]->Release();
    // The result replaces the held taps, so a later rate change starts from this resampled
    // response. Any pending tail is lost.
    convolvers[k]->SetImpulseResponse(resampled[k].data(), m, newRate);
  }
  if (count > together) ResampleTogether(convolvers + together, count - together, newRate);
}

// in and out may be the same buffer, since each block is copied to work before its output is
// written.
void FirConvolver::Process(const float* in, float* out, int count) {
  if (!taps || count <= 0 || in == nullptr || out == nullptr) return;
  const int half = fftLength / 2;
  float* ov = overlap.get();
  for (std::int64_t p = 0; p < count; p += half) {
    const int mlen = count - p < half ? static_cast<int>(count - p) : half;
    std::memcpy(work, in + p, static_cast<std::size_t>(mlen) * 4);
    std::memset(work + mlen, 0, static_cast<std::size_t>(fftLength - mlen) * 4);
    // Valid specs and buffers of their size: these cannot fail.
    transforms->forwardRealInPlace(work, blockSpec, transformWork);
    transforms->multiplyPackedSpectrum(filterSpectrum, work, fftLength);
    transforms->inverseRealInPlace(work, blockSpec, transformWork);
    for (int i = 0; i < mlen; ++i) out[p + i] = ov[i] + work[i];
    // Moves the remaining tail down by mlen; ascending order reads each ov[i] before it is
    // overwritten. With half 4 and mlen 3, ov[0] takes work[3] + ov[3] and ov[1] to ov[3] take
    // work[4] to work[6].
    for (int i = mlen; i < half; ++i) ov[i - mlen] = work[i] + ov[i];
    for (int i = half; i < half + mlen; ++i) ov[i - mlen] = work[i];
  }
}

}  // namespace qx

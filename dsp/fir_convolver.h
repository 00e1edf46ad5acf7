// FirConvolver: one channel through an impulse response of up to a few thousand taps, by
// overlap-add over real FFTs of twice (at least) the response length.
//
// Per block of up to half = fftLength/2 input samples:
//
//   work = | block (mlen) | zeros ...                     |   fftLength floats
//   work = IFFT(FFT(work) x filterSpectrum)                   linear convolution, no wrap
//   out  = overlap[0 .. mlen) + work[0 .. mlen)
//   overlap shifts down by mlen and takes work[mlen .. half + mlen)
//
// so the output is the linear convolution of the whole stream with the taps, sample-aligned
// across calls of any length, without added delay. Everything the transforms need, their work
// buffer included, is allocated when a response is loaded; Process allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "transform/front_end/dispatch.h"
#include "transform/front_end/real_spec.h"

namespace qx {

struct FirConvolver {
  std::int32_t irLength = 0;         // taps held; 0 when empty
  std::unique_ptr<float[]> taps;     // the response at irRate
  double irRate = 0.0;               // sample rate of taps
  std::int32_t order = -1;           // log2 of the transform length; -1 when empty
  std::int32_t fftLength = 0;        // 2^order; 0 when empty
  float* filterSpectrum = nullptr;   // PackedSpectrum of the zero-padded taps (AllocFloats)
  float* work = nullptr;             // the block being transformed (AllocFloats)
  std::unique_ptr<float[]> overlap;  // fftLength/2 floats not yet output
  RealSpec* filterSpec = nullptr;    // transforms the taps (ScaleInverseByN, hint 2)
  RealSpec* blockSpec = nullptr;     // transforms the blocks (ScaleInverseByN, hint 1)
  float* transformWork = nullptr;    // the transforms' work buffer (spec workBytes; may be null)
  // The transform operations: the entry points, or (in tests) one slot's bodies. Set it only
  // while the convolver is empty, since specs and buffers go back to the set that made them.
  const TransformOps* transforms = &kEntryPoints;

  FirConvolver() = default;
  ~FirConvolver();
  FirConvolver(const FirConvolver&) = delete;
  FirConvolver& operator=(const FirConvolver&) = delete;

  // Frees everything; back to empty.
  void Release();
  // Zeroes the overlap (the pending tail) and keeps the response.
  void ClearOverlap();
  // Loads count taps at `rate`. count < 1, a tap that is not finite (as double or as float),
  // or a buffer or spec that cannot be had leaves the convolver empty.
  void SetImpulseResponse(const double* taps, int count, double rate);
  // Converts the response to newRate by windowed-sinc interpolation (cut-off at half the old
  // rate) and reloads it. Nothing changes for an empty convolver, for the same rate, or for a
  // rate that is not finite and positive.
  void Resample(double newRate);
  // Resample on each of count convolvers. Responses of one length and rate share the
  // interpolation weights, which depend on nothing else, so those are computed once for all of
  // them; each response comes out with the bits Resample gives it alone.
  static void ResampleTogether(FirConvolver* const* convolvers, int count, double newRate);
  // Convolves count samples of in into out (in may equal out). An empty convolver, or a count
  // of 0 or less, leaves out as it is.
  void Process(const float* in, float* out, int count);
};

}  // namespace qx

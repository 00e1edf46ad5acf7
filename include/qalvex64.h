// QALVEX64: the library's one public header (exports and host interfaces).
//
// Two ways in:
//  - objects: CreateTZProc returns an ITZProc, which sets up one global-effects processor
//    (ITZGFXProc) for a stream and creates local-effects processors (ITZLFXProc) on demand;
//    blocks are interleaved float samples laid out by speaker-position channel masks;
//  - a flat interface over one process-wide pair of engines (the tzi* functions), processing
//    interleaved buffers in place, channels mapped by count.
// Nothing is reference counted: Destroy and DestroyLFXProc delete the objects. Every LFX
// processor must be destroyed before its ITZProc.
//
// Threads: nothing here locks. A parameter block (SetDSPParams, tziLoadDSPParams,
// tziSetDSPParams) must not overlap a Process call of the same engine on another thread:
// loading a block may replace the FIR stage's buffers while they are in use, and a host that
// does this can crash. The flat interface only warns through the debugger output.
//
// Samples: the engines take a NaN or infinite input sample as silence and never output one
// (a bypassed block passes as it is).
#pragma once

#include <cstdint>

#if defined(QX_BUILDING_LIBRARY)
#define QX_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define QX_EXPORT extern "C"
#endif

// Stream sample rates the effect chain is built for, in Hz, both ends included. A stream
// start at any other rate is refused and changes nothing, allocates nothing: InitGFXStream
// and CreateLFXProc return null, tziInitStream returns 0.
inline constexpr std::int32_t kQxMinSampleRate = 8000;
inline constexpr std::int32_t kQxMaxSampleRate = 384000;

// Gain-reduction and state values of both engines, 20 float words.
struct MeterBlock {
  float words[20];
};
static_assert(sizeof(MeterBlock) == 80);

// The interfaces hold exactly their virtual slots, in this order; their destructors are not
// virtual (a virtual one would add slots) and not public.

class ITZGFXProc {
 public:
  // A parameter block of byteCount bytes; returns the parser's result.
  virtual std::int32_t SetDSPParams(std::uint32_t byteCount, const std::uint32_t* words) = 0;
  // in: frames × inChannels samples; out: frames × outChannels samples.
  virtual void Process(const float* in, float* out, std::uint32_t frames, bool bypass) = 0;

 protected:
  ~ITZGFXProc() = default;
};

// The same two slots as ITZGFXProc; Process runs at the level its ITZProc holds.
class ITZLFXProc {
 public:
  virtual std::int32_t SetDSPParams(std::uint32_t byteCount, const std::uint32_t* words) = 0;
  virtual void Process(const float* in, float* out, std::uint32_t frames, bool bypass) = 0;

 protected:
  ~ITZLFXProc() = default;
};

class ITZProc {
 public:
  virtual void Destroy() = 0;
  // The processor for a stream of this format, its engine set up for it; null, and the
  // processor left as it was, when the rate lies outside kQxMinSampleRate ... kQxMaxSampleRate.
  virtual ITZGFXProc* InitGFXStream(std::int32_t inChannels, std::int32_t outChannels,
                                    std::int32_t inMask, std::int32_t outMask,
                                    std::int32_t sampleRate) = 0;
  // Marks a stream (re)start; returns the millisecond time it stored.
  virtual std::uint32_t MarkStreamStart() = 0;
  // Null when the processor cannot be made (no memory, or a rate outside the stream rates).
  virtual ITZLFXProc* CreateLFXProc(std::int32_t inChannels, std::int32_t outChannels,
                                    std::int32_t inMask, std::int32_t outMask,
                                    std::int32_t sampleRate) = 0;
  virtual void DestroyLFXProc(ITZLFXProc* proc) = 0;
  // The level every LFX processor of this object passes to its engine (0.75 at the start).
  virtual void SetLFXLevel(float level) = 0;
  // May be called on any thread, also while the processors process: each word is a value the
  // engine published at the end of one of its calls.
  virtual void GetMeterData(MeterBlock* out) = 0;

 protected:
  ~ITZProc() = default;
};

// Null when the object cannot be made.
QX_EXPORT ITZProc* CreateTZProc();

// The flat interface. Sample counts count values, not frames.
// Creates or re-initialises the engine pair for a stream; 1 when done, 0 when refused (a rate
// outside kQxMinSampleRate ... kQxMaxSampleRate, or no memory), which leaves the pair, its
// format and its channel counts as they were.
QX_EXPORT std::int32_t tziInitStream(std::int32_t sampleRate, std::int32_t inChannels,
                                     std::int32_t outChannels);
QX_EXPORT std::int32_t tziLoadDSPParams(std::uint32_t wordCount, const std::uint32_t* words);
QX_EXPORT std::int32_t tziSetDSPParams(std::uint32_t byteCount, const std::uint32_t* words);
QX_EXPORT void tziEnableDSPEngine(std::int32_t enable);
// Main engine, in place, outChannels-wide frames.
QX_EXPORT void tziProcess(float* samples, std::int32_t sampleCount);
// Downmix engine, in place, inChannels-wide frames.
QX_EXPORT void tziDownmix(float* samples, std::int32_t sampleCount);
// Any thread may read the meters while the engines process, as with ITZProc::GetMeterData.
QX_EXPORT void tziGetMeterData(MeterBlock* out);
QX_EXPORT std::int32_t tziGetPerformance();

// Types of the exports, for hosts that look them up at run time.
using CreateTZProcFn = ITZProc* (*)();
using TziInitStreamFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t);
using TziLoadDSPParamsFn = std::int32_t (*)(std::uint32_t, const std::uint32_t*);
using TziSetDSPParamsFn = std::int32_t (*)(std::uint32_t, const std::uint32_t*);
using TziEnableDSPEngineFn = void (*)(std::int32_t);
using TziProcessFn = void (*)(float*, std::int32_t);
using TziDownmixFn = void (*)(float*, std::int32_t);
using TziGetMeterDataFn = void (*)(MeterBlock*);
using TziGetPerformanceFn = std::int32_t (*)();

// The flat interface: one process-wide main engine and downmix engine, processed in place with
// channels mapped by count.
#include "host/flat_interface.h"

#include <cstring>
#include <memory>

#include "engine/gfx_engine/gfx_engine.h"
#include "engine/lfx_engine/lfx_engine.h"
#include "host/channel_interleave.h"
#include "platform/debug_output.h"
#include "qalvex64.h"

namespace qx {

FlatState gFlat{};

namespace {

constexpr float kMonoDownmixGain = 0.707f;

// Creates both engines or neither; false (and nothing changed) when memory runs out.
bool CreatePair(std::int32_t sampleRate, std::int32_t inChannels, std::int32_t outChannels,
                std::int32_t gfxOutMask) {
  try {
    auto lfx = std::make_unique<LfxEngine>(inChannels, outChannels, -1, -1, sampleRate);
    auto gfx = std::make_unique<GfxEngine>();
    gfx->InitStream(inChannels, outChannels, -1, gfxOutMask, sampleRate);
    gFlat.lfxEngine = lfx.release();
    gFlat.gfxEngine = gfx.release();
    return true;
  } catch (...) {
    return false;
  }
}

struct Planar {
  alignas(64) float data[kChannelSlotCount][kMaxBlockFrames];
  // Engine order.
  float* L() { return data[0]; }
  float* R() { return data[1]; }
  float* C() { return data[2]; }
  float* Lfe() { return data[3]; }
  float* SL() { return data[4]; }
  float* SR() { return data[5]; }
  float* BL() { return data[6]; }
  float* BR() { return data[7]; }
};

inline void Get(const float* frame, int channel, float* dst) {
  std::memcpy(dst, frame + channel, 4);
}
inline void Put(float* frame, int channel, const float* src) {
  std::memcpy(frame + channel, src, 4);
}

// Reads n frames of c channels into the engine buffers (the read map by channel count).
void ReadFrames(const float* base, std::int32_t c, std::int32_t n, bool downmix, Planar& p) {
  for (auto& buffer : p.data) std::memset(buffer, 0, static_cast<std::size_t>(n) * sizeof(float));
  for (std::int32_t f = 0; f < n; ++f) {
    const float* frame = base + static_cast<std::ptrdiff_t>(f) * c;
    switch (c) {
      case 1:
        if (downmix) {
          p.L()[f] = frame[0] * kMonoDownmixGain;
          p.R()[f] = frame[0] * kMonoDownmixGain;
        } else {
          Get(frame, 0, &p.L()[f]);
          Get(frame, 0, &p.R()[f]);
        }
        break;
      case 4:
        Get(frame, 0, &p.L()[f]);
        Get(frame, 1, &p.R()[f]);
        Get(frame, 2, &p.SL()[f]);
        Get(frame, 3, &p.SR()[f]);
        break;
      case 6:
        Get(frame, 0, &p.L()[f]);
        Get(frame, 1, &p.R()[f]);
        Get(frame, 2, &p.C()[f]);
        Get(frame, 3, &p.Lfe()[f]);
        Get(frame, 4, &p.SL()[f]);
        Get(frame, 5, &p.SR()[f]);
        break;
      case 8:
        Get(frame, 0, &p.L()[f]);
        Get(frame, 1, &p.R()[f]);
        Get(frame, 2, &p.C()[f]);
        Get(frame, 3, &p.Lfe()[f]);
        Get(frame, 6, &p.SL()[f]);
        Get(frame, 7, &p.SR()[f]);
        Get(frame, 4, &p.BL()[f]);
        Get(frame, 5, &p.BR()[f]);
        break;
      default:
        Get(frame, 0, &p.L()[f]);
        Get(frame, 1, &p.R()[f]);
        break;
    }
  }
}

// Writes the engine buffers back into the frames they came from (the write-back map).
void WriteFrames(float* base, std::int32_t c, std::int32_t n, Planar& p) {
  for (std::int32_t f = 0; f < n; ++f) {
    float* frame = base + static_cast<std::ptrdiff_t>(f) * c;
    switch (c) {
      case 1:
        Put(frame, 0, &p.L()[f]);
        break;
      case 4:
        Put(frame, 0, &p.L()[f]);
        Put(frame, 1, &p.R()[f]);
        Put(frame, 2, &p.SL()[f]);
        Put(frame, 3, &p.SR()[f]);
        break;
      case 6:
        Put(frame, 0, &p.L()[f]);
        Put(frame, 1, &p.R()[f]);
        Put(frame, 2, &p.C()[f]);
        Put(frame, 3, &p.Lfe()[f]);
        Put(frame, 4, &p.SL()[f]);
        Put(frame, 5, &p.SR()[f]);
        break;
      case 8:
        Put(frame, 0, &p.L()[f]);
        Put(frame, 1, &p.R()[f]);
        Put(frame, 2, &p.C()[f]);
        Put(frame, 3, &p.Lfe()[f]);
        Put(frame, 4, &p.BL()[f]);
        Put(frame, 5, &p.BR()[f]);
        Put(frame, 6, &p.SL()[f]);
        Put(frame, 7, &p.SR()[f]);
        break;
      default:
        Put(frame, 0, &p.L()[f]);
        Put(frame, 1, &p.R()[f]);
        break;
    }
  }
}

// Whole frames only: a partial last frame stays as it is.
template <typename Run>
void ProcessInPlace(float* samples, std::int32_t sampleCount, std::int32_t c, bool downmix,
                    Run run) {
  if (samples == nullptr || sampleCount <= 0 || c < 1) return;
  gFlat.processing = 1;
  Planar p;
  std::int32_t frames = sampleCount / c;
  float* at = samples;
  while (frames > 0) {
    const std::int32_t n = frames < kMaxBlockFrames ? frames : kMaxBlockFrames;
    ReadFrames(at, c, n, downmix, p);
    run(p, n);
    WriteFrames(at, c, n, p);
    at += static_cast<std::ptrdiff_t>(n) * c;
    frames -= n;
  }
  gFlat.processing = 0;
}

}  // namespace

std::int32_t DllMain(void* /*module*/, std::uint32_t reason, void* /*reserved*/) {
  if (reason == kProcessAttach) {
    gFlat.gfxEngine = nullptr;
    gFlat.lfxEngine = nullptr;
  } else if (reason == kProcessDetach) {
    delete gFlat.lfxEngine;
    gFlat.lfxEngine = nullptr;
    delete gFlat.gfxEngine;
    gFlat.gfxEngine = nullptr;
  }
  return 1;
}

}  // namespace qx

using qx::gFlat;

QX_EXPORT void tziInitStream(std::int32_t sampleRate, std::int32_t inChannels,
                             std::int32_t outChannels) {
  if (gFlat.lfxEngine == nullptr) {
    if (!qx::CreatePair(sampleRate, inChannels, outChannels, 1)) return;
  } else {
    gFlat.lfxEngine->InitStream(inChannels, outChannels, -1, -1, sampleRate);
    gFlat.gfxEngine->InitStream(inChannels, outChannels, -1, 1, sampleRate);
    gFlat.lfxEngine->Reset();
    gFlat.gfxEngine->Reset(1);
  }
  gFlat.gfxChannels = outChannels;
  gFlat.lfxChannels = inChannels;
}

QX_EXPORT std::int32_t tziLoadDSPParams(std::uint32_t wordCount, const std::uint32_t* words) {
  if (words == nullptr && wordCount != 0) return 0;
  if (gFlat.lfxEngine == nullptr && !qx::CreatePair(48000, 2, 2, -1)) return 0;
  if (gFlat.processing != 0) qx::OutputDebugString(qx::kParamsWhileProcessingWarning);
  try {
    gFlat.lfxEngine->LoadDSPParams(wordCount, words);
    return static_cast<std::int32_t>(gFlat.gfxEngine->LoadDSPParams(wordCount, words));
  } catch (...) {  // out of memory inside a module: nothing leaves a C export
    return 0;
  }
}

QX_EXPORT std::int32_t tziSetDSPParams(std::uint32_t byteCount, const std::uint32_t* words) {
  return tziLoadDSPParams(byteCount >> 2, words);
}

QX_EXPORT void tziEnableDSPEngine(std::int32_t enable) {
  gFlat.engineEnabled = enable;
  if (enable != 0 && gFlat.lfxEngine != nullptr && gFlat.gfxEngine != nullptr) {
    gFlat.lfxEngine->Reset();
    gFlat.gfxEngine->Reset(1);
  }
}

QX_EXPORT void tziProcess(float* samples, std::int32_t sampleCount) {
  if (gFlat.gfxEngine == nullptr || gFlat.engineEnabled == 0) return;
  qx::ProcessInPlace(
      samples, sampleCount, gFlat.gfxChannels, false, [](qx::Planar& p, std::int32_t n) {
        gFlat.gfxEngine->Process(p.L(), p.R(), p.C(), p.Lfe(), p.SL(), p.SR(), p.BL(), p.BR(), n);
      });
}

QX_EXPORT void tziDownmix(float* samples, std::int32_t sampleCount) {
  if (gFlat.lfxEngine == nullptr || gFlat.engineEnabled == 0) return;
  qx::ProcessInPlace(samples, sampleCount, gFlat.lfxChannels, true,
                     [](qx::Planar& p, std::int32_t n) {
                       gFlat.lfxEngine->Process(p.L(), p.R(), p.C(), p.Lfe(), p.SL(), p.SR(),
                                                p.BL(), p.BR(), n, 0.75f);
                     });
}

QX_EXPORT void tziGetMeterData(MeterBlock* out) {
  if (out == nullptr || gFlat.lfxEngine == nullptr) return;
  gFlat.lfxEngine->GetMeterData(out);
  gFlat.gfxEngine->GetMeterData(out);
}

QX_EXPORT std::int32_t tziGetPerformance() { return 0; }

// The flat interface: one process-wide main engine and downmix engine, processed in place with
// channels mapped by count.
#include "host/flat_interface.h"

#include <cstring>
#include <memory>
#include <span>

#include "engine/gfx_engine/gfx_engine.h"
#include "engine/lfx_engine/lfx_engine.h"
#include "host/channel_interleave.h"
#include "host/processors/stream_chunks.h"
#include "platform/debug_output.h"
#include "qalvex64.h"

namespace qx {

FlatState gFlat{};

namespace {

constexpr float kMonoDownmixGain = 0.707f;

// Creates both engines or neither; false (and nothing changed) when memory runs out or the
// rate is not a stream rate.
bool CreatePair(std::int32_t sampleRate, std::int32_t inChannels, std::int32_t outChannels,
                std::int32_t gfxOutMask) {
  if (!StreamRateSupported(sampleRate)) return false;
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

// The engine slot of each interleaved channel, by channel count; every other count is read
// and written as stereo. A mono stream's channel also feeds R, and only L goes back. The map
// goes by count, not by speaker mask: eight channels carry the side pair before the back pair.
std::span<const int> ChannelSlots(std::int32_t channels) {
  static constexpr int kMono[] = {kSlotL};
  static constexpr int kStereo[] = {kSlotL, kSlotR};
  static constexpr int kQuad[] = {kSlotL, kSlotR, kSlotBL, kSlotBR};
  static constexpr int kFiveOne[] = {kSlotL, kSlotR, kSlotC, kSlotLfe, kSlotBL, kSlotBR};
  static constexpr int kSevenOne[] = {kSlotL,  kSlotR,  kSlotC,  kSlotLfe,
                                      kSlotSL, kSlotSR, kSlotBL, kSlotBR};
  switch (channels) {
    case 1:
      return kMono;
    case 4:
      return kQuad;
    case 6:
      return kFiveOne;
    case 8:
      return kSevenOne;
    default:
      return kStereo;
  }
}

// Reads n frames of c channels into the slots; slots without a channel get zeros. Samples
// move as raw 32-bit words (the mono downmix aside), so every bit pattern passes.
void ReadFrames(const float* base, std::int32_t c, std::int32_t n, bool downmix, SlotBuffers& b) {
  const auto bytes = static_cast<std::size_t>(n) * sizeof(float);
  for (auto& buffer : b.data) std::memset(buffer, 0, bytes);
  const std::span<const int> slots = ChannelSlots(c);
  for (std::size_t channel = 0; channel < slots.size(); ++channel) {
    float* slot = b.data[slots[channel]];
    for (std::int32_t f = 0; f < n; ++f)
      std::memcpy(slot + f, base + static_cast<std::ptrdiff_t>(f) * c + channel, 4);
  }
  if (c == 1) {
    float* l = b.data[kSlotL];
    if (downmix)
      for (std::int32_t f = 0; f < n; ++f) l[f] *= kMonoDownmixGain;
    std::memcpy(b.data[kSlotR], l, bytes);
  }
}

// Writes the slots back into the frames they came from.
void WriteFrames(float* base, std::int32_t c, std::int32_t n, const SlotBuffers& b) {
  const std::span<const int> slots = ChannelSlots(c);
  for (std::size_t channel = 0; channel < slots.size(); ++channel) {
    const float* slot = b.data[slots[channel]];
    for (std::int32_t f = 0; f < n; ++f)
      std::memcpy(base + static_cast<std::ptrdiff_t>(f) * c + channel, slot + f, 4);
  }
}

// Whole frames only: a partial last frame stays as it is.
template <typename Run>
void ProcessInPlace(float* samples, std::int32_t sampleCount, std::int32_t c, bool downmix,
                    Run run) {
  if (samples == nullptr || sampleCount <= 0 || c < 1) return;
  gFlat.processing = 1;
  SlotBuffers b;
  std::int32_t frames = sampleCount / c;
  float* at = samples;
  while (frames > 0) {
    const std::int32_t n = frames < kMaxBlockFrames ? frames : kMaxBlockFrames;
    ReadFrames(at, c, n, downmix, b);
    run(b.slots, n);
    WriteFrames(at, c, n, b);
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

QX_EXPORT std::int32_t tziInitStream(std::int32_t sampleRate, std::int32_t inChannels,
                                     std::int32_t outChannels) {
  if (gFlat.lfxEngine == nullptr) {
    if (!qx::CreatePair(sampleRate, inChannels, outChannels, 1)) return 0;
  } else {
    // A refused rate leaves the running stream alone.
    if (!qx::StreamRateSupported(sampleRate)) return 0;
    gFlat.lfxEngine->InitStream(inChannels, outChannels, -1, -1, sampleRate);
    gFlat.gfxEngine->InitStream(inChannels, outChannels, -1, 1, sampleRate);
    gFlat.lfxEngine->Reset();
    gFlat.gfxEngine->Reset(1);
  }
  gFlat.gfxChannels = outChannels;
  gFlat.lfxChannels = inChannels;
  return 1;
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
  qx::ProcessInPlace(samples, sampleCount, gFlat.gfxChannels, false,
                     [](float* const* s, std::int32_t n) {
                       gFlat.gfxEngine->Process(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], n);
                     });
}

QX_EXPORT void tziDownmix(float* samples, std::int32_t sampleCount) {
  if (gFlat.lfxEngine == nullptr || gFlat.engineEnabled == 0) return;
  qx::ProcessInPlace(
      samples, sampleCount, gFlat.lfxChannels, true, [](float* const* s, std::int32_t n) {
        gFlat.lfxEngine->Process(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], n, 0.75f);
      });
}

QX_EXPORT void tziGetMeterData(MeterBlock* out) {
  if (out == nullptr || gFlat.lfxEngine == nullptr) return;
  gFlat.lfxEngine->GetMeterData(out);
  gFlat.gfxEngine->GetMeterData(out);
}

QX_EXPORT std::int32_t tziGetPerformance() { return 0; }

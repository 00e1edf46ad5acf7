// Level metering of one stream processor: when the registry enables it, the processor's
// per-slot input and output peaks and its processing load are published in a named
// shared-memory block, announced in the registry under a key named by a fresh GUID.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/channel_interleave.h"
#include "host/metering/metering_block.h"
#include "platform/shared_memory.h"

namespace qx {

class RegistryKey;

class CLevelMetering {
 public:
  // subKey: kGfxSubKey or kLfxSubKey. Reads the registry, sweeps stale announcements and
  // creates the block when metering is enabled; every failure leaves metering off.
  explicit CLevelMetering(std::u16string_view subKey);
  // Removes the announcement and releases the block.
  ~CLevelMetering();
  CLevelMetering(const CLevelMetering&) = delete;
  CLevelMetering& operator=(const CLevelMetering&) = delete;

  bool MeteringEnabled() const { return enabled_ != 0; }
  const std::u16string& MeteringObjectName() const { return name_; }
  const MeteringBlock* MeteringView() const { return view_; }
  double Load() const { return load_; }
  float InputPeak(int slot) const { return inputPeaks_[slot]; }

 protected:
  // Timing of one process call.
  void StartTiming();
  // load := processing time / audio duration of frames at sampleRate (frames > 0).
  void EndTiming(std::uint32_t frames, std::int32_t sampleRate);

  // Signed maxima over the present slots' first frames samples.
  void AccumulateInputPeaks(const float* const slots[kChannelSlotCount],
                            const std::uint8_t present[kChannelSlotCount], std::int32_t frames);
  void AccumulateOutputPeaks(const float* const slots[kChannelSlotCount],
                             const std::uint8_t present[kChannelSlotCount], std::int32_t frames);

  // Publishes peaks and load when the block is free (ready word 0).
  void Publish(const std::uint8_t inputPresent[kChannelSlotCount],
               const std::uint8_t outputPresent[kChannelSlotCount]);

 private:
  void Sweep(const RegistryKey& kindKey);

  std::unique_ptr<SharedMemory> mapping_;
  MeteringBlock* view_ = nullptr;
  std::int64_t startTicks_ = 0;
  double secondsPerTick_ = 0.0;
  double load_ = 0.0;
  std::int32_t enabled_ = 0;
  std::u16string name_;
  float inputPeaks_[kChannelSlotCount] = {};
  float outputPeaks_[kChannelSlotCount] = {};
  std::u16string subKey_;
  std::u16string guidText_;
};

}  // namespace qx

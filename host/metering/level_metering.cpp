/*
 * Measures how much of real time the audio processing takes and the peak of each channel slot, and
 * hands both to a monitor through a named shared memory block. The constructor looks for a
 * registry switch, clears stale announcements, then announces its own block under a fresh GUID;
 * the destructor withdraws it. StartTiming and EndTiming bracket the work on a block of frames,
 * the two accumulate calls raise the running peaks, and Publish copies load and peaks out whenever
 * the block's ready flag is 0.
 */
#include "host/metering/level_metering.h"

#include <atomic>
#include <vector>

#include "platform/clock.h"
#include "platform/guid.h"
#include "platform/registry.h"

namespace qx {
namespace {

// Returns 0.0 when the clock gives no usable frequency, which makes every load computed from it 0
// instead of dividing by zero.
double SecondsPerTick() {
  std::int64_t frequency = 0;
  if (!QueryPerformanceFrequency(&frequency) || frequency <= 0) return 0.0;
  return 1.0 / static_cast<double>(frequency);
}

bool OpenMeteringKey(RegistryKey* out) {
  RegistryKey hive;
  return RegistryKey::OpenLocalMachine(&hive) == RegStatus::kOk &&
         hive.Open(kMeteringKeyPath, out) == RegStatus::kOk;
}

// The search starts from the stored peak, so the maximum spans calls until Publish resets it. With
// 0.5 stored, samples of -0.9 and 0.3 leave 0.5. A NaN sample fails the comparison and is ignored.
void AccumulatePeaks(float peaks[kChannelSlotCount], const float* const slots[kChannelSlotCount],
                     const std::uint8_t present[kChannelSlotCount], std::int32_t frames) {
  for (int s = 0; s < kChannelSlotCount; ++s) {
    if (present[s] == 0) continue;
    float peak = peaks[s];
    for (std::int32_t i = 0; i < frames; ++i) {
      if (slots[s][i] > peak) peak = slots[s][i];  // signed maximum, as the monitor expects
    }
    peaks[s] = peak;
  }
}

}  // namespace

CLevelMetering::CLevelMetering(std::u16string_view subKey)
    : secondsPerTick_(SecondsPerTick()), subKey_(subKey) {
  RegistryKey meteringKey;
  if (!OpenMeteringKey(&meteringKey)) return;
  // Without the switch nothing is created, not even the sub-key.
  std::uint32_t enable = 0;
  if (meteringKey.GetDword(kEnableMeteringValue, &enable) != RegStatus::kOk || enable == 0) return;
  std::uint32_t groupAccess = 0;
  if (meteringKey.GetDword(kMeteringGroupAccessValue, &groupAccess) != RegStatus::kOk)
    groupAccess = 0;

  RegistryKey kindKey;
  if (meteringKey.Open(subKey_, &kindKey) != RegStatus::kOk &&
      meteringKey.Create(subKey_, &kindKey) != RegStatus::kOk) {
    return;
  }
  enabled_ = 1;
  // The sweep runs before this instance creates its own key, so its listing cannot include that
  // key.
  Sweep(kindKey);

  Guid guid{};
  if (!CreateGuid(&guid)) {
    enabled_ = 0;
    return;
  }
  guidText_ = GuidToString(guid);

  RegistryKey instanceKey;
  // On this return name_ is still empty and view_ null, so Publish does nothing and the destructor
  // leaves the registry alone.
  if (kindKey.Create(guidText_, &instanceKey) != RegStatus::kOk) return;  // enabled, no block
  const std::u16string name = kMeteringObjectPrefix + guidText_;
  SharedMemoryStatus status{};
  mapping_ = SharedMemory::Create(
      name, sizeof(MeteringBlock),
      groupAccess != 0 ? SharedMemoryAccess::kOwnerAndGroup : SharedMemoryAccess::kOwner, &status);
  // A failed Create and a failed Map both leave view_ null, so the one test below covers both.
  if (mapping_) view_ = static_cast<MeteringBlock*>(mapping_->Map());
  if (view_ == nullptr) {
    // A taken name or a failed block: metering stays off for this instance and leaves no
    // announcement behind.
    mapping_.reset();
    enabled_ = 0;
    instanceKey.Close();
    kindKey.DeleteKey(guidText_);
    return;
  }
  // Set only once the block is mapped; a non-empty name_ tells the destructor that there is an
  // announcement to withdraw.
  name_ = name;
  instanceKey.SetString(kMeteringObjectNameValue, name_);
}

void CLevelMetering::Sweep(const RegistryKey& kindKey) {
  // Announcements whose block nobody holds any more belong to processors that died. One
  // listing serves the whole sweep, so its cost grows with the number of entries and not with
  // its square; an entry that cannot be removed is simply passed over.
  std::vector<std::u16string> children;
  if (kindKey.EnumKeys(&children) != RegStatus::kOk) return;
  for (const std::u16string& childName : children) {
    if (!IsGuidKeyName(childName)) continue;  // not a processor's announcement
    RegistryKey child;
    if (kindKey.Open(childName, &child) != RegStatus::kOk) continue;
    std::u16string objectName;
    const RegStatus read =
        child.GetString(kMeteringObjectNameValue, kMaxMeteringObjectNameBytes, &objectName);
    if (read != RegStatus::kOk || !IsMeteringAnnouncement(childName, objectName)) continue;
    SharedMemoryStatus status{};
    auto probe = SharedMemory::Open(objectName, sizeof(MeteringBlock), false, &status);
    if (probe || status != SharedMemoryStatus::kNotFound) continue;  // alive, or cannot tell
    child.DeleteValue(kMeteringObjectNameValue);
    child.Close();
    kindKey.DeleteKey(childName);
  }
}

// The announcement goes before the mapping, so the registry does not keep naming a block this
// instance has already released.
CLevelMetering::~CLevelMetering() {
  if (!name_.empty()) {
    RegistryKey meteringKey;
    RegistryKey kindKey;
    if (OpenMeteringKey(&meteringKey) && meteringKey.Open(subKey_, &kindKey) == RegStatus::kOk) {
      RegistryKey instanceKey;
      if (kindKey.Open(guidText_, &instanceKey) == RegStatus::kOk) {
        instanceKey.DeleteValue(kMeteringObjectNameValue);
        instanceKey.Close();
      }
      kindKey.DeleteKey(guidText_);
    }
  }
  view_ = nullptr;
  mapping_.reset();
}

void CLevelMetering::StartTiming() {
  secondsPerTick_ = SecondsPerTick();
  std::int64_t ticks = 0;
  if (QueryPerformanceCounter(&ticks)) startTicks_ = ticks;
}

// Load is elapsed time divided by the duration of the audio: 480 frames at 48000 Hz last 10 ms, so
// 2 ms of work gives 0.002 * 48000 / 480 = 0.2. A call with zero frames keeps the previous load.
void CLevelMetering::EndTiming(std::uint32_t frames, std::int32_t sampleRate) {
  std::int64_t endTicks = 0;
  if (frames == 0) return;
  if (!QueryPerformanceCounter(&endTicks)) {
    load_ = 0.0;  // no end reading, no measurement
    return;
  }
  load_ = static_cast<double>(endTicks - startTicks_) * secondsPerTick_ *
          static_cast<double>(sampleRate) / static_cast<double>(frames);
}

void CLevelMetering::AccumulateInputPeaks(const float* const slots[kChannelSlotCount],
                                          const std::uint8_t present[kChannelSlotCount],
                                          std::int32_t frames) {
  if (enabled_ != 0) AccumulatePeaks(inputPeaks_, slots, present, frames);
}

void CLevelMetering::AccumulateOutputPeaks(const float* const slots[kChannelSlotCount],
                                           const std::uint8_t present[kChannelSlotCount],
                                           std::int32_t frames) {
  if (enabled_ != 0) AccumulatePeaks(outputPeaks_, slots, present, frames);
}

// While ready is nonzero nothing is written and no peak is reset, so peaks from skipped calls
// carry over into the next block published.
void CLevelMetering::Publish(const std::uint8_t inputPresent[kChannelSlotCount],
                             const std::uint8_t outputPresent[kChannelSlotCount]) {
  if (enabled_ == 0 || view_ == nullptr) return;
  std::atomic_ref<std::int32_t> ready(view_->ready);
  if (ready.load(std::memory_order_acquire) != 0) return;  // the monitor has not read yet
  for (int s = 0; s < kChannelSlotCount; ++s) {
    if (inputPresent[s] != 0) {
      view_->input[s] = {1, inputPeaks_[s]};
      inputPeaks_[s] = 0.0f;
    } else {
      // Only the flag is cleared; the peak value beside it stays from an earlier publish and means
      // nothing while present is 0.
      view_->input[s].present = 0;
    }
    if (outputPresent[s] != 0) {
      view_->output[s] = {1, outputPeaks_[s]};
      outputPeaks_[s] = 0.0f;
    } else {
      view_->output[s].present = 0;
    }
  }
  view_->load = load_;
  // This must stay the last write: the release order makes the fields above visible to a reader
  // that sees 1 through an acquire load.
  ready.store(1, std::memory_order_release);
}

}  // namespace qx

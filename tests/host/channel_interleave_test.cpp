/*
 * Checks how interleaved audio is split into one buffer per speaker slot and joined again under a
 * channel mask. Each table row gives a mask, a channel count and the channel expected in each
 * slot, and three parameterised tests run on every row: splitting, joining, and both calls with
 * zero frames. Sentinel fills and a spare sample per buffer reveal stray writes. A last test sends
 * samples through both calls and compares their bits.
 */
#include "host/channel_interleave.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <vector>

namespace qx {
namespace {

// Sample value that names its frame and channel.
float Tag(int frame, int channel) { return static_cast<float>(1000 * (channel + 1) + frame); }

// ptr points into the vectors' own storage, so a copied Slots would still point at the original's
// buffers, and resizing a vector could leave its pointer dangling.
struct Slots {
  std::array<std::vector<float>, kChannelSlotCount> buffers;
  float* ptr[kChannelSlotCount];
  explicit Slots(int frames, float fill) {
    for (int s = 0; s < kChannelSlotCount; ++s) {
      buffers[s].assign(static_cast<std::size_t>(frames) + 1, fill);  // +1: must stay untouched
      ptr[s] = buffers[s].data();
    }
  }
};

// Set bits take channels in ascending bit order, and channelOfSlot shows the result from the slot
// side. For 0x2F000, bits 12 to 15 and 17 take channels 0 to 4, and the row puts channel 1 in slot
// 2 and channel 2 in slot 1. A channel whose slot a lower bit has taken is not in the row: with
// 0x41 only channel 0 is.
struct MaskCase {
  const char* name;
  std::uint32_t mask;
  int channels;
  std::array<int, kChannelSlotCount> channelOfSlot;  // -1: slot absent
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class MaskWalkTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskWalkTest, DeinterleaveFillsTheMappedSlotsAndZeroesTheRest) {
  const MaskCase& c = GetParam();
  constexpr int kFrames = 7;  // a step of four frames and a tail
  std::vector<float> in(static_cast<std::size_t>(kFrames * c.channels));
  for (int f = 0; f < kFrames; ++f)
    for (int ch = 0; ch < c.channels; ++ch)
      in[static_cast<std::size_t>(f * c.channels + ch)] = Tag(f, ch);
  // A fill other than 0 separates a slot that was zeroed from one that was not written. Tag starts
  // at 1000, so a mapped slot cannot pass as zeroed either.
  Slots slots(kFrames, -5.0f);
  std::uint8_t present[kChannelSlotCount];
  DeinterleaveByMask(c.mask, in.data(), c.channels, kFrames, slots.ptr, present);
  for (int s = 0; s < kChannelSlotCount; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(present[s], c.channelOfSlot[s] >= 0 ? 1 : 0);
    for (int f = 0; f < kFrames; ++f) {
      EXPECT_EQ(slots.buffers[s][f], c.channelOfSlot[s] >= 0 ? Tag(f, c.channelOfSlot[s]) : 0.0f);
    }
    EXPECT_EQ(slots.buffers[s][kFrames], -5.0f);
  }
}

TEST_P(MaskWalkTest, InterleaveWritesOnlyTheMappedChannels) {
  const MaskCase& c = GetParam();
  constexpr int kFrames = 6;
  Slots slots(kFrames, 0.0f);
  for (int s = 0; s < kChannelSlotCount; ++s)
    for (int f = 0; f < kFrames; ++f) slots.buffers[s][f] = static_cast<float>(100 * s + f);
  std::vector<float> out(static_cast<std::size_t>(kFrames * c.channels) + 1, -7.0f);
  std::uint8_t present[kChannelSlotCount];
  const float* const* constSlots = slots.ptr;
  InterleaveByMask(c.mask, out.data(), c.channels, kFrames, constSlots, present);
  for (int ch = 0; ch < c.channels; ++ch) {
    // The table is indexed by slot, so the slot of a channel has to be searched for. If -1
    // remains, no slot feeds the channel and its samples must keep the fill.
    int slot = -1;
    for (int s = 0; s < kChannelSlotCount; ++s)
      if (c.channelOfSlot[s] == ch) slot = s;
    for (int f = 0; f < kFrames; ++f) {
      EXPECT_EQ(out[static_cast<std::size_t>(f * c.channels + ch)],
                slot >= 0 ? static_cast<float>(100 * slot + f) : -7.0f)
          << "channel " << ch << " frame " << f;
    }
  }
  EXPECT_EQ(out.back(), -7.0f);
  for (int s = 0; s < kChannelSlotCount; ++s)
    EXPECT_EQ(present[s], c.channelOfSlot[s] >= 0 ? 1 : 0);
}

TEST_P(MaskWalkTest, ZeroFramesTouchNothingButStillReportTheSlots) {
  const MaskCase& c = GetParam();
  Slots slots(0, 3.0f);
  std::uint8_t present[kChannelSlotCount];
  // 9 is neither 0 nor 1, so each flag has to be written even when there are no frames.
  std::memset(present, 9, sizeof present);
  float sample = 4.0f;
  DeinterleaveByMask(c.mask, &sample, c.channels, 0, slots.ptr, present);
  for (int s = 0; s < kChannelSlotCount; ++s) {
    EXPECT_EQ(present[s], c.channelOfSlot[s] >= 0 ? 1 : 0);
    EXPECT_EQ(slots.buffers[s][0], 3.0f);
  }
  std::memset(present, 9, sizeof present);
  const float* const* constSlots = slots.ptr;
  InterleaveByMask(c.mask, &sample, c.channels, 0, constSlots, present);
  EXPECT_EQ(sample, 4.0f);
  for (int s = 0; s < kChannelSlotCount; ++s)
    EXPECT_EQ(present[s], c.channelOfSlot[s] >= 0 ? 1 : 0);
}

//                                                           L   R   C LFE  BL  BR  SL  SR
INSTANTIATE_TEST_SUITE_P(
    Masks, MaskWalkTest,
    ::testing::Values(
        MaskCase{"Mask3F_6ch", 0x3F, 6, {0, 1, 2, 3, 4, 5, -1, -1}},
        MaskCase{"Mask63F_8ch", 0x63F, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        MaskCase{"SidePair60F_6ch", 0x60F, 6, {0, 1, 2, 3, -1, -1, 4, 5}},
        MaskCase{"SlotlessBit18_3ch", 0x40003, 3, {0, 1, -1, -1, -1, -1, -1, -1}},
        MaskCase{"LowerBitWinsSlot41_2ch", 0x41, 2, {0, -1, -1, -1, -1, -1, -1, -1}},
        MaskCase{"MoreBitsThanChannels", 0x3F, 2, {0, 1, -1, -1, -1, -1, -1, -1}},
        MaskCase{"FewerBitsThanChannels3_4ch", 0x3, 4, {0, 1, -1, -1, -1, -1, -1, -1}},
        MaskCase{"TopBitsToSlots", 0x2F000, 6, {0, 2, 1, -1, 3, 4, -1, -1}},
        MaskCase{"Bit31NeverExamined", 0x80000003u, 3, {0, 1, -1, -1, -1, -1, -1, -1}},
        MaskCase{"NoChannels", 0x3F, 0, {-1, -1, -1, -1, -1, -1, -1, -1}}),
    [](const ::testing::TestParamInfo<MaskCase>& p) { return std::string(p.param.name); });

TEST(ChannelInterleaveTest, SamplesMoveAsRawBits) {
  const std::uint32_t bits[2] = {0x7FA00001u, 0x80000000u};  // a signalling NaN and -0
  float in[2];
  std::memcpy(in, bits, sizeof in);
  Slots slots(1, 0.0f);
  std::uint8_t present[kChannelSlotCount];
  DeinterleaveByMask(0x3, in, 2, 1, slots.ptr, present);
  float out[2] = {};
  const float* const* constSlots = slots.ptr;
  InterleaveByMask(0x3, out, 2, 1, constSlots, present);
  // The bytes are compared because float comparison would mislead: a NaN equals nothing and -0
  // equals 0. Arithmetic on the first value would typically set its quiet bit and give 0x7FE00001.
  EXPECT_EQ(std::memcmp(out, bits, sizeof bits), 0);
}

}  // namespace
}  // namespace qx

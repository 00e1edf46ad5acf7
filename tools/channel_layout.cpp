/*
 * Translates between channel masks, libsndfile channel maps, per-channel speaker roles and the
 * speaker configuration codes 2 to 13, and works out which roles a downmix folds together or a
 * stream keeps. An input's mask becomes a list of roles in channel order, and from that list
 * follow its configuration code, the stream's channel count and the possible fold targets. In the
 * other direction, a code and a channel count give the mask and slot positions of processed audio.
 * The functions keep no state between calls; they share constant tables indexed by mask bit or by
 * code.
 */
#include "tools/channel_layout.h"

#include <sndfile.h>

#include <bit>

namespace qx::tools {
namespace {

// The slot that each of the mask bits 0 to 17 feeds (bits 18 to 30 feed none).
constexpr int kSlotOfBit[18] = {kRoleL, kRoleR, kRoleC, kRoleLfe, kRoleSL, kRoleSR,
                                kRoleL, kRoleR, kRoleC, kRoleBL,  kRoleBR, kRoleC,
                                kRoleL, kRoleC, kRoleR, kRoleSL,  kRoleC,  kRoleSR};

// Bits 4 and 5. These feed the SL and SR roles, not BL and BR, throughout the code below.
constexpr std::uint32_t kBackPair = 0x30;
constexpr std::uint32_t kSidePair = 0x600;

// The speakers a layout has beyond the front pair, which is implied and so has no flag.
struct Presence {
  bool centre, lfe, surround, back;
};

// The speaker configuration codes 2 to 13 by their presence flags.
constexpr Presence kCodes[] = {
    {false, false, false, false}, {false, true, false, false}, {false, false, true, false},
    {true, false, false, false},  {true, true, true, false},   {true, true, false, false},
    {true, true, true, true},     {false, true, true, false},  {true, false, true, false},
    {false, false, true, true},   {false, true, true, true},   {true, false, true, true}};

// A code outside 2 to 13 is treated as code 2, the front pair alone, so the table index stays in
// range.
Presence PresenceOf(std::int32_t code) {
  return code >= 2 && code <= 13 ? kCodes[code - 2] : kCodes[0];
}

bool Has(const std::vector<int>& roles, int role) {
  for (int r : roles)
    if (r == role) return true;
  return false;
}

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// libsndfile's channel-map entry of each mask bit, bit 0 first.
constexpr int kMapOfBit[18] = {SF_CHANNEL_MAP_LEFT,
                               SF_CHANNEL_MAP_RIGHT,
                               SF_CHANNEL_MAP_CENTER,
                               SF_CHANNEL_MAP_LFE,
                               SF_CHANNEL_MAP_REAR_LEFT,
                               SF_CHANNEL_MAP_REAR_RIGHT,
                               SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER,
                               SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER,
                               SF_CHANNEL_MAP_REAR_CENTER,
                               SF_CHANNEL_MAP_SIDE_LEFT,
                               SF_CHANNEL_MAP_SIDE_RIGHT,
                               SF_CHANNEL_MAP_TOP_CENTER,
                               SF_CHANNEL_MAP_TOP_FRONT_LEFT,
                               SF_CHANNEL_MAP_TOP_FRONT_CENTER,
                               SF_CHANNEL_MAP_TOP_FRONT_RIGHT,
                               SF_CHANNEL_MAP_TOP_REAR_LEFT,
                               SF_CHANNEL_MAP_TOP_REAR_CENTER,
                               SF_CHANNEL_MAP_TOP_REAR_RIGHT};

// Accepts libsndfile's second names for the fronts and centre besides those in kMapOfBit. Mono
// counts as the centre, so a one-channel map gives mask 0x4, as DefaultChannelMask(1) does. An
// unknown entry gives -1.
int BitOfMapEntry(int entry) {
  switch (entry) {
    case SF_CHANNEL_MAP_FRONT_LEFT:
      return 0;
    case SF_CHANNEL_MAP_FRONT_RIGHT:
      return 1;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_FRONT_CENTER:
      return 2;
    default:
      for (int b = 0; b < 18; ++b)
        if (kMapOfBit[b] == entry) return b;
      return -1;
  }
}

}  // namespace

std::uint32_t DefaultChannelMask(int channels) {
  static constexpr std::uint32_t kMasks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
  return channels >= 1 && channels <= 8 ? kMasks[channels] : 0;
}

// Channels are matched to the set mask bits from the lowest up, and bits left over once every
// channel has a role are ignored. A single channel is taken as L whatever the mask says. On
// failure roles may hold a partial list.
bool RolesOfMask(std::uint32_t mask, int channels, std::vector<int>* roles, std::string* error) {
  roles->clear();
  if (channels == 1) {
    roles->push_back(kRoleL);
    return true;
  }
  // The side pair becomes BL and BR only beside a back pair; alone it takes the surround roles. So
  // 0x60F with 6 channels ends in SL, SR, while 0x63F with 8 channels ends in SL, SR, BL, BR.
  const bool bothPairs = (mask & kBackPair) != 0 && (mask & kSidePair) != 0;
  for (int b = 0; b < 31 && static_cast<int>(roles->size()) < channels; ++b) {
    const std::uint32_t bit = 1u << b;
    if ((mask & bit) == 0) continue;
    int role = kNoRole;
    if (b <= 3) {
      role = b;
    } else if (bit & kBackPair) {
      role = b == 4 ? kRoleSL : kRoleSR;
    } else if (bit & kSidePair) {
      role = bothPairs ? (b == 9 ? kRoleBL : kRoleBR) : (b == 9 ? kRoleSL : kRoleSR);
    }
    if (role == kNoRole) {
      *error = "channel " + std::to_string(roles->size() + 1) + " (speaker mask bit " + Hex(bit) +
               ") has no place in the processor's layout (L R C LFE, back and side pairs)";
      return false;
    }
    roles->push_back(role);
  }
  if (static_cast<int>(roles->size()) < channels) {
    *error = "the channel mask " + Hex(mask) + " names fewer speakers than the " +
             std::to_string(channels) + " channels";
    return false;
  }
  return true;
}

// The order of the roles does not matter, only which are present. L, R, C, LFE, SL, SR match the
// fifth table entry, code 6. The table holds 12 of the 16 flag combinations; the four it lacks are
// those with a back pair but no surround pair.
std::int32_t SpeakerConfigFor(const std::vector<int>& roles) {
  const Presence want{Has(roles, kRoleC), Has(roles, kRoleLfe),
                      Has(roles, kRoleSL) || Has(roles, kRoleSR),
                      Has(roles, kRoleBL) || Has(roles, kRoleBR)};
  for (std::int32_t code = 2; code <= 13; ++code) {
    const Presence p = kCodes[code - 2];
    if (p.centre == want.centre && p.lfe == want.lfe && p.surround == want.surround &&
        p.back == want.back)
      return code;
  }
  return 8;  // a back pair without a surround pair: carried in the full layout
}

// The tests run from the largest layout down, so the count covers the highest role present and not
// the number of roles: L, R, C needs 6 channels.
int StreamChannelsFor(const std::vector<int>& roles) {
  if (Has(roles, kRoleBL) || Has(roles, kRoleBR)) return 8;
  if (Has(roles, kRoleC) || Has(roles, kRoleLfe)) return 6;
  if (Has(roles, kRoleSL) || Has(roles, kRoleSR)) return 4;
  return Has(roles, kRoleR) ? 2 : 1;
}

std::uint32_t ProcessorChannelMask(std::int32_t speakerConfig, int channels) {
  const Presence p = PresenceOf(speakerConfig);
  std::uint32_t mask = 0x3;
  if (p.centre) mask |= 0x4;
  if (p.lfe) mask |= 0x8;
  if (p.surround) mask |= 0x30;
  if (p.back) mask |= 0x600;
  int count = std::popcount(mask & 0x7FFFFFFFu);
  // Pads the mask with unused speakers, lowest bit first, until it names as many as there are
  // channels: code 4 with 6 channels goes from 0x33 to 0x3F. A mask that already names more is not
  // cut down, and beyond 8 channels there is nothing left to add.
  for (; count < channels; ++count) {
    for (std::uint32_t bit : {0x4u, 0x8u, 0x10u, 0x20u, 0x200u, 0x400u}) {
      if ((mask & bit) == 0) {
        mask |= bit;
        break;
      }
    }
  }
  return mask;
}

// Unlike RolesOfMask this never refuses a mask, and bits 9 and 10 mean BL and BR even without bits
// 4 and 5.
std::vector<int> MaskPositions(std::uint32_t mask, int channels) {
  std::vector<int> positions(static_cast<std::size_t>(channels), kNoRole);
  bool taken[8] = {};
  int n = 0;
  for (int b = 0; b < 31 && n < channels; ++b) {
    if ((mask & (1u << b)) == 0) continue;
    if (b < 18 && !taken[kSlotOfBit[b]]) {
      taken[kSlotOfBit[b]] = true;
      positions[static_cast<std::size_t>(n)] = kSlotOfBit[b];
    }
    // A channel is used up even when its slot was already taken, and then keeps kNoRole. With
    // 0x13F and 7 channels, bit 8 would feed C, which bit 2 holds, so the seventh channel has no
    // slot.
    ++n;
  }
  return positions;
}

// Positions for audio that follows a fixed order instead of a mask. With 8 channels the BL, BR
// pair comes before SL, SR, the reverse of what MaskPositions gives for 0x63F. The channel count
// must be at least 1, as the default case fills the first two entries.
std::vector<int> FlatPositions(int channels) {
  switch (channels) {
    case 1:
      return {kRoleL};
    case 4:
      return {kRoleL, kRoleR, kRoleSL, kRoleSR};
    case 6:
      return {kRoleL, kRoleR, kRoleC, kRoleLfe, kRoleSL, kRoleSR};
    case 8:
      return {kRoleL, kRoleR, kRoleC, kRoleLfe, kRoleBL, kRoleBR, kRoleSL, kRoleSR};
    default: {
      std::vector<int> positions(static_cast<std::size_t>(channels), kNoRole);
      positions[0] = kRoleL;
      positions[1] = kRoleR;
      return positions;
    }
  }
}

// Each role value is an index into kBits, so the list must not contain kNoRole.
std::uint32_t CanonicalMask(const std::vector<int>& roles) {
  static constexpr std::uint32_t kBits[8] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x200, 0x400};
  std::uint32_t mask = 0;
  for (int r : roles) mask |= kBits[r];
  return mask;
}

// The downmix engine folds by channel counts: from 4 channels only the surround pair, from 5
// to 7 centre, LFE and the surround pair (never the back pair), from 8 everything. Two and four
// outputs take the fronts (and the surround pair), six the 5.1 layout of a 7.1 input.
std::vector<int> FoldTargets(const std::vector<int>& roles) {
  const int in = static_cast<int>(roles.size());
  const bool back = Has(roles, kRoleBL) || Has(roles, kRoleBR);
  const bool centreOrLfe = Has(roles, kRoleC) || Has(roles, kRoleLfe);
  // An empty result means no fold is offered, as for 3 channels, or for 4 channels that include a
  // centre.
  std::vector<int> targets;
  if (in == 4 && !centreOrLfe && !back) targets.push_back(2);
  if (in >= 5 && in <= 7 && !back) targets = {2, 4};
  if (in == 8) targets = {2, 6};
  return targets;
}

std::int32_t FoldSpeakerConfig(int outChannels) {
  return outChannels == 6 ? 6 : outChannels == 4 ? 4 : 2;
}

// A role survives when both the channel count and the configuration have room for it. Code 8 in 6
// channels keeps the surround pair but loses the back pair. A mode above 1 leaves just the fronts.
bool StreamKeepsRole(std::int32_t speakerConfig, int channels, int mode, int role) {
  if (role == kRoleL || role == kRoleR) return true;
  if (mode > 1) return false;
  const Presence p = PresenceOf(speakerConfig);
  switch (role) {
    case kRoleC:
      return channels >= 6 && p.centre;
    case kRoleLfe:
      return channels >= 6 && p.lfe;
    case kRoleSL:
    case kRoleSR:
      return channels > 2 && p.surround;
    default:
      return channels == 8 && p.back;
  }
}

// The downmix engine's folds, with the rear pair never kept apart (the host gives it no block
// that asks for that). A folded channel keeps its own slot too, but for the surround pair of 5
// to 7 channels, which the fold clears.
std::vector<int> FoldedRoles(int role, int inChannels, int outChannels,
                             std::int32_t speakerConfig) {
  const Presence p = PresenceOf(speakerConfig);
  const bool left = role == kRoleSL || role == kRoleBL;
  // Pair roles fold to the front of their own side; centre and LFE return before this value is
  // used.
  const int front = left ? kRoleL : kRoleR;
  if (role == kRoleL || role == kRoleR || inChannels < 4) return {role};
  if (inChannels == 4) {
    if (role == kRoleSL || role == kRoleSR) {
      if (outChannels < 4 || !p.surround) return {front, role};
    }
    return {role};
  }
  if (role == kRoleC || role == kRoleLfe) {
    const bool kept = role == kRoleC ? p.centre : p.lfe;
    if (outChannels < 6 || !kept) return {kRoleL, kRoleR, role};
    return {role};
  }
  // The back pair folds into the surround pair if the output has one, otherwise both pairs go to
  // the fronts. With code 6 and 6 outputs BL gives SL, BL and SL stays alone; with 2 outputs BL
  // gives L, BL.
  if (inChannels == 8) {
    if (outChannels == 8 && p.back) return {role};
    if (outChannels >= 6 && p.surround) {
      const int surround = left ? kRoleSL : kRoleSR;
      return role == surround ? std::vector<int>{surround} : std::vector<int>{surround, role};
    }
    return {front, role};
  }
  if (outChannels < 4 || !p.surround) return {front};
  return {role};
}

// Counts the main speakers and puts the LFE after the point: code 3 gives "2.1", code 8 gives
// "7.1".
std::string SpeakerLayoutName(std::int32_t speakerConfig) {
  const Presence p = PresenceOf(speakerConfig);
  const int main = 2 + (p.centre ? 1 : 0) + (p.surround ? 2 : 0) + (p.back ? 2 : 0);
  if (main == 2 && !p.lfe) return "stereo";
  return std::to_string(main) + (p.lfe ? ".1" : ".0");
}

// Expects a mask with one bit set; bits from 11 up are named by their hex value, as in "speaker
// 0x800".
std::string SpeakerName(std::uint32_t bit) {
  static const char* const kNames[] = {"L", "R", "C", "LFE", "BL", "BR",
                                       "FLC", "FRC", "BC", "SL", "SR"};
  const int b = std::countr_zero(bit);
  return b < 11 ? kNames[b] : "speaker " + Hex(bit);
}

// Bits from 18 up have no map entry and are dropped, so the map can be shorter than the number of
// bits set.
std::vector<int> ChannelMapOfMask(std::uint32_t mask) {
  std::vector<int> map;
  for (int b = 0; b < 18; ++b)
    if (mask & (1u << b)) map.push_back(kMapOfBit[b]);
  return map;
}

// Succeeds only if the entries rise strictly in mask-bit order, since a mask cannot record any
// other order: left, centre, right fails at the third entry. The output mask is written on success
// alone.
bool MaskOfChannelMap(const int* map, int channels, std::uint32_t* mask) {
  std::uint32_t result = 0;
  // Starting at -1 makes an unknown entry, also -1, fail on the first channel as well.
  int last = -1;
  for (int c = 0; c < channels; ++c) {
    const int b = BitOfMapEntry(map[c]);
    if (b <= last) return false;  // unknown, repeated or out of the mask's order
    result |= 1u << b;
    last = b;
  }
  *mask = result;
  return true;
}

}  // namespace qx::tools

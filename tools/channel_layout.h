// How the channels of a file meet the processors' channel layouts.
//
// Every channel of a file takes one engine role, named by the slot the engine gives it:
//   L R C LFE | SL SR (the surround pair) | BL BR (the back pair)
// The file's channel mask decides: front left, right, centre and LFE by their bits; with both
// the back and the side pair present, the back bits are the surround pair and the side bits
// the back pair (as the object interface reads them); with one of the two pairs, that pair is
// the surround pair. A mono file's channel is L. Other speaker positions have no role.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::tools {

enum Role : int { kRoleL, kRoleR, kRoleC, kRoleLfe, kRoleSL, kRoleSR, kRoleBL, kRoleBR };
inline constexpr int kNoRole = -1;

// The usual channel mask of a channel count (1 to 8).
std::uint32_t DefaultChannelMask(int channels);

// The roles of a file's channels, in channel order; false with a one-line reason.
bool RolesOfMask(std::uint32_t mask, int channels, std::vector<int>* roles, std::string* error);

// The speaker configuration code whose presence flags match the roles.
std::int32_t SpeakerConfigFor(const std::vector<int>& roles);

// The stream width that carries every role: 1 (L alone), 2, 4, 6 (centre or LFE) or 8 (a back
// pair); the engine keeps centre and LFE only from 6 channels on and the back pair at 8.
int StreamChannelsFor(const std::vector<int>& roles);

// The output mask that a stream processor computes for a speaker configuration code and a
// channel count.
std::uint32_t ProcessorChannelMask(std::int32_t speakerConfig, int channels);

// The role of each position of an interleaved frame: of a stream processor reading by mask, or
// of the flat interface, which maps by channel count. kNoRole where no slot takes a channel.
std::vector<int> MaskPositions(std::uint32_t mask, int channels);
std::vector<int> FlatPositions(int channels);

// The mask bit of each role in the layout the downmix processor reads (L 0x1 ... BR 0x400).
std::uint32_t CanonicalMask(const std::vector<int>& roles);

// Output counts that the downmix processor folds the roles down to without losing or
// doubling a channel.
std::vector<int> FoldTargets(const std::vector<int>& roles);

// The fold target's speaker configuration code (2, 4 or 6).
std::int32_t FoldSpeakerConfig(int outChannels);

// Whether the main engine lets a role's slot out of a stream of `channels` channels with this
// speaker configuration and processing mode: the fronts always; centre and LFE from 6
// channels on, the surround pair from 4, the back pair at 8, each when the configuration has
// it; modes 2 and 3 the fronts alone.
bool StreamKeepsRole(std::int32_t speakerConfig, int channels, int mode, int role);

// The slots in which the downmix processor (its own engine off) leaves a role's audio, folding
// inChannels down to outChannels for this speaker configuration.
std::vector<int> FoldedRoles(int role, int inChannels, int outChannels,
                             std::int32_t speakerConfig);

// "stereo", or the count of main channels and of LFE ("5.1", "4.0") of a configuration code.
std::string SpeakerLayoutName(std::int32_t speakerConfig);

// The short name of a speaker mask bit: L R C LFE BL BR FLC FRC BC SL SR.
std::string SpeakerName(std::uint32_t bit);

// libsndfile channel-map entries of a mask, lowest bit first, and back.
std::vector<int> ChannelMapOfMask(std::uint32_t mask);
bool MaskOfChannelMap(const int* map, int channels, std::uint32_t* mask);

}  // namespace qx::tools

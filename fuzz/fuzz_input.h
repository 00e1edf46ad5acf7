// What the fuzz targets share: the stream format that an input's first byte selects, the rest
// of the input as parameter words, a fixed test signal and a registry without metering.
//
//   byte 0, bits 0-2  stream rate (kFuzzRates)
//           bits 3-5  channel format (the target's own table)
//           bit 6     after the first calls, set the stream up again at another rate and
//                     process once more
//           bit 7     long calls (2500 frames, more than one chunk) instead of 480 frames
//   bytes 1...        the parameter block, little-endian 32-bit words
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace qx::fuzz {

inline constexpr std::int32_t kFuzzRates[8] = {8000,  11025, 16000, 22050,
                                               44100, 48000, 96000, 192000};

class Selector {
 public:
  explicit Selector(std::uint8_t bits) : bits_(bits) {}
  std::int32_t Rate() const { return kFuzzRates[bits_ & 7]; }
  std::int32_t OtherRate() const { return kFuzzRates[(bits_ + 3) & 7]; }
  int Format() const { return (bits_ >> 3) & 7; }
  bool SetUpAgain() const { return (bits_ & 0x40) != 0; }
  std::uint32_t Frames() const { return (bits_ & 0x80) != 0 ? 2500 : 480; }

 private:
  std::uint8_t bits_;
};

// An input of a parameter-road target: the selector, then the block's bytes as little-endian
// words (the last one padded with zeros).
struct RoadInput {
  explicit RoadInput(const std::uint8_t* data, std::size_t size)
      : select(size > 0 ? data[0] : 0),
        bytes(size > 0 ? static_cast<std::uint32_t>(size - 1) : 0),
        words((std::size_t{bytes} + 3) / 4, 0) {
    for (std::size_t i = 0; i < bytes; ++i) {
      words[i / 4] |= std::uint32_t{data[1 + i]} << (8 * (i % 4));
    }
  }

  Selector select;
  std::uint32_t bytes;
  std::vector<std::uint32_t> words;
};

// The same signal for every input: noise within ±0.5 from a fixed linear congruential sequence.
inline std::vector<float> Signal(std::size_t count) {
  std::vector<float> samples(count);
  std::uint32_t state = 12345;
  for (float& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<float>(state >> 8) * (1.0f / 16777216.0f) - 0.5f;
  }
  return samples;
}

// A private temporary folder for the whole run, removed at exit; empty when none could be made.
// The name is kept in a plain array: the exit handler runs after the destructors of statics
// made before it was registered.
inline std::string RunFolder() {
  static char folder[512] = {};
  static const bool made = [] {
    std::string path = (std::filesystem::temp_directory_path() / "qx-fuzz-XXXXXX").string();
    if (path.size() >= sizeof folder || ::mkdtemp(path.data()) == nullptr) return false;
    std::memcpy(folder, path.c_str(), path.size() + 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  return made ? std::string(folder) : std::string();
}

// Points the registry at an empty folder: processors made by a target meter nothing.
inline void UseEmptyRegistry() {
  const std::string folder = RunFolder();
  if (!folder.empty()) ::setenv(kRegistryRootVariable, folder.c_str(), 1);
}

}  // namespace qx::fuzz

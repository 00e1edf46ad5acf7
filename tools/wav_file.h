// Whole audio files as interleaved floats, for small jobs and tests (the host program itself
// streams through tools/audio_stream.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::tools {

struct Audio {
  int sampleRate = 0;
  int channels = 0;
  std::int64_t frames = 0;
  std::uint32_t mask = 0;      // channel mask; 0: none in the file (the usual one when written)
  std::vector<float> samples;  // frames × channels, interleaved, full scale ±1
};

bool ReadWav(const std::string& path, Audio* audio, std::string* error);

// Writes the format the name's extension stands for (32-bit float WAV for .wav). The file
// appears only when it was written whole.
bool WriteWav(const std::string& path, const Audio& audio, std::string* error);

}  // namespace qx::tools

// WAV reading and writing for the host program (libsndfile), as interleaved floats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::tools {

struct Audio {
  int sampleRate = 0;
  int channels = 0;
  std::int64_t frames = 0;
  std::vector<float> samples;  // frames × channels, interleaved, full scale ±1
};

bool ReadWav(const std::string& path, Audio* audio, std::string* error);

// Writes a 32-bit float WAV. The file appears only when it was written whole: the data goes to
// a temporary file beside it that replaces the target at the end.
bool WriteWav(const std::string& path, const Audio& audio, std::string* error);

}  // namespace qx::tools

/*
 * Loads a whole audio file into memory by draining an AudioReader in blocks, and saves one through
 * an AudioWriter in three steps: open, write, commit.
 */
#include "tools/wav_file.h"

#include "tools/audio_stream.h"
#include "tools/channel_layout.h"

namespace qx::tools {

bool ReadWav(const std::string& path, Audio* audio, std::string* error) {
  AudioReader reader;
  if (!reader.Open(path, error)) return false;
  Audio result;
  result.sampleRate = reader.sampleRate();
  result.channels = reader.channels();
  result.mask = reader.channelMask();
  std::vector<float> block(static_cast<std::size_t>(4096 * result.channels));
  for (;;) {
    const std::int64_t got = reader.Read(block.data(), 4096);
    if (got <= 0) break;
    result.samples.insert(result.samples.end(), block.begin(),
                          block.begin() + got * result.channels);
    result.frames += got;
  }
  // A negative reader.frames() skips the length check; otherwise 1000 declared frames with 900
  // read is a failure, and *audio keeps its old contents.
  if (!reader.error().empty() || (reader.frames() >= 0 && result.frames != reader.frames())) {
    *error = "cannot read " + path + ": the file ends early";
    return false;
  }
  *audio = std::move(result);
  return true;
}

bool WriteWav(const std::string& path, const Audio& audio, std::string* error) {
  AudioWriter writer;
  const std::uint32_t mask = audio.mask != 0 ? audio.mask : DefaultChannelMask(audio.channels);
  // The && chain stops at the first failing step, so Commit runs only after Open and Write have
  // both succeeded.
  return writer.Open(path, audio.sampleRate, audio.channels, mask, audio.frames, error) &&
         writer.Write(audio.samples.data(), audio.frames, error) && writer.Commit(error);
}

}  // namespace qx::tools

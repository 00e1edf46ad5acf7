// Audio files for the host program, read and written in blocks through libsndfile.
//
// "-" names standard input or output. An output that is a regular file (or a new name, or a
// symbolic link to a regular file) is written beside its target and replaces it only once
// complete, or in place when its folder takes no new file; a name of standard output
// (/dev/stdout) goes through the descriptor as "-" does; anything else (a FIFO, a device) is
// written straight through, by way of a temporary file when it cannot seek. Every write and
// the close are checked.
#pragma once

#include <sndfile.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>

namespace qx::tools {

class AudioReader {
 public:
  AudioReader() = default;
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  bool Open(const std::string& path, std::string* error);

  int channels() const { return info_.channels; }
  int sampleRate() const { return info_.samplerate; }
  // The frame count the file announces; -1 when the stream does not say (a WAV, AIFF, AU or
  // W64 header that holds a placeholder for its length, read through a pipe, is read to its
  // end).
  std::int64_t frames() const { return frames_; }
  // The file's channel mask; 0 when it carries none.
  std::uint32_t channelMask() const { return mask_; }
  // Non-empty when the file names its speakers in a way no mask can say.
  const std::string& layoutProblem() const { return layoutProblem_; }
  // Non-empty when the header promises more audio than the file holds.
  const std::string& shortfall() const { return shortfall_; }

  // Up to count frames; fewer only at the end of the audio or on an error (see error()).
  std::int64_t Read(float* interleaved, std::int64_t count);
  // The read error of the last call, empty when none.
  std::string error() const;

  // The audio after a header, read here: of a file by position, of a pipe in order.
  struct Io {
    int fd = -1;
    bool stream = false;    // a pipe
    sf_count_t base = 0;    // where the audio starts in the file
    sf_count_t pos = 0;     // from there
    sf_count_t length = 0;  // of the audio; SF_COUNT_MAX for a pipe that ends it
    int lastErrno = 0;      // of the last failing read, 0 when none failed
    bool ended = false;     // the pipe has ended
    // A pipe's header, its writer may put again at the end (trailerMask: 0 over its lengths);
    // that many bytes are held back until the end shows what they are.
    std::string trailer;
    std::string trailerMask;
    std::string held;
    std::size_t heldFrom = 0;
  };
  struct Head;  // what a header says of its audio

 private:
  void TakeChannelMap(SNDFILE* file);
  bool OpenAfterHeader(int fd, bool pipe, off_t base, const Head& head, const std::string& header,
                       std::size_t skip);

  SNDFILE* file_ = nullptr;
  int ownFd_ = -1;
  std::pair<dev_t, ino_t> identity_{};  // of a regular input file
  Io io_;
  SF_INFO info_{};
  std::int64_t frames_ = -1;
  std::uint32_t mask_ = 0;
  std::string layoutProblem_;
  std::string shortfall_;
};

class AudioWriter {
 public:
  AudioWriter() = default;
  ~AudioWriter();  // an output not committed is abandoned: the target stays as it was
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;

  // The libsndfile format that the name's extension stands for: WAV (32-bit float with a
  // full format chunk; WAVE_FORMAT_EXTENSIBLE with the channel mask when the channels are not
  // in the usual order of their count) for .wav, "-" and names without an extension.
  static bool FormatForName(const std::string& path, int* format, std::string* error);

  // mask: the channel mask to record where the format keeps one (0: none). frames: the length
  // the input announces (-1 when it does not); more than the format can count is refused
  // before the output is touched.
  bool Open(const std::string& path, int sampleRate, int channels, std::uint32_t mask,
            std::int64_t frames, std::string* error);
  bool Write(const float* interleaved, std::int64_t frames, std::string* error);
  // Whether the format's header can count this many frames (RIFF and AIFF sizes are 32-bit).
  bool Holds(std::int64_t frames, std::string* error) const;
  // Finishes the file and puts it in place.
  bool Commit(std::string* error);
  // The file written beside the target until Commit, empty when there is none.
  const std::string& partialPath() const { return temp_; }

  struct Io {
    int fd = -1;
    int lastErrno = 0;           // of the last failing call, 0 when none failed
    bool truncateFirst = false;  // written in place: its old content goes at the first write
  };

 private:
  enum class Target { kReplace, kInPlace, kDirect, kSpool };

  std::string Failure(const std::string& what) const;
  std::string Refused(const char* why) const;
  void Abandon();
  static int CompleteFloatFormatChunk(int fd);

  std::string path_;    // as given
  std::string shape_;   // "2 channels at 48000 Hz"
  std::string target_;  // the file a replace renames over
  std::string temp_;    // the file beside it
  Target kind_ = Target::kReplace;
  bool completeFormatChunk_ = false;  // a plain float WAV, its format chunk to complete
  int destination_ = -1;              // where a spooled output is copied at the end
  Io io_;
  SNDFILE* file_ = nullptr;
  std::int64_t frameBytes_ = 1;
  std::int64_t written_ = 0;           // frames so far
  std::int64_t maxBytes_ = INT64_MAX;  // of audio, as the format's header can count them
};

}  // namespace qx::tools

#include "tools/wav_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qx::tools {

bool ReadWav(const std::string& path, Audio* audio, std::string* error) {
  if (!std::filesystem::is_regular_file(path)) {
    *error = "cannot read " + path + ": no such file";
    return false;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    *error = "cannot read " + path + " as audio: " + sf_strerror(nullptr);
    return false;
  }
  Audio result;
  result.sampleRate = info.samplerate;
  result.channels = info.channels;
  result.frames = info.frames;
  result.samples.resize(static_cast<std::size_t>(info.frames) *
                        static_cast<std::size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, result.samples.data(), info.frames);
  sf_close(file);
  if (got != info.frames) {
    *error = "cannot read " + path + ": the file ends early";
    return false;
  }
  *audio = std::move(result);
  return true;
}

bool WriteWav(const std::string& path, const Audio& audio, std::string* error) {
  // A fresh file of our own (never one that someone placed under the name beforehand).
  std::string temp = path + ".partial-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);  // the mode an ordinary new file would get
  SF_INFO info{};
  info.samplerate = audio.sampleRate;
  info.channels = audio.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (file == nullptr) {
    ::close(fd);
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    *error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  const sf_count_t written = sf_writef_float(file, audio.samples.data(), audio.frames);
  const int closed = sf_close(file);
  std::error_code ec;
  if (written != audio.frames || closed != 0) {
    std::filesystem::remove(temp, ec);
    *error = "cannot write " + path + ": the write was cut short";
    return false;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    *error = "cannot write " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace qx::tools

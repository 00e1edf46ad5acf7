// The host program's audio input: the bytes go to the reader as a file by name and, where that
// opens and they fit in a pipe, through standard input as a pipe whose writer has finished (its
// header looked at without taking it, a trailing copy held back); each is read to its end and
// closed. Only inputs that start as a header the reader looks at itself (RIFF, FORM, AU, W64)
// are taken. libsndfile itself is not the target: what it refuses as a file goes through no
// pipe (there libsndfile 1.2.0 overreads in its MPEG reader, and reads for ever after some
// W64 starts).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/audio_stream.h"

namespace {

std::string gFilePath;
std::vector<float> gBuffer(1 << 16);

bool ReadHeaderName(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return false;
  for (const char* name : {"RIFF", "FORM", ".snd", "dns.", "riff"}) {
    if (std::memcmp(data, name, 4) == 0) return true;
  }
  return false;
}

// Whether the input opened.
bool ReadAll(const std::string& path) {
  qx::tools::AudioReader reader;
  std::string error;
  if (!reader.Open(path, &error)) return false;
  const int channels = reader.channels();
  if (channels < 1) return true;
  const std::int64_t frames = std::max<std::int64_t>(1, std::int64_t{1 << 16} / channels);
  if (gBuffer.size() < static_cast<std::size_t>(frames * channels)) {
    gBuffer.resize(static_cast<std::size_t>(frames * channels));
  }
  while (reader.Read(gBuffer.data(), frames) == frames) {
  }
  reader.error();
  return true;
}

// The input in a pipe on standard input, its writing end closed; false when it does not fit.
bool PipeOnStandardInput(const std::uint8_t* data, std::size_t size, int* saved) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  const int capacity =
      ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(std::max<std::size_t>(size, 4096)));
  bool ok = capacity >= 0 && static_cast<std::size_t>(capacity) >= size &&
            ::fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0;
  for (std::size_t done = 0; ok && done < size;) {
    const ssize_t put = ::write(ends[1], data + done, size - done);
    if (put <= 0) ok = false;
    done += put > 0 ? static_cast<std::size_t>(put) : 0;
  }
  ::close(ends[1]);
  if (ok) {
    *saved = ::dup(STDIN_FILENO);
    ok = *saved >= 0 && ::dup2(ends[0], STDIN_FILENO) == STDIN_FILENO;
  }
  ::close(ends[0]);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string folder = qx::fuzz::RunFolder();
  if (!folder.empty()) gFilePath = folder + "/input";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (gFilePath.empty() || !ReadHeaderName(data, size)) return 0;
  std::FILE* file = std::fopen(gFilePath.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  if (!ReadAll(gFilePath)) return 0;

  int saved = -1;
  if (PipeOnStandardInput(data, size, &saved)) ReadAll("-");
  if (saved >= 0) {
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
  }
  return 0;
}

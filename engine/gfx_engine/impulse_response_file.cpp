/*
 * Reads four impulse responses from one file strictly front to back, seeking only past the extra
 * header bytes. Small helpers fetch words, tap counts and sample blocks, and the first failed
 * check ends the read. Samples go straight into the caller's set, while both lengths are stored
 * only after all the blocks have been read.
 */
#include "engine/gfx_engine/impulse_response_file.h"

#include "platform/wide_path_file.h"

namespace qx {
namespace {

bool ReadWord(WidePathFile& file, std::uint32_t* word) {
  unsigned char b[4];
  if (file.Read(b, 4, 1) != 1) return false;
  *word = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
          (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  return true;
}

void SkipGap(WidePathFile& file) {
  unsigned char gap[12];
  file.Read(gap, 12, 1);
}

// A response read fails only when it yields no double at all.
bool ReadResponse(WidePathFile& file, double* dst, std::int32_t taps) {
  return file.Read(dst, sizeof(double), static_cast<std::size_t>(taps)) != 0;
}

bool ReadTapCount(WidePathFile& file, std::int32_t* taps) {
  std::uint32_t n;
  // The unsigned comparison also turns away words with the top bit set, so the cast below gives 0
  // to 2048 and never a negative count.
  if (!ReadWord(file, &n) || n > static_cast<std::uint32_t>(kMaxResponseTaps)) return false;
  *taps = static_cast<std::int32_t>(n);
  return true;
}

}  // namespace

bool ReadImpulseResponseFile(const char16_t* path, std::size_t count, ImpulseResponseSet* io) {
  WidePathFile file;
  if (!file.Open(path, count)) return false;
  std::uint32_t first, version, countWord;
  if (!ReadWord(file, &first) || !ReadWord(file, &version)) return false;
  if ((version & 0xFFFFu) > 2) return false;
  // A version word of 0x00100002 means version 2 with 16 extra bytes to pass over.
  const std::uint32_t extra = version >> 16;
  if (extra != 0 && !file.SeekForward(extra)) return false;
  if (!ReadWord(file, &countWord) || countWord > 2) return false;
  SkipGap(file);
  std::int32_t n1, n2;
  if (!ReadTapCount(file, &n1)) return false;
  if (!ReadResponse(file, io->response[0], n1)) return false;
  SkipGap(file);
  if (!ReadResponse(file, io->response[1], n1)) return false;
  SkipGap(file);
  if (!ReadTapCount(file, &n2)) return false;
  if (!ReadResponse(file, io->response[2], n2)) return false;
  SkipGap(file);
  if (!ReadResponse(file, io->response[3], n2)) return false;
  io->length1 = n1;
  io->length2 = n2;
  return true;
}

}  // namespace qx

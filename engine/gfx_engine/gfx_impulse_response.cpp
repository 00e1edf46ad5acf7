// Loading the FIR stage's impulse responses from the file named in a path record.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/gfx_engine/gfx_engine.h"

namespace qx {

void GfxEngine::LoadImpulseResponseFile(std::uint32_t areaBytes, const std::uint32_t* pathWords) {
  fileLoaded_ = 0;
  if (areaBytes > 255 || areaBytes < 4) return;
  // The path is at most the record's byte length, a whole number of UTF-16 units, and ends
  // with a zero unit inside that length.
  const std::uint32_t pathBytes = areaBytes - 4;
  // An empty path names no file; its record may end the block, so nothing is read from it.
  if (pathBytes == 0 || pathBytes % 2 != 0) return;
  const std::size_t maxUnits = pathBytes / 2;
  std::vector<char16_t> units(maxUnits);
  std::memcpy(units.data(), pathWords, pathBytes);
  std::size_t length = 0;
  while (length < maxUnits && units[length] != 0) ++length;
  if (length == maxUnits) return;

  // The file is read into a copy so that the engine changes only when the whole file is valid;
  // a response read that ends early keeps the rest of the earlier response.
  auto fresh = std::make_unique<ImpulseResponseSet>(responses_);
  if (!ReadImpulseResponseFile(units.data(), length, fresh.get())) return;
  responses_ = *fresh;
  fileLoaded_ = 1;
  const double rate = static_cast<double>(sampleRate_);
  for (int ch = 0; ch < 2; ++ch) {
    s_.fir[ch].SetImpulseResponse(responses_.response[ch], responses_.length1, 44100.0);
  }
  // Both responses share a length and a rate, so their interpolation weights are shared.
  FirConvolver* const both[2] = {&s_.fir[0], &s_.fir[1]};
  FirConvolver::ResampleTogether(both, 2, rate);
}

}  // namespace qx

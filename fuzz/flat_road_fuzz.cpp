// Parameter blocks through the flat interface, on a fresh engine pair for every input: the
// stream set-up, the block by word count or by byte count, both process exports, the meters and
// the load, and (by the selector) a second set-up at another rate.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/flat_interface.h"
#include "qalvex64.h"

namespace {

// Input and output channel counts; the flat interface maps channels by count.
constexpr std::int32_t kFormats[8][2] = {{1, 1}, {2, 2}, {4, 4}, {6, 6},
                                         {8, 8}, {2, 6}, {6, 2}, {8, 2}};

void Run(std::int32_t inChannels, std::int32_t outChannels, std::uint32_t frames) {
  std::vector<float> gfx = qx::fuzz::Signal(std::size_t{frames} * 8);
  std::vector<float> lfx = gfx;
  tziProcess(gfx.data(), static_cast<std::int32_t>(frames) * outChannels);
  tziDownmix(lfx.data(), static_cast<std::int32_t>(frames) * inChannels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const qx::fuzz::RoadInput input(data, size);
  const qx::fuzz::Selector& select = input.select;
  const std::int32_t in = kFormats[select.Format()][0];
  const std::int32_t out = kFormats[select.Format()][1];

  // Unload and load again: no engine state carries over from the previous input.
  qx::DllMain(nullptr, qx::kProcessDetach, nullptr);
  qx::DllMain(nullptr, qx::kProcessAttach, nullptr);
  tziInitStream(select.Rate(), in, out);
  // The block goes in by byte count when its length is not whole words, else by word count.
  if (input.bytes % 4 != 0) {
    tziSetDSPParams(input.bytes, input.words.data());
  } else {
    tziLoadDSPParams(static_cast<std::uint32_t>(input.words.size()), input.words.data());
  }
  tziEnableDSPEngine(1);
  Run(in, out, select.Frames());
  MeterBlock meter;
  tziGetMeterData(&meter);
  tziGetPerformance();
  if (select.SetUpAgain()) {
    tziInitStream(select.OtherRate(), in, out);
    Run(in, out, select.Frames());
  }
  return 0;
}

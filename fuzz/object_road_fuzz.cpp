// Parameter blocks through the object interface: a factory with its GFX stream and one LFX
// processor, the block to both, calls of Process on each, the meters, and (by the selector) a
// second stream set-up at another rate.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "qalvex64.h"

namespace {

struct Format {
  std::int32_t inChannels, outChannels, inMask, outMask;
};
// Mono, stereo, quad, 5.1 and 7.1 (back and side pairs), with up- and down-mixes.
constexpr Format kFormats[8] = {{1, 1, 0x4, 0x4},   {2, 2, 0x3, 0x3},     {4, 4, 0x33, 0x33},
                                {6, 6, 0x3F, 0x3F}, {8, 8, 0x63F, 0x63F}, {2, 6, 0x3, 0x3F},
                                {6, 2, 0x3F, 0x3},  {8, 2, 0x63F, 0x3}};

void Run(ITZGFXProc* gfx, ITZLFXProc* lfx, std::uint32_t frames) {
  const std::vector<float> in = qx::fuzz::Signal(std::size_t{frames} * 8);
  std::vector<float> out(std::size_t{frames} * 8);
  gfx->Process(in.data(), out.data(), frames, false);
  gfx->Process(in.data(), out.data(), frames, false);
  if (lfx != nullptr) lfx->Process(in.data(), out.data(), frames, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const qx::fuzz::RoadInput input(data, size);
  const qx::fuzz::Selector& select = input.select;
  const Format& f = kFormats[select.Format()];

  ITZProc* proc = CreateTZProc();
  if (proc == nullptr) return 0;
  ITZGFXProc* gfx =
      proc->InitGFXStream(f.inChannels, f.outChannels, f.inMask, f.outMask, select.Rate());
  ITZLFXProc* lfx =
      proc->CreateLFXProc(f.inChannels, f.outChannels, f.inMask, f.outMask, select.Rate());
  if (gfx != nullptr) {
    gfx->SetDSPParams(input.bytes, input.words.data());
    if (lfx != nullptr) lfx->SetDSPParams(input.bytes, input.words.data());
    Run(gfx, lfx, select.Frames());
    MeterBlock meter;
    proc->GetMeterData(&meter);
    if (select.SetUpAgain()) {
      gfx =
          proc->InitGFXStream(f.inChannels, f.outChannels, f.inMask, f.outMask, select.OtherRate());
      if (gfx != nullptr) Run(gfx, nullptr, select.Frames());
    }
  }
  if (lfx != nullptr) proc->DestroyLFXProc(lfx);
  proc->Destroy();
  return 0;
}

// The flat interface's process-wide engine pair and the library entry hook.
#pragma once

#include <cstdint>

namespace qx {

class GfxEngine;
class LfxEngine;

// All zero at load.
struct FlatState {
  GfxEngine* gfxEngine;
  LfxEngine* lfxEngine;      // the pair exists when this is set
  std::int32_t gfxChannels;  // interleaved width of tziProcess (the stream's output count)
  std::int32_t lfxChannels;  // interleaved width of tziDownmix (the stream's input count)
  std::int32_t engineEnabled;
  std::int32_t processing;  // 1 while a process export runs; only read for the warning
};
extern FlatState gFlat;

inline constexpr std::uint32_t kProcessAttach = 1;
inline constexpr std::uint32_t kProcessDetach = 0;
inline constexpr std::uint32_t kThreadAttach = 2;
inline constexpr std::uint32_t kThreadDetach = 3;

// Attach clears the engine pointers, detach frees the pair. Always returns 1. Run by the
// library's load and unload hooks.
std::int32_t DllMain(void* module, std::uint32_t reason, void* reserved);

inline constexpr char16_t kParamsWhileProcessingWarning[] =
    u"Warning - setting DSP parameters while processing!!!\n";

}  // namespace qx

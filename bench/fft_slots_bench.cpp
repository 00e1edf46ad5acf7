// Real transforms of every slot's bodies, orders 6 to 22 (those the slot's variant runs),
// beside slot 0 and FFTW in the same run. The program's reporter prints each slot's time
// against slot 0 ("<x>/slotN/<order>" against "<x>/ours/<order>") and against FFTW.
#include <algorithm>
#include <string>

#include "real_transform_bench.h"
#include "transform/front_end/driver_traits.h"

namespace {

using namespace qx::bench;

constexpr int kFirstOrder = 6;
constexpr int kLastOrder = 22;

struct SlotInfo {
  int slot;
  bool runsHere;
  int lastOrder;
};

// Slot 0 as "ours" (the entry points run it), FFTW, and slots 2 to 6 where the processor has
// their instructions.
const bool kRegistered = [] {
  static const qx::TransformOps kSlots[] = {qx::SlotOps(0), qx::SlotOps(1), qx::SlotOps(2),
                                            qx::SlotOps(3), qx::SlotOps(4), qx::SlotOps(5),
                                            qx::SlotOps(6)};
  const SlotInfo slots[] = {
      {0, true, qx::DriverTraits<qx::VariantSse2>::kLastBuiltOrder},
      {2, __builtin_cpu_supports("ssse3") != 0,
       qx::DriverTraits<qx::VariantSsse3>::kLastBuiltOrder},
      {3, true, qx::DriverTraits<qx::VariantSse2InOrder>::kLastBuiltOrder},
      {4, __builtin_cpu_supports("sse4.1") != 0,
       qx::DriverTraits<qx::VariantSse41>::kLastBuiltOrder},
      {5, __builtin_cpu_supports("avx") != 0, qx::DriverTraits<qx::VariantAvx>::kLastBuiltOrder},
      {6, __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0,
       qx::DriverTraits<qx::VariantAvxFma>::kLastBuiltOrder},
  };
  for (const SlotInfo& info : slots) {
    if (!info.runsHere) continue;
    const int slot = info.slot;
    const std::string who = slot == 0 ? "ours" : "slot" + std::to_string(slot);
    const int last = std::min(kLastOrder, info.lastOrder);
    const qx::TransformOps& ops = kSlots[slot];
    for (int order = kFirstOrder; order <= last; ++order) {
      benchmark::RegisterBenchmark(("slots/forward/" + who).c_str(), [&ops](benchmark::State& st) {
        OursForward(st, ops);
      })->Arg(order);
      benchmark::RegisterBenchmark(("slots/inverse/" + who).c_str(),
                                   [&ops](benchmark::State& st) { OursInverse(st, ops); })
          ->Arg(order)
          ->UseManualTime();
    }
  }
  for (int order = kFirstOrder; order <= kLastOrder; ++order) {
    benchmark::RegisterBenchmark("slots/forward/fftw", BM_FftwForward)->Arg(order);
    benchmark::RegisterBenchmark("slots/inverse/fftw", BM_FftwInverse)->Arg(order)->UseManualTime();
  }
  return true;
}();

}  // namespace

// The factory object handed out by CreateTZProc: one global-effects processor, and
// local-effects processors made on demand.
#pragma once

#include <cstdint>

#include "host/processors/tz_gfx_proc.h"
#include "host/processors/tz_lfx_proc.h"
#include "qalvex64.h"

namespace qx {

class CTZProc final : public ITZProc {
 public:
  // Null when it cannot be made (no memory); never throws.
  static CTZProc* Create();

  void Destroy() override;
  ITZGFXProc* InitGFXStream(std::int32_t inChannels, std::int32_t outChannels, std::int32_t inMask,
                            std::int32_t outMask, std::int32_t sampleRate) override;
  std::uint32_t MarkStreamStart() override;
  ITZLFXProc* CreateLFXProc(std::int32_t inChannels, std::int32_t outChannels, std::int32_t inMask,
                            std::int32_t outMask, std::int32_t sampleRate) override;
  void DestroyLFXProc(ITZLFXProc* proc) override;
  void SetLFXLevel(float level) override;
  void GetMeterData(MeterBlock* out) override;

  CTZGFXProc& Gfx() { return gfx_; }

 private:
  CTZProc() = default;
  ~CTZProc() = default;

  CTZGFXProc gfx_;
  MeterBlock meter_{};  // stays zero: the engine fills what the host reads
};

}  // namespace qx

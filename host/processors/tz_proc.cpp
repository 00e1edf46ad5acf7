/*
 * Holds the global processor by value and creates and deletes the local ones, which point back
 * into it for their level and active count. That shared member is why the order of destruction
 * matters and why a level set here reaches existing local processors at their next Process call.
 */
#include "host/processors/tz_proc.h"

#include <cstring>
#include <new>

#include "platform/clock.h"

namespace qx {

CTZProc* CTZProc::Create() {
  try {
    return new CTZProc();
  } catch (...) {  // nothing may leave through the factory
    return nullptr;
  }
}

void CTZProc::Destroy() { delete this; }

// Each successful call returns the same member, so a second one sets up anew the stream handed out
// before.
ITZGFXProc* CTZProc::InitGFXStream(std::int32_t inChannels, std::int32_t outChannels,
                                   std::int32_t inMask, std::int32_t outMask,
                                   std::int32_t sampleRate) {
  if (!gfx_.InitStream(inChannels, outChannels, inMask, outMask, sampleRate)) return nullptr;
  return &gfx_;
}

// RunWatchdog heeds the stamp only while it is later than the previous Process call, so nothing
// clears it; a stamp of 0 counts as no mark.
std::uint32_t CTZProc::MarkStreamStart() {
  gfx_.streamStartStamp_ = TimeGetTime();
  return gfx_.streamStartStamp_;
}

ITZLFXProc* CTZProc::CreateLFXProc(std::int32_t inChannels, std::int32_t outChannels,
                                   std::int32_t inMask, std::int32_t outMask,
                                   std::int32_t sampleRate) {
  if (!StreamRateSupported(sampleRate)) return nullptr;
  try {
    return new CTZLFXProc(&gfx_, inChannels, outChannels, inMask, outMask, sampleRate);
  } catch (...) {
    return nullptr;
  }
}

void CTZProc::DestroyLFXProc(ITZLFXProc* proc) {
  if (proc == nullptr) return;
  auto* lfx = static_cast<CTZLFXProc*>(proc);
  CTZGFXProc* owner = lfx->owner_;
  // The last active LFX stream going away resets the main engine.
  if (lfx->active_ != 0 && owner->activeLfxCount_ != 0) {
    // With two active streams the first destruction takes the count from 2 to 1 and resets
    // nothing; the second reaches 0 and resets.
    if (--owner->activeLfxCount_ == 0) owner->engine_.Reset(1);
  }
  delete lfx;
}

void CTZProc::SetLFXLevel(float level) { gfx_.lfxLevel_ = level; }

void CTZProc::GetMeterData(MeterBlock* out) {
  if (out == nullptr) return;
  std::memcpy(out, &meter_, sizeof(MeterBlock));
  gfx_.engine_.GetMeterData(out);
}

}  // namespace qx

QX_EXPORT ITZProc* CreateTZProc() { return qx::CTZProc::Create(); }

// Configuration, routing and level modules of the main engine.
#include <cmath>

#include "dsp/filter_design.h"
#include "engine/gfx_engine/gfx_engine.h"

namespace qx {
namespace {

// Delay times come from outside: NaN or negative means no delay, and a time is at most 1 s.
float SanitiseDelayMs(float ms) {
  // The test is negated because any comparison with NaN is false; written as ms <= 0.0f it would
  // let NaN through.
  if (!(ms > 0.0f)) return 0.0f;
  return ms > 1000.0f ? 1000.0f : ms;
}

}  // namespace

void GfxEngine::SetConfig(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  std::int32_t code;
  // The local is used only when the item was present, so an absent code keeps the current layout.
  if (v.Int(0, &code)) w_.speakers = DecodeSpeakerConfig(code);
  std::int32_t onWord;
  if (v.Switch(1, &onWord)) {
    // Only the step from off to on resets, so repeating the on word leaves running state
    // undisturbed. Any nonzero word is stored as 1.
    if (onWord != 0 && on_ == 0) {
      Reset(0);
      on_ = 1;
    } else if (onWord == 0) {
      on_ = 0;
    }
  }
  std::int32_t link;
  if (v.Switch(2, &link)) {
    // The comparison needs the old value, so it precedes the store, and the relink follows it so
    // that w_.link already holds the new setting. An unchanged link causes no relink.
    const bool changed = link != w_.link;
    w_.link = link;
    if (changed) RelinkChannelFilters();
  }
  v.Switch(3, &outputWhileOff_);
  // Item 4 has no setting in this engine and is passed over.
  v.Skip(4);
  v.Switch(5, &w_.swapCentreLfe);
}

void GfxEngine::SetFrontGain(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  v.Db(0, &w_.frontGain.gain);
  v.Switch(1, &w_.frontGain.bypass);
}

void GfxEngine::SetTrims(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& t = w_.trims;
  v.Db(0, &t.frontPair);
  v.Db(1, &t.surroundPair);
  v.Db(2, &t.centre);
  v.Db(3, &t.lfe);
  v.Db(4, &t.backPair);
  v.Db(5, &t.postAgc);
  v.Switch(6, &t.muteFront);
  v.Switch(7, &t.muteSurround);
  v.Switch(8, &t.muteCentre);
  v.Switch(9, &t.muteLfe);
  v.Switch(10, &t.muteBack);
}

void GfxEngine::SetLevels(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  v.Percent(0, &w_.levels.master);
  v.Switch(1, &w_.levels.muteAll);
  // Channel levels take items 2 to 9, so channel 0 is item 2 and channel 7 is item 9.
  for (int i = 0; i < 8; ++i) v.Percent(2 + i, &w_.levels.channel[i]);
}

void GfxEngine::SetLfeDerivation(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& d = w_.lfeDerivation;
  v.Float(0, &d.lowPassFreq);
  v.Switch(1, &d.frontOn);
  v.Switch(2, &d.centreOn);
  v.Db(3, &d.stereoGain);
  v.Db(4, &d.multiGain);
  v.Db(5, &d.centreGain);
  v.Switch(6, &d.invert);
  // Q is fixed near 1 over the square root of 2, which gives a second-order low-pass its flattest
  // passband; records move only the frequency.
  DesignLowPass(&s_.lfeLowPass, d.lowPassFreq, 0.707f, Rate());
}

// Works in exponents of ten, so that balance and fade add up before one conversion to gain. Both
// controls only ever lower an exponent from 0, so no gain exceeds 1: the side or end being moved
// away from is attenuated and the other is left as it is.
void GfxEngine::SetBalance(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& b = w_.balance;
  v.Percent(0, &b.balance);
  v.Percent(1, &b.fade);
  float eL = 0.0f, eR = 0.0f, eC = 0.0f, eLeftRear = 0.0f, eRightRear = 0.0f;
  // With two channels or fewer there is no rear to fade towards, so fade is stored but has no
  // effect on the gains.
  if (static_cast<std::uint32_t>(channels_) > 2) {
    if (b.fade < 0.0f) eL = eR = eC = b.fade;
    if (b.fade > 0.0f) eLeftRear = eRightRear = -b.fade;
  }
  if (b.balance < 0.0f) {
    // With fade -0.5 and balance -0.5 on a multichannel layout, front right reaches -1 and a gain
    // of 0.1, while front left and right rear stay at -0.5, about 0.316.
    eR = eR + b.balance;
    eRightRear = eRightRear + b.balance;
  }
  if (b.balance > 0.0f) {
    eL = eL - b.balance;
    eLeftRear = eLeftRear - b.balance;
  }
  const float exponents[5] = {eL, eR, eC, eLeftRear, eRightRear};
  for (int i = 0; i < 5; ++i) b.gain[i] = std::pow(10.0f, exponents[i]);
}

void GfxEngine::SetDelays(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& d = w_.delays;
  float* times[4] = {&d.front, &d.centre, &d.surround, &d.back};
  for (int i = 0; i < 4; ++i) {
    // Limiting happens as a time arrives, so the stored value is already in range when the delay
    // lines use it.
    if (v.Float(i, times[i])) *times[i] = SanitiseDelayMs(*times[i]);
  }
  const float rate = Rate();
  // Four times drive seven lines: front, surround and back each feed a pair, centre a single line.
  // All are set again after every record, using the current rate.
  s_.delay[0].SetDelay(d.front, rate);
  s_.delay[1].SetDelay(d.front, rate);
  s_.delay[2].SetDelay(d.centre, rate);
  s_.delay[3].SetDelay(d.surround, rate);
  s_.delay[4].SetDelay(d.surround, rate);
  s_.delay[5].SetDelay(d.back, rate);
  s_.delay[6].SetDelay(d.back, rate);
}

void GfxEngine::SetBlend(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& b = w_.blend;
  v.Percent(0, &b.mid);
  v.Percent(1, &b.bass);
  v.Percent(2, &b.widening);
  v.Percent(3, &b.treble);
  v.Percent(4, &b.agc);
  // With no flags set there are no values to take, so null is passed. The calls make the setters
  // work from their stored words again, now with the new blend, as SetTrebleShelf does with its
  // gain; they must therefore follow the reads above.
  SetBass(0, nullptr);
  SetLfeBass(0, nullptr);
  SetTrebleShelf(0, nullptr);
}

// These gains are only stored; nothing is derived from them here.
void GfxEngine::SetCopyUpmix(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  v.Db(0, &w_.copyUpmix.front);
  v.Db(1, &w_.copyUpmix.centre);
  v.Db(2, &w_.copyUpmix.rearCopy);
}

void GfxEngine::SetRearFill(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  v.Switch(0, &w_.rearFill.switchA);
  v.Switch(1, &w_.rearFill.switchB);
  v.Db(2, &w_.rearFill.centreToRear);
  v.Db(3, &w_.rearFill.frontToRear);
}

}  // namespace qx

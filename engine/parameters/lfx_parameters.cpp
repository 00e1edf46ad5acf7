// Parameter records of the downmix engine.
#include "engine/lfx_engine/lfx_engine.h"
#include "engine/parameters/module_id.h"

namespace qx {

// Applies parameter records to the downmix engine, which acts on a few modules and accepts the
// others without effect. LoadDSPParams walks the block with a Parser, whose callbacks clear the
// switches on a mode change and pass values to the setters. The level control draws on two
// records, its own and the blend, so both setters finish in ConfigureLevelControl, which
// recomputes from the stored members whichever record came last.
class LfxEngine::Parser final : public ParameterBlockWalker {
 public:
  explicit Parser(LfxEngine* engine) : e_(engine) {}

  void OnModeChange() override {
    e_->on_ = 0;
    e_->reservedWords_[0] = e_->reservedWords_[1] = 0;
    e_->keepRear_ = 0;
    e_->agcEnable_ = 0;
  }

  bool OnRecord(const ModuleRecordView& rec, std::uint64_t* remembered) override {
    switch (rec.id) {
      case ModuleConfig:
        e_->SetConfig(rec.flags, rec.values);
        break;
      case ModuleAgcBoost:
        ApplyRequest(rec.request, &e_->agcEnable_);
        e_->SetAgcBoost(rec.flags, rec.values);
        break;
      case ModuleFoldDownGains:
        e_->SetFoldDownGains(rec.flags, rec.values);
        break;
      case ModuleBlend:
        e_->SetBlend(rec.flags, rec.values);
        break;
      case ModuleRearFill:
        // The request counts only in processing mode 0; in other modes keepRear_ stays as it is.
        // The values of this record are not read by this engine.
        if (e_->processingMode_ == 0) ApplyRequest(rec.request, &e_->keepRear_);
        break;
      case ModuleFir:
        // Only the path length matters here, for skipping variable-length records.
        if ((rec.flags2 & kVariableLengthFlag) != 0 && !PathInsideBlock(rec)) return false;
        // The count check guards the read of the first value. Widening before the addition keeps a
        // large length from wrapping; a length of 20 is remembered as 24.
        if (rec.valueWordsInBlock >= 1) *remembered = static_cast<std::uint64_t>(rec.values[0]) + 4;
        break;
      default:
        break;
    }
    return true;
  }

 private:
  // Any request other than 0 or 1 leaves the word unchanged.
  static void ApplyRequest(std::uint32_t request, std::int32_t* word) {
    if (request == 0) *word = 0;
    if (request == 1) *word = 1;
  }

  LfxEngine* e_;
};

std::uint32_t LfxEngine::LoadDSPParams(std::uint32_t wordCount, const std::uint32_t* words) {
  const PublishMetersOnReturn publish(this);
  Parser parser(this);
  return parser.Walk(wordCount, words, &processingMode_);
}

void LfxEngine::SetConfig(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  std::int32_t code;
  if (v.Int(0, &code)) speakers_ = DecodeSpeakerConfig(code);
  std::int32_t onWord;
  if (v.Switch(1, &onWord)) {
    // Reset runs only on the step from off to on, while on_ is still 0, so a repeated on word does
    // not disturb running state.
    if (onWord != 0 && on_ == 0) Reset();
    on_ = onWord;
  }
  // Items 2 and 3 have no setting in this engine.
  v.Skip(2);
  v.Skip(3);
  v.Switch(4, &outputRampDisable_);
}

void LfxEngine::ConfigureLevelControl() {
  const float p = agcBlend_;
  // The blend runs from the B values at 0 to the A values at 1: targets of 0.5 for A and 0.25 for
  // B with a blend of 0.5 give 0.375.
  levelControl_.Configure(agcAttackMs_, agcReleaseMs_, (agcMaxGainA_ - agcMaxGainB_) * p + agcMaxGainB_,
                          1.0f, (agcTargetA_ - agcTargetB_) * p + agcTargetB_, agcOutputGain_,
                          agcPeakMs_, agcHighPassHz_, sampleRate_);
}

void LfxEngine::SetAgcBoost(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  v.Float(0, &agcAttackMs_);
  v.Float(1, &agcReleaseMs_);
  v.Db(2, &agcMaxGainA_);
  v.Threshold(3, &agcTargetA_);
  v.Db(4, &agcOutputGain_);
  v.Float(5, &agcPeakMs_);
  v.Float(6, &agcHighPassHz_);
  v.Db(7, &agcMaxGainB_);
  v.Threshold(8, &agcTargetB_);
  v.Switch(9, &agcSkip_);
  ConfigureLevelControl();
}

void LfxEngine::SetFoldDownGains(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  v.Db(0, &centreGain_);
  v.Db(1, &lfeGain_);
  v.Db(2, &surroundGain_);
}

void LfxEngine::SetBlend(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  // Items 0 to 2 carry other meanings in the main engine, where they are the mid, bass and
  // widening blends.
  v.Percent(0, &centreBlend_);
  v.Percent(1, &lfeBlend_);
  v.Percent(2, &surroundBlend_);
  v.Skip(3);
  v.Percent(4, &agcBlend_);
  // agcBlend_ enters the level control's ceiling and target, so a new blend takes effect only
  // through this call.
  ConfigureLevelControl();
}

}  // namespace qx

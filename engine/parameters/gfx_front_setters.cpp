// Front chain modules: four-band dynamics, the mid chain, echo, main equaliser, exciter and
// treble shelf.
#include "dsp/filter_design.h"
#include "engine/gfx_engine/gfx_engine.h"

namespace qx {
namespace {

// Turns records for the front chain into stored settings and then into filter coefficients or
// processor configuration. Apart from four-band dynamics, the setters read the values present into
// w_ and rebuild the matching part of s_ from the stored words, so a partial record keeps the
// other settings. Four-band dynamics works on a flat block of words instead, with a table that
// gives each item its place and conversion. The helpers at the end take a count, so one body
// serves single and paired channels.
enum class Conv { Float, Db, Threshold, Int };

// word is an index into FourBandWords, and conv says how the raw record word is converted before
// it is stored there.
struct FourBandItem {
  int word;
  Conv conv;
};

// flags bits 0-31, then flags2 bits 0-4, with the settings word each one fills.
constexpr FourBandItem kFourBandItems[37] = {
    {38, Conv::Db},        {9, Conv::Db},   {10, Conv::Db},  {4, Conv::Float},
    {5, Conv::Float},      {6, Conv::Db},   {7, Conv::Db},   {8, Conv::Threshold},
    {18, Conv::Db},        {19, Conv::Db},  {11, Conv::Float}, {12, Conv::Float},
    {13, Conv::Float},     {14, Conv::Float}, {15, Conv::Db}, {16, Conv::Db},
    {17, Conv::Threshold}, {27, Conv::Db},  {28, Conv::Db},  {20, Conv::Float},
    {21, Conv::Float},     {22, Conv::Float}, {23, Conv::Float}, {24, Conv::Db},
    {25, Conv::Db},        {26, Conv::Threshold}, {36, Conv::Db}, {37, Conv::Db},
    {29, Conv::Float},     {30, Conv::Float}, {31, Conv::Float}, {32, Conv::Float},
    {33, Conv::Db},        {34, Conv::Db},  {35, Conv::Threshold}, {1, Conv::Int},
    {2, Conv::Int},
};

}  // namespace

// Fills words 0 to 38 without a gap: four leading words, seven from word 4, nine each from words
// 11, 20 and 29, then word 38. Group sizes and start indices have to change together. The
// processor itself is configured in SetFourBandDynamics.
void GfxEngine::LoadDefaultFourBand() {
  FourBandWords words = {};
  // The block holds raw 32-bit words, so floats go in by bit pattern; a plain assignment would
  // turn 0.6f into the integer 0.
  auto f = [&](int i, float x) { words[i] = std::bit_cast<std::uint32_t>(x); };
  // Words 0 and 3 have no entry in kFourBandItems, so no record can overwrite the rate or the 2
  // set below.
  f(0, Rate());
  words[1] = 5;
  words[2] = 15;
  words[3] = 2;
  const float wide[7] = {22.0f, 55.0f, 0.1f, 1.2302687f, 32700.0f, 1.0f, 1.0f};
  const float high[9] = {13620.0f, 1.0f, 22.0f, 36.0f, 0.1f, 1.8999999f, 32700.0f, 1.0f, 0.2f};
  const float mid[9] = {688.0f, 0.6f, 22.0f, 55.0f, 0.1f, 1.89999f, 32700.0f, 1.0f, 0.15f};
  const float low[9] = {50.0f, 1.0f, 22.0f, 55.0f, 0.1f, 2.59999f, 32700.0f, 1.0f, 0.3f};
  for (int i = 0; i < 7; ++i) f(4 + i, wide[i]);
  for (int i = 0; i < 9; ++i) f(11 + i, high[i]);
  for (int i = 0; i < 9; ++i) f(20 + i, mid[i]);
  for (int i = 0; i < 9; ++i) f(29 + i, low[i]);
  f(38, 1.0f);
  StoreFourBandWords(words);
}

void GfxEngine::SetFourBandDynamics(std::uint32_t flags, std::uint32_t flags2,
                                    const std::uint32_t* values) {
  // The patch is made on a full copy, so items absent from the record go back with the value they
  // had.
  FourBandWords words = LoadFourBandWords();
  ValueReader v(flags, values);
  for (int item = 0; item < 37; ++item) {
    // Item 32 is bit 0 of the second flag word, so the reader changes flags there and the bit
    // count restarts; the last item, 36, is bit 4.
    if (item == 32) v.SwitchFlags(flags2);
    const int bit = item < 32 ? item : item - 32;
    std::uint32_t word;
    if (!v.Take(bit, &word)) continue;
    const FourBandItem& it = kFourBandItems[item];
    switch (it.conv) {
      // Float items arrive as bit patterns and are copied unchanged, just like integers; the two
      // converted kinds yield a float that must be cast back to its bits.
      case Conv::Float: words[it.word] = word; break;
      case Conv::Db: words[it.word] = std::bit_cast<std::uint32_t>(WordDb(word)); break;
      case Conv::Threshold:
        words[it.word] = std::bit_cast<std::uint32_t>(WordThreshold(word));
        break;
      case Conv::Int: words[it.word] = word; break;
    }
  }
  StoreFourBandWords(words);
  // Configure is given fourBand_ and not the local words, so the store has to come first.
  s_.fourBand.Configure(&fourBand_);
}

void GfxEngine::SetMidChain(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& m = w_.midChain;
  v.Db(0, &m.inputGain);
  v.Switch(1, &m.highPassOn);
  v.Float(2, &m.highPassFreq);
  v.Float(3, &m.highPassQ);
  v.Switch(4, &m.lowPassOn);
  v.Float(5, &m.lowPassFreq);
  v.Float(6, &m.lowPassQ);
  v.Switch(7, &m.replace);
  // Both filters are redesigned after every record, even with their switch off, so the
  // coefficients agree with the stored frequency and Q when a switch is turned on later.
  DesignHighPass(&s_.midHighPass, m.highPassFreq, m.highPassQ, Rate());
  DesignLowPass(&s_.midLowPass, m.lowPassFreq, m.lowPassQ, Rate());
}

void GfxEngine::SetMidPeaking(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  ConfigurePeaking(v, &w_.midPeaking, &s_.midPeaking, 1);
}

void GfxEngine::SetMidEq(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  // Store runs while the arguments are evaluated, so the new bands are in place before
  // DesignAndBuild reads them, and its result becomes the band mask.
  DesignAndBuild(&w_.midEq, w_.midEq.Store(v), &s_.midEq, 1);
}

void GfxEngine::SetMidShelf(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  v.Float(0, &w_.midShelf.freq);
  // The gain is read with Float, not Db, because the shelf design takes decibels.
  v.Float(1, &w_.midShelf.gainDb);
  LoadHighShelf(&s_.midShelf, 1, w_.midShelf.freq, w_.midShelf.gainDb);
}

void GfxEngine::SetMidLimiter(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  ConfigureRider(v, &w_.midLimiter, &s_.midLimiter, 1);
}

void GfxEngine::SetEcho(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& e = w_.echo;
  v.Float(0, &e.preDelayMs);
  v.Float(1, &e.wet);
  v.Float(2, &e.highPassFreq);
  v.Float(3, &e.highPassQ);
  v.Float(4, &e.lowPassFreq);
  v.Float(5, &e.lowPassQ);
  // The echoes share one set of settings, so they differ only in the signal they are fed.
  for (TapEcho& echo : s_.echo) {
    echo.Configure(e.preDelayMs, e.wet, e.highPassFreq, e.highPassQ, e.lowPassFreq, e.lowPassQ,
                   Rate());
  }
}

void GfxEngine::SetMainEq(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  DesignAndBuild(&w_.mainEq, w_.mainEq.Store(v), s_.mainEq, 2);
}

void GfxEngine::SetExciter(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  auto& x = w_.exciter;
  v.Db(0, &x.drive);
  v.Db(1, &x.outputGain);
  v.Float(2, &x.highPassFreq);
  v.Float(3, &x.highPassQ);
  v.Float(4, &x.lowPassFreq);
  v.Float(5, &x.lowPassQ);
  for (TrebleExciter& ex : s_.exciter) {
    // The exciter keeps its own copies of the settings, and the two designs below read those
    // copies, so the assignments must precede them.
    ex.drive = x.drive;
    ex.outputGain = x.outputGain;
    ex.lpfFreq = x.lowPassFreq;
    ex.lpfQ = x.lowPassQ;
    ex.sampleRate = Rate();
    ex.hpfFreq = x.highPassFreq;
    ex.hpfQ = x.highPassQ;
    DesignHighPass(&ex.highPass, ex.hpfFreq, ex.hpfQ, ex.sampleRate);
    DesignLowPass(&ex.lowPass, ex.lpfFreq, ex.lpfQ, ex.sampleRate);
  }
}

void GfxEngine::SetTrebleShelf(std::uint32_t flags, const std::uint32_t* values) {
  ValueReader v(flags, values);
  v.Float(0, &w_.trebleShelf.freq);
  v.Float(1, &w_.trebleShelf.gainDb);
  // The blend scales the gain in decibels: 6 dB at a blend of 0.5 gives a 3 dB shelf. The stored
  // gain stays unscaled, which lets SetBlend call this setter with no flags to apply a new blend
  // without compounding the old one.
  LoadHighShelf(s_.trebleShelf, 2, w_.trebleShelf.freq,
                w_.blend.treble * w_.trebleShelf.gainDb);
}

void GfxEngine::LoadHighShelf(ShelfBiquad* shelves, int count, float freq, float gainDb) {
  float coef[5];
  // A design that fails leaves the shelves with their previous coefficients, though the caller has
  // already stored the new frequency and gain.
  if (!DesignHighShelf(freq, Rate(), gainDb, coef)) return;
  for (int i = 0; i < count; ++i) {
    // The design returns a1 and a2 ahead of the b terms. Nothing but these five coefficients is
    // written, so other members of a shelf are left alone.
    shelves[i].a1 = coef[0];
    shelves[i].a2 = coef[1];
    shelves[i].b0 = coef[2];
    shelves[i].b1 = coef[3];
    shelves[i].b2 = coef[4];
  }
}

void GfxEngine::ConfigurePeaking(ValueReader& v, PeakingWords* words, GeneralBiquad* filters,
                                 int count) {
  // The reader is consumed once, ahead of the loop, so each filter is designed from the same
  // words. The caller must pass at least count filters.
  v.Float(0, &words->freq);
  v.Float(1, &words->q);
  v.Db(2, &words->gain);
  for (int i = 0; i < count; ++i) {
    DesignPeaking(&filters[i], words->freq, words->q, words->gain, Rate());
  }
}

void GfxEngine::ConfigureRider(ValueReader& v, RiderWords* words, GainRider* riders, int count) {
  v.Float(0, &words->attackMs);
  v.Float(1, &words->releaseMs);
  v.Db(2, &words->minGain);
  v.Db(3, &words->maxGain);
  v.Threshold(4, &words->threshold);
  for (int i = 0; i < count; ++i) {
    // The record carries minGain before maxGain, but Configure takes the maximum first, so the
    // arguments deliberately cross over here.
    riders[i].Configure(words->attackMs, words->releaseMs, words->maxGain, words->minGain,
                        words->threshold, sampleRate_);
  }
}

}  // namespace qx

// Parameter blocks: the framing shared by both engines' parsers, the value-word conversions and
// the speaker-configuration decode.
//
//   word 0      header: bits 0-7 kParameterBlockTag, bits 8-15 the processing mode
//   word 1...   module records, back to back:
//     +0  id word   bits 0-15 module id, bits 16-31 enable request (0 off, 1 on, else keep)
//     +1  flags     bit n: a value word for item n follows
//     +2  flags2    bits 0-30 further items, bit 31 variable length
//     +3  values    one word per set flag bit in bit order, then per set flags2 bit
#pragma once

#include <bit>
#include <cstdint>

#include "qalvex64.h"

namespace qx {

inline constexpr std::uint32_t kParameterBlockTag = 0x0A;
inline constexpr std::uint32_t kVariableLengthFlag = 0x80000000u;

// A stream rate the chain is built for: rings, limiters and the FIR resampler are sized and
// timed for these rates only.
constexpr bool StreamRateSupported(std::int32_t rate) {
  return rate >= kQxMinSampleRate && rate <= kQxMaxSampleRate;
}

// Number of set bits of a 32-bit word.
constexpr std::int32_t CountBits(std::uint32_t x) { return std::popcount(x); }

// Converts a float word of a record to a linear gain.
float WordDb(std::uint32_t word);
// A level in dB stored in 16-bit units: 0.5 x DbToGain(x).
float WordThreshold(std::uint32_t word);
inline float WordFloat(std::uint32_t word) { return std::bit_cast<float>(word); }
inline float WordPercent(std::uint32_t word) { return std::bit_cast<float>(word) * 0.01f; }
inline std::int32_t WordSwitch(std::uint32_t word) { return word != 0 ? 1 : 0; }
inline std::int32_t WordInvertedSwitch(std::uint32_t word) { return word == 0 ? 1 : 0; }
inline std::int32_t WordInt(std::uint32_t word) { return static_cast<std::int32_t>(word); }

// Reads the value words of one record in flag-bit order. Every setter asks for its items in
// ascending bit order; an item whose bit is clear leaves the destination as it was.
class ValueReader {
 public:
  ValueReader(std::uint32_t flags, const std::uint32_t* values) : flags_(flags), next_(values) {}

  bool Has(int bit) const { return ((flags_ >> bit) & 1u) != 0; }
  // Takes the word of `bit` when present.
  bool Take(int bit, std::uint32_t* word) {
    if (!Has(bit)) return false;
    *word = *next_++;
    return true;
  }
  bool Skip(int bit) {
    std::uint32_t unused;
    return Take(bit, &unused);
  }
  bool Float(int bit, float* dst) { return Convert(bit, dst, WordFloat); }
  bool Db(int bit, float* dst) { return Convert(bit, dst, WordDb); }
  bool Threshold(int bit, float* dst) { return Convert(bit, dst, WordThreshold); }
  bool Percent(int bit, float* dst) { return Convert(bit, dst, WordPercent); }
  bool Switch(int bit, std::int32_t* dst) { return Convert(bit, dst, WordSwitch); }
  bool InvertedSwitch(int bit, std::int32_t* dst) { return Convert(bit, dst, WordInvertedSwitch); }
  bool Int(int bit, std::int32_t* dst) { return Convert(bit, dst, WordInt); }

  // Continues with a second flags word (the four-band record's flags2 items).
  void SwitchFlags(std::uint32_t flags) { flags_ = flags; }

 private:
  template <class T, class F>
  bool Convert(int bit, T* dst, F convert) {
    std::uint32_t word;
    if (!Take(bit, &word)) return false;
    *dst = convert(word);
    return true;
  }

  std::uint32_t flags_;
  const std::uint32_t* next_;
};

// Presence flags of a speaker-configuration code; codes outside 2 to 13 become 2.
struct SpeakerLayout {
  std::int32_t code = 2;
  std::int32_t hasCentre = 0;
  std::int32_t hasLfe = 0;
  std::int32_t hasSurround = 0;
  std::int32_t hasBack = 0;
};
SpeakerLayout DecodeSpeakerConfig(std::int32_t code);

// One record as the parsers see it.
struct ModuleRecordView {
  std::uint32_t index;    // word index of the id word
  std::uint32_t id;       // low 16 bits of the id word
  std::uint32_t request;  // high 16 bits
  std::uint32_t flags;
  std::uint32_t flags2;
  const std::uint32_t* values;
  std::uint32_t valueWordsInBlock;  // words from the first value word to the end of the block
};

// Header handling and record walk shared by both parsers. `OnModeChange` runs when the header's
// mode differs from the stored one; `OnRecord` gets the records in order. A record whose value
// words run past the block ends the parse at that record, so no setter reads outside the block.
//
// Returns the parser result: the header word for a wrong tag, header >> 8 for a mode above 3 or a
// short block, 0 for a short block that changed the mode, otherwise the index after the last
// record plus 3. A null block or a word count of 0 returns 0 and changes nothing.
class ParameterBlockWalker {
 public:
  virtual void OnModeChange() = 0;
  // Handles one record whose flagged value words lie inside the block. `remembered` is the
  // remembered length (bytes of the last path plus 4), which the handler updates for id-20
  // records. Returning false ends the parse at this record (its path runs past the block).
  virtual bool OnRecord(const ModuleRecordView& record, std::uint64_t* remembered) = 0;

  std::uint32_t Walk(std::uint32_t wordCount, const std::uint32_t* words, std::int32_t* mode);

 protected:
  ~ParameterBlockWalker() = default;
};

// Record length in words as the parsers advance.
std::uint64_t RecordLengthWords(std::uint32_t flags, std::uint32_t flags2,
                                std::uint64_t remembered);

// True when the record's first value word (a path's byte length) and the path bytes that follow
// it lie inside the block.
bool PathInsideBlock(const ModuleRecordView& record);

}  // namespace qx

/*
 * Turns the raw words of a parameter block into gains, speaker flags and a sequence of records
 * handed to a parser's callbacks. The walk checks the header, reports a mode change before the
 * first record, then bounds each record's flagged values before the handler sees it. The handler's
 * remembered length feeds back into the step to the next record.
 */
#include "engine/parameters/parameter_block.h"

#include "dsp/dsp_primitives.h"

namespace qx {

float WordDb(std::uint32_t word) { return DbToGain(std::bit_cast<float>(word)); }

float WordThreshold(std::uint32_t word) { return 0.5f * DbToGain(std::bit_cast<float>(word)); }

SpeakerLayout DecodeSpeakerConfig(std::int32_t code) {
  // hasCentre, hasLfe, hasSurround, hasBack for codes 2 to 13.
  static constexpr std::int32_t kFlags[12][4] = {
      {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 0},
      {1, 1, 1, 1}, {0, 1, 1, 0}, {1, 0, 1, 0}, {0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1},
  };
  SpeakerLayout out;
  if (code < 2 || code > 13) return out;
  // The table starts at code 2: code 6 reads row 4, giving centre, LFE and surround but no back.
  const std::int32_t* f = kFlags[code - 2];
  out.code = code;
  out.hasCentre = f[0];
  out.hasLfe = f[1];
  out.hasSurround = f[2];
  out.hasBack = f[3];
  return out;
}

std::uint64_t RecordLengthWords(std::uint32_t flags, std::uint32_t flags2,
                                std::uint64_t remembered) {
  // Flag bits don't count here. A 20-byte path is remembered as 24, so the record takes 3 + 6 = 9
  // words.
  if ((flags2 & kVariableLengthFlag) != 0) return 3 + remembered / 4;
  return 3 + static_cast<std::uint64_t>(CountBits(flags)) +
         static_cast<std::uint64_t>(CountBits(flags2));
}

bool PathInsideBlock(const ModuleRecordView& record) {
  if (record.valueWordsInBlock < 1) return false;
  // The length word itself is excluded: 6 value words leave room for 20 path bytes.
  const std::uint64_t room = (static_cast<std::uint64_t>(record.valueWordsInBlock) - 1) * 4;
  return record.values[0] <= room;
}

std::uint32_t ParameterBlockWalker::Walk(std::uint32_t wordCount, const std::uint32_t* words,
                                         std::int32_t* mode) {
  if (words == nullptr || wordCount == 0) return 0;
  const std::uint32_t header = words[0];
  if ((header & 0xFFu) != kParameterBlockTag) return header;
  const std::int32_t previous = *mode;
  *mode = static_cast<std::int32_t>((header >> 8) & 0xFFu);
  if (*mode > 3) return header >> 8;
  const bool changed = previous != *mode;
  if (changed) OnModeChange();
  if (wordCount < 4) return changed ? 0 : header >> 8;

  std::uint64_t i = 1;
  std::uint64_t remembered = 0;
  while (i + 3 <= wordCount) {
    ModuleRecordView record;
    record.index = static_cast<std::uint32_t>(i);
    record.id = words[i] & 0xFFFFu;
    record.request = words[i] >> 16;
    record.flags = words[i + 1];
    record.flags2 = words[i + 2];
    record.values = words + i + 3;
    record.valueWordsInBlock = static_cast<std::uint32_t>(wordCount - (i + 3));
    const std::uint64_t flagged = static_cast<std::uint64_t>(CountBits(record.flags)) +
                                  static_cast<std::uint64_t>(
                                      CountBits(record.flags2 & ~kVariableLengthFlag));
    // Bit 31 of flags2 marks the length form and has no value word, so it is left out of this
    // count.
    if (flagged > record.valueWordsInBlock) break;
    if (!OnRecord(record, &remembered)) break;
    // Advances by at least 3 words, so the loop ends even when no values follow.
    i += RecordLengthWords(record.flags, record.flags2, remembered);
  }
  // After a break, i still indexes the refused record. A header and one two-value record give 6 +
  // 3 = 9.
  return static_cast<std::uint32_t>(i + 3);
}

}  // namespace qx

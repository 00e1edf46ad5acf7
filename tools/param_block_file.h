// Parameter block files for the host program.
//
// Binary form: the block's 32-bit words, little-endian. Text form: one word per token,
// separated by white space or commas, '#' starting a comment to the end of the line:
//   0x0001000A    hex
//   42, -1        decimal (signed or unsigned 32-bit)
//   6.0, -3.5e1   float (a '.' or an exponent makes a token a float; a trailing 'f' is allowed)
//   "room.qxir"   a path: its byte length word, then its UTF-16 units with the terminating zero,
//                 padded with zeros to whole words (the value words of an impulse-response
//                 record); a relative path is taken from the block file's folder.
// A file holding a zero byte is read as binary, any other as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::tools {

enum class BlockFileForm { kDetect, kBinary, kText };

// False with a one-line reason in error.
bool ReadParameterBlockFile(const std::string& path, BlockFileForm form,
                            std::vector<std::uint32_t>* words, std::string* error);

// The text form alone (baseDir resolves relative paths).
bool ParseParameterBlockText(const std::string& text, const std::string& baseDir,
                             std::vector<std::uint32_t>* words, std::string* error);

// What the host needs to know of a block before handing it over.
struct BlockSummary {
  std::int32_t speakerConfig = -1;  // the last configuration record's code; -1 when none sets one
  std::vector<std::string> impulseResponses;  // paths of the FIR records, as UTF-8
};

// Checks a block as the engines frame it: a header they take (tag 0x0A, mode 0 to 3), records
// whose value words and spans end inside the block and a block that ends with its last record,
// FIR paths of whole UTF-16 units that end inside their record and name readable files. Reads
// no word outside the block. False with a one-line reason.
bool CheckParameterBlock(const std::vector<std::uint32_t>& words, BlockSummary* summary,
                         std::string* error);

}  // namespace qx::tools

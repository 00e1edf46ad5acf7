// The host program's text form of a parameter block (tokens, comments, quoted paths), and the
// check the host program makes of a parsed block before handing it over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/param_block_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint32_t> words;
  std::string error;
  if (!qx::tools::ParseParameterBlockText(text, "/qx-fuzz/blocks", &words, &error)) return 0;
  qx::tools::BlockSummary summary;
  qx::tools::CheckParameterBlock(words, &summary, &error);
  return 0;
}

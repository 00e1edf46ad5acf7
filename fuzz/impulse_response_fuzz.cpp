// The impulse-response file: the input is written to a file that a FIR record of a parameter
// block names; the main engine reads it, resamples the responses to the stream rate, builds
// their spectra and processes one block through them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx_engine/gfx_engine.h"
#include "engine/parameters/module_id.h"
#include "fuzz/fuzz_input.h"

namespace {

std::string gFilePath;

// Header, ModuleConfig (stereo, on), then ModuleFir on with the file's path.
std::vector<std::uint32_t> BlockNaming(const std::string& path) {
  std::vector<std::uint32_t> words = {0x0A, qx::ModuleConfig, 0x3, 0, 2, 1};
  std::u16string units(path.begin(), path.end());  // the folder is ASCII
  units.push_back(u'\0');
  if (units.size() % 2 != 0) units.push_back(u'\0');
  words.insert(words.end(), {qx::ModuleFir | (1u << 16), 0, 0x80000000u,
                             static_cast<std::uint32_t>(units.size() * 2)});
  for (std::size_t i = 0; i < units.size(); i += 2) {
    words.push_back(std::uint32_t{units[i]} | (std::uint32_t{units[i + 1]} << 16));
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string folder = qx::fuzz::RunFolder();
  if (!folder.empty()) gFilePath = folder + "/response.qxir";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (gFilePath.empty()) return 0;
  std::FILE* file = std::fopen(gFilePath.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;

  auto engine = std::make_unique<qx::GfxEngine>();
  engine->InitStream(2, 2, 0x3, 0x3, 48000);
  const std::vector<std::uint32_t> block = BlockNaming(gFilePath);
  engine->LoadDSPParams(static_cast<std::uint32_t>(block.size()), block.data());
  std::vector<float> l = qx::fuzz::Signal(1024);
  std::vector<float> r = l;
  std::vector<float> rest(6 * 1024, 0.0f);
  float* z = rest.data();
  engine->Process(l.data(), r.data(), z, z + 1024, z + 2048, z + 3072, z + 4096, z + 5120, 1024);
  return 0;
}

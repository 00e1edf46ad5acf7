// Writes the fuzz targets' seeds: the shipped preset and one block per module for both
// parameter roads (binary, after a selector byte) and for the text parser (text form), and the
// shipped room response with a few small response files for the impulse-response target.
// Usage: qx_fuzz_seeds OUTPUT_DIR PRESET.txt RESPONSE.qxir
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/parameters/module_id.h"
#include "tools/param_block_file.h"

namespace fs = std::filesystem;

namespace {

// Stereo at 48000 Hz, 480-frame calls (see fuzz_input.h).
constexpr std::uint8_t kStereo48k = 5 | (1 << 3);

std::uint32_t Float(float f) { return std::bit_cast<std::uint32_t>(f); }

// Value words that suit most items somewhere: switches, frequencies, Q, dB, percentages, masks.
const std::vector<std::uint32_t> kValues = {1,     Float(1000.0f), Float(0.707f), Float(-6.0f),
                                            3,     Float(100.0f),  Float(0.5f),   Float(6.0f),
                                            0x3FF, Float(250.0f),  Float(1.0f),   Float(-12.0f),
                                            2,     Float(4000.0f), Float(2.0f),   Float(0.0f)};

// Header, ModuleConfig (stereo, on), then the module on with sixteen items; the FIR module
// names the response file instead.
std::vector<std::uint32_t> ModuleBlock(std::uint32_t id, const std::string& responsePath) {
  std::vector<std::uint32_t> words = {0x0A, qx::ModuleConfig, 0x3, 0, 2, 1};
  if (id == qx::ModuleConfig) return words;
  if (id == qx::ModuleFir) {
    std::u16string units(responsePath.begin(), responsePath.end());
    units.push_back(u'\0');
    if (units.size() % 2 != 0) units.push_back(u'\0');
    words.insert(words.end(),
                 {id | (1u << 16), 0, 0x80000000u, static_cast<std::uint32_t>(units.size() * 2)});
    for (std::size_t i = 0; i < units.size(); i += 2)
      words.push_back(std::uint32_t{units[i]} | (std::uint32_t{units[i + 1]} << 16));
    return words;
  }
  words.insert(words.end(), {id | (1u << 16), 0xFFFF, 0});
  words.insert(words.end(), kValues.begin(), kValues.end());
  return words;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string Binary(std::uint8_t selector, const std::vector<std::uint32_t>& words) {
  std::string bytes(1, static_cast<char>(selector));
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(w >> (8 * i)));
  return bytes;
}

std::string Text(const std::vector<std::uint32_t>& words) {
  std::ostringstream text;
  char token[16];
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::snprintf(token, sizeof token, "0x%08X", words[i]);
    text << token << (i + 1 == words.size() || i % 6 == 5 ? "\n" : " ");
  }
  return text.str();
}

// A response file of version 1 with two pairs of n1 and n2 taps.
std::string Response(std::uint32_t n1, std::uint32_t n2) {
  std::string bytes;
  auto word = [&](std::uint32_t w) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(w >> (8 * i)));
  };
  auto taps = [&](std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto bits = std::bit_cast<std::uint64_t>(i == 0 ? 1.0 : 0.5 / (i + 1.0));
      for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<char>(bits >> (8 * b)));
    }
  };
  auto gap = [&] { bytes.append(12, '\0'); };
  word(0);
  word(1);
  word(2);
  gap();
  word(n1);
  taps(n1);
  gap();
  taps(n1);
  gap();
  word(n2);
  taps(n2);
  gap();
  taps(n2);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR PRESET.txt RESPONSE.qxir\n", argv[0]);
    return 1;
  }
  const fs::path out = argv[1];
  const fs::path preset = argv[2];
  const std::string response = fs::absolute(argv[3]).lexically_normal().string();

  std::vector<std::uint32_t> presetWords;
  std::string error;
  if (!qx::tools::ReadParameterBlockFile(preset.string(), qx::tools::BlockFileForm::kText,
                                         &presetWords, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  std::ifstream presetFile(preset, std::ios::binary);
  std::ostringstream presetText;
  presetText << presetFile.rdbuf();
  std::ifstream responseFile(response, std::ios::binary);
  std::ostringstream responseBytes;
  responseBytes << responseFile.rdbuf();
  if (!presetFile || !responseFile) {
    std::fprintf(stderr, "%s: cannot read the preset or the response\n", argv[0]);
    return 1;
  }

  bool ok = true;
  for (const char* target : {"object_road", "flat_road", "param_text", "impulse_response"}) {
    std::error_code ec;
    fs::create_directories(out / target, ec);
  }
  for (const char* road : {"object_road", "flat_road"}) {
    ok = WriteFile(out / road / "preset", Binary(kStereo48k, presetWords)) && ok;
    // The preset again at 8000 Hz (rate 0) in 5.1 (format 3), set up again at 22050 Hz.
    ok = WriteFile(out / road / "preset-low-rate", Binary(0 | (3 << 3) | 0x40, presetWords)) && ok;
  }
  ok = WriteFile(out / "param_text" / "preset.txt", presetText.str()) && ok;
  for (std::uint32_t id = 0; id < qx::kModuleCount; ++id) {
    char name[16];
    std::snprintf(name, sizeof name, "module-%02u", id);
    const std::vector<std::uint32_t> block = ModuleBlock(id, response);
    ok = WriteFile(out / "object_road" / name, Binary(kStereo48k, block)) && ok;
    ok = WriteFile(out / "flat_road" / name, Binary(kStereo48k, block)) && ok;
    ok = WriteFile(out / "param_text" / (std::string(name) + ".txt"), Text(block)) && ok;
  }
  ok = WriteFile(out / "impulse_response" / "room.qxir", responseBytes.str()) && ok;
  ok = WriteFile(out / "impulse_response" / "short", Response(8, 4)) && ok;
  ok = WriteFile(out / "impulse_response" / "longest", Response(2048, 2048)) && ok;
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write the seeds under %s\n", argv[0], out.c_str());
    return 1;
  }
  return 0;
}

// Writes the fuzz targets' seeds: the shipped preset and one block per module for both
// parameter roads (binary, after a selector byte) and for the text parser (text form), and the
// shipped room response with a few small response files for the impulse-response target, and
// small WAV, AIFF/AIFC, AU and W64 files with real and placeholder lengths for the audio reader.
// Usage: qx_fuzz_seeds OUTPUT_DIR PRESET.txt RESPONSE.qxir
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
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

// Little- or big-endian bytes of a value.
std::string Put(std::uint64_t v, int count, bool bigEndian) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes += static_cast<char>(v >> (8 * (bigEndian ? count - 1 - i : i)));
  }
  return bytes;
}
std::string Le(std::uint64_t v, int count) { return Put(v, count, false); }
std::string Be(std::uint64_t v, int count) { return Put(v, count, true); }

// Sixteen frames of stereo 16-bit audio (64 bytes) after each header.
const std::string kAudio = [] {
  std::string bytes;
  for (int i = 0; i < 64; ++i) bytes += static_cast<char>(i * 37);
  return bytes;
}();

// RIFF WAVE at 48000 Hz: tag 1 (PCM) or 3 (float, with its cbSize word and a fact chunk).
std::string Wav(int tag, int channels, int bits, std::uint32_t riff, std::uint32_t data) {
  const int align = channels * bits / 8;
  std::string b = "RIFF" + Le(riff, 4) + "WAVEfmt ";
  b += Le(tag == 3 ? 18 : 16, 4) + Le(static_cast<std::uint64_t>(tag), 2) +
       Le(static_cast<std::uint64_t>(channels), 2) + Le(48000, 4) +
       Le(48000u * static_cast<std::uint32_t>(align), 4) +
       Le(static_cast<std::uint64_t>(align), 2) + Le(static_cast<std::uint64_t>(bits), 2);
  if (tag == 3) b += Le(0, 2) + "fact" + Le(4, 4) + Le(16, 4);
  return b + "data" + Le(data, 4) + kAudio;
}

// AIFF (or AIFC, uncompressed) of 16-bit stereo at 48000 Hz.
std::string Aiff(bool aifc, std::uint32_t form, std::uint32_t frames, std::uint32_t ssnd) {
  const std::string rate("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10);
  std::string b = "FORM" + Be(form, 4) + (aifc ? "AIFC" : "AIFF");
  b += "COMM" + Be(aifc ? 24 : 18, 4) + Be(2, 2) + Be(frames, 4) + Be(16, 2) + rate;
  if (aifc) b += std::string("NONE\0\0", 6);
  return b + "SSND" + Be(ssnd, 4) + Be(0, 8) + kAudio;
}

// Sun/NeXT AU of 16-bit linear stereo at 48000 Hz, big-endian or under the reversed name.
std::string Au(bool big, std::uint32_t size) {
  const auto w = [big](std::uint32_t v) { return Put(v, 4, big); };
  return std::string(big ? ".snd" : "dns.") + w(24) + w(size) + w(3) + w(48000) + w(2) + kAudio;
}

// Wave64 of 16-bit stereo at 48000 Hz; a data size of 23 is a pipe's placeholder, its header
// then written twice before the audio and once after it.
std::string W64(std::uint64_t data) {
  const std::string guid("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);
  const std::string riffGuid("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
  std::string head = riffGuid + Le(data == 23 ? 0 : 104 + data, 8) + "wave" + guid;
  head += "fmt " + guid + Le(40, 8) + Le(1, 2) + Le(2, 2) + Le(48000, 4) + Le(192000, 4) +
          Le(4, 2) + Le(16, 2);
  head += "data" + guid + Le(data == 23 ? 23 : 24 + data, 8);
  return data == 23 ? head + head + kAudio + head : head + kAudio;
}

std::vector<std::pair<std::string, std::string>> AudioSeeds() {
  const std::uint32_t n = static_cast<std::uint32_t>(kAudio.size());
  return {
      {"wav", Wav(1, 2, 16, 36 + n, n)},
      {"wav-float", Wav(3, 2, 32, 50 + n, n)},
      {"wav-7ffff000", Wav(1, 2, 16, 0x7FFFF024, 0x7FFFF000)},
      {"wav-ffffffff", Wav(1, 2, 16, 0xFFFFFFFF, 0xFFFFFFFF)},
      {"wav-empty", Wav(1, 2, 16, 0, 0)},
      {"wav-sox-24bit", Wav(1, 2, 24, 0x7FFFF020, 0x7FFFEFFC)},
      {"aiff", Aiff(false, 46 + n, n / 4, 8 + n)},
      {"aiff-sox", Aiff(false, 0x7F00002E, 0x1FC00000, 0x7F000008)},
      {"aiff-ffffffff", Aiff(false, 0xFFFFFFFF, 0, 0xFFFFFFFF)},
      {"aifc", Aiff(true, 52 + n, n / 4, 8 + n)},
      {"aifc-short-ssnd", Aiff(true, 0, 0, 0)},
      {"au", Au(true, n)},
      {"au-unknown", Au(true, 0xFFFFFFFF)},
      {"au-little", Au(false, n)},
      {"au-little-unknown", Au(false, 0xFFFFFFFF)},
      {"w64", W64(n)},
      {"w64-pipe", W64(23)},
  };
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
  for (const char* target :
       {"object_road", "flat_road", "param_text", "impulse_response", "audio_header"}) {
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
  for (const auto& [name, bytes] : AudioSeeds()) {
    ok = WriteFile(out / "audio_header" / name, bytes) && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write the seeds under %s\n", argv[0], out.c_str());
    return 1;
  }
  return 0;
}

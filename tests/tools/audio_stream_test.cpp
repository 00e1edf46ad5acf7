// The reader's view of headers whose length may be a placeholder, on sparse files.
#include "tools/audio_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace qx::tools {
namespace {

namespace fs = std::filesystem;

void Put(std::string* bytes, std::uint64_t v, int count, bool bigEndian) {
  for (int i = 0; i < count; ++i) {
    *bytes += static_cast<char>(v >> (8 * (bigEndian ? count - 1 - i : i)));
  }
}

// A 16-bit stereo WAV header whose data size is sox's placeholder.
std::string SoxWavHeader() {
  std::string b = "RIFF";
  Put(&b, 0x7FFFF024, 4, false);
  b += "WAVEfmt ";
  Put(&b, 16, 4, false);
  Put(&b, 1, 2, false);
  Put(&b, 2, 2, false);
  Put(&b, 48000, 4, false);
  Put(&b, 192000, 4, false);
  Put(&b, 4, 2, false);
  Put(&b, 16, 2, false);
  b += "data";
  Put(&b, 0x7FFFF000, 4, false);
  return b;
}

// A 16-bit stereo AIFF header with sox's placeholders.
std::string SoxAiffHeader() {
  std::string b = "FORM";
  Put(&b, 0x7F00002E, 4, true);
  b += "AIFFCOMM";
  Put(&b, 18, 4, true);
  Put(&b, 2, 2, true);
  Put(&b, 0x1FC00000, 4, true);
  Put(&b, 16, 2, true);
  b += std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10);
  b += "SSND";
  Put(&b, 0x7F000008, 4, true);
  Put(&b, 0, 8, true);
  return b;
}

TEST(AudioReaderTest, APlaceholderSizeIsRealWhereTheFileHoldsItAndChunksFillTheRest) {
  const fs::path dir = fs::temp_directory_path() / ("qx-reader-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* name;
    std::string header;
    std::uint64_t audio;  // the bytes the header's placeholder gives
    std::string after;    // what the file holds past them
    std::int64_t frames;  // as the reader counts them
  };
  const std::string wav = SoxWavHeader();
  const std::string aiff = SoxAiffHeader();
  const Case cases[] = {
      // Held whole with a chunk after it: a real length, the chunk no audio.
      {"wav, a LIST chunk after", wav, 0x7FFFF000, std::string("LIST\4\0\0\0INFO", 12),
       0x7FFFF000 / 4},
      {"wav, an odd chunk after without its pad byte", wav, 0x7FFFF000,
       std::string("LIST\5\0\0\0INFOx", 13), 0x7FFFF000 / 4},
      {"aiff, a chunk after", aiff, 0x7F000000, std::string("ANNO\0\0\0\4note", 12),
       0x7F000000 / 4},
      // Audio past it that forms no chunk: the placeholder of a longer stream.
      {"wav, more audio", wav, 0x7FFFF000, std::string(12, '\0'), (0x7FFFF000 + 12) / 4},
      {"aiff, more audio", aiff, 0x7F000000, std::string(12, '\x01'), (0x7F000000 + 12) / 4},
      {"wav, less audio", wav, 0x40000000, "", 0x40000000 / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "in";
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << c.header;
    fs::resize_file(path, c.header.size() + c.audio);  // sparse: no disk taken
    std::ofstream(path, std::ios::binary | std::ios::app) << c.after;
    AudioReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path.string(), &error)) << error;
    EXPECT_EQ(reader.frames(), c.frames);
    EXPECT_EQ(reader.shortfall(), "");
    EXPECT_EQ(reader.channels(), 2);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qx::tools

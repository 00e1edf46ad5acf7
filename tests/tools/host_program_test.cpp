// The host program, run as a separate process on small files that the tests make.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "qalvex64.h"
#include "tests/tools/program_fixture.h"
#include "tools/channel_layout.h"
#include "tools/wav_file.h"

#ifndef QX_DEMO_DIR
#error "QX_DEMO_DIR names the folder of the shipped demo files"
#endif

namespace qx::tools {
namespace {

namespace fs = std::filesystem;

// Every channel its own signal, so that a swapped, lost or silenced channel shows.
Audio MakeAudio(int channels, int frames, std::uint32_t mask = 0) {
  Audio a;
  a.sampleRate = 48000;
  a.channels = channels;
  a.frames = frames;
  a.mask = mask;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      a.samples.push_back(static_cast<float>((f * 37 + c * 53) % 199 - 99) / 256.0f);
    }
  }
  return a;
}

// Each channel one constant.
// The layout a file's channels are in: its mask, or without one the usual order of its count.
std::uint32_t LayoutMask(const Audio& a) {
  return a.mask != 0 ? a.mask : qx::tools::DefaultChannelMask(a.channels);
}

Audio ConstantAudio(const std::vector<float>& levels, int frames, std::uint32_t mask) {
  Audio a;
  a.sampleRate = 48000;
  a.channels = static_cast<int>(levels.size());
  a.frames = frames;
  a.mask = mask;
  for (int f = 0; f < frames; ++f) a.samples.insert(a.samples.end(), levels.begin(), levels.end());
  return a;
}

// A WAV without a channel mask (the plain format chunk).
void WritePlainWav(const std::string& path, const Audio& a) {
  SF_INFO info{};
  info.samplerate = a.sampleRate;
  info.channels = a.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(sf_writef_float(f, a.samples.data(), a.frames), a.frames);
  sf_close(f);
}

// A mono 16-bit W64 file whose header and length say 2^31 frames, sparse on the disk: its
// audio as 32-bit float is more than a WAV's header can count.
void WriteHugeW64(const std::string& path) {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 1;
  info.format = SF_FORMAT_W64 | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  const short frame[1] = {0};
  sf_writef_short(f, frame, 1);
  sf_close(f);
  std::string bytes = ReadText(path);
  const std::size_t data = bytes.find("data\xF3\xAC\xD3\x11");
  ASSERT_NE(data, std::string::npos);
  const std::uint64_t audio = std::uint64_t{1} << 32;
  const std::uint64_t total = data + 24 + audio;
  std::memcpy(&bytes[16], &total, 8);  // the riff size, then the data chunk's (little-endian)
  const std::uint64_t chunk = 24 + audio;
  std::memcpy(&bytes[data + 16], &chunk, 8);
  bytes.resize(data + 24);
  std::ofstream(path, std::ios::binary) << bytes;
  fs::resize_file(path, total);
}

class HostProgramTest : public ProgramTest {
 protected:
  void Write(const std::string& name, const Audio& a) {
    std::string error;
    ASSERT_TRUE(WriteWav(Path(name), a, &error)) << error;
  }
  Audio Read(const std::string& path) {
    Audio a;
    std::string error;
    EXPECT_TRUE(ReadWav(path, &a, &error)) << error;
    return a;
  }
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(Path(name)) << text;
  }
  std::string Demo(const std::string& name) const { return std::string(QX_DEMO_DIR) + "/" + name; }
};

TEST_F(HostProgramTest, ProcessesTheDemoThroughBothRoadsAlikeAndReportsOnlyWhenAsked) {
  const std::string args = "-p " + Demo("preset.txt") + " " + Demo("signal.wav") + " ";
  ASSERT_EQ(Run(args + Path("object.wav")), 0) << err_;
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "");
  ASSERT_EQ(Run("--report --flat " + args + Path("flat.wav")), 0) << err_;
  EXPECT_NE(out_.find("meter block"), std::string::npos) << out_;
  EXPECT_NE(out_.find("parser result"), std::string::npos) << out_;
  const Audio in = Read(Demo("signal.wav"));
  const Audio object = Read(Path("object.wav"));
  EXPECT_EQ(object.frames, in.frames);  // the length is kept
  EXPECT_EQ(object.channels, 2);
  EXPECT_NE(object.samples, in.samples);  // the preset's stages changed the sound
  EXPECT_EQ(object.samples, Read(Path("flat.wav")).samples);  // one engine, the same calls
  // The demo compares the two files byte for byte: no chunk stamped with the time of writing.
  EXPECT_EQ(ReadText(Path("object.wav")).find("PEAK"), std::string::npos);
  EXPECT_EQ(ReadText(Path("object.wav")), ReadText(Path("flat.wav")));
}

TEST_F(HostProgramTest, AStreamTheLibraryRefusesEndsWithOneLineNamingTheRate) {
  if (std::is_void_v<decltype(tziInitStream(0, 0, 0))>) {
    GTEST_SKIP() << "this library takes a stream at any rate";
  }
  Audio low = MakeAudio(6, 100, 0x3F);
  low.sampleRate = 4000;
  Write("low.wav", low);
  for (const std::string road : {"", "--flat ", "--out-channels 2 "}) {
    SCOPED_TRACE(road);
    EXPECT_EQ(Run(road + Path("low.wav") + " " + Path("out.wav")), 1);
    ExpectOneLine("qalvex64_host");
    EXPECT_NE(err_.find("4000 Hz"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(Path("out.wav")));
  }
}

TEST_F(HostProgramTest, EveryChannelOfAStreamWithoutSpeakerConfigurationPassesUnchanged) {
  // A block with one record that sets nothing, so no speaker configuration either.
  WriteText("empty.txt", "0x0A  0x17 0 0\n");
  struct Case {
    int channels;
    std::uint32_t mask;  // 0: a plain WAV without one
  };
  const Case cases[] = {{1, 0}, {2, 0}, {3, 0x7}, {4, 0x33}, {6, 0}, {6, 0x60F}, {8, 0x63F}};
  for (const Case& c : cases) {
    for (const std::string road : {"", "--flat "}) {
      for (const std::string& block : {std::string(), "-p " + Path("empty.txt") + " "}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, mask " + std::to_string(c.mask) +
                     " " + road + block);
        const Audio in = MakeAudio(c.channels, 3000, c.mask);
        if (c.mask == 0) {
          WritePlainWav(Path("in.wav"), in);
        } else {
          Write("in.wav", in);
        }
        ASSERT_EQ(Run(road + block + Path("in.wav") + " " + Path("out.wav")), 0) << err_;
        const Audio out = Read(Path("out.wav"));
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.samples, in.samples);
        if (c.mask != 0 && c.channels > 1) {
          EXPECT_EQ(LayoutMask(out), c.mask);
        }
      }
    }
  }
}

TEST_F(HostProgramTest, ABlockThatSetsTheSpeakerConfigurationDecidesTheLayout) {
  // 5.1 in, the block asks for stereo: the fronts pass, the rest is silenced by the engine.
  WriteText("stereo.txt", "0x0A  0x0 0x1 0  2\n");
  const Audio in = MakeAudio(6, 500, 0x3F);
  Write("in.wav", in);
  ASSERT_EQ(Run("-p " + Path("stereo.txt") + " " + Path("in.wav") + " " + Path("out.wav")), 0)
      << err_;
  const Audio out = Read(Path("out.wav"));
  ASSERT_EQ(out.samples.size(), in.samples.size());
  for (std::size_t i = 0; i < in.samples.size(); ++i) {
    EXPECT_EQ(out.samples[i], i % 6 < 2 ? in.samples[i] : 0.0f) << i;
  }
}

TEST_F(HostProgramTest, ChannelsTheBlocksLayoutSilencesAreNamedInOneWarning) {
  const std::string preset = Demo("preset.txt");     // stereo, with effects
  WriteText("stereo.txt", "0x0A  0x0 0x1 0  2\n");   // the preset's speaker configuration alone
  WriteText("quad41.txt", "0x0A  0x0 0x1 0  9\n");   // L R LFE and the surround pair
  WriteText("full51.txt", "0x0A  0x0 0x1 0  6\n");   // 5.1
  WriteText("mode2.txt", "0x020A  0x0 0x1 0  6\n");  // 5.1, processing mode 2
  struct Case {
    int channels;
    std::uint32_t mask;
    std::string options;
    std::string block;   // "" for none
    const char* silent;  // the warning's names; "" for no warning
    bool probe;          // checked against the engine channel by channel
  };
  const Case cases[] = {
      {6, 0x3F, "", preset, "C LFE BL BR", true},
      {2, 0x30, "", preset, "BL BR", true},
      {2, 0x3, "", preset, "", false},
      {6, 0x3F, "", "", "", false},
      {6, 0x3F, "--flat ", preset, "C LFE BL BR", true},
      {6, 0x3F, "--bypass ", preset, "", false},
      {6, 0x3F, "--out-channels 8 ", preset, "C LFE BL BR", true},
      // The downmix folds what the stereo layout would lose into the fronts.
      {6, 0x3F, "--out-channels 2 ", preset, "", true},
      {8, 0x63F, "--out-channels 6 ", preset, "", true},
      {4, 0x33, "--out-channels 2 ", preset, "", false},
      // Folded to four channels in the 4.1 layout, the pair has one place only.
      {6, 0x3F, "--out-channels 4 ", Path("quad41.txt"), "BR", true},
      {8, 0x63F, "", Path("full51.txt"), "SL SR", true},
      {6, 0x3F, "", Path("mode2.txt"), "C LFE BL BR", true},
  };
  auto args = [](const Case& c, const std::string& block) {
    return c.options + (block.empty() ? "" : "-p " + block + " ");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, mask " + std::to_string(c.mask) + ", " +
                 args(c, c.block));
    const Audio in = MakeAudio(c.channels, 400, c.mask);
    Write("in.wav", in);
    ASSERT_EQ(Run(args(c, c.block) + Path("in.wav") + " -"), 0) << err_;
    if (*c.silent == '\0') {
      EXPECT_EQ(err_, "");
    } else {
      ExpectOneLine("qalvex64_host");
      EXPECT_NE(err_.find("warning: the block's "), std::string::npos) << err_;
      EXPECT_NE(err_.find(std::string(" leaves ") + c.silent + " of the input silent"),
                std::string::npos)
          << err_;
    }
    // The engine's own answer, by the configuration alone (the preset's effects take longer):
    // the output stays the same without the named channels, and changes without any other.
    if (!c.probe) continue;
    const std::string block = c.block == preset ? Path("stereo.txt") : c.block;
    auto outputWithout = [&](const std::vector<int>& zeroed) {
      Audio without = in;
      for (int ch : zeroed) {
        for (int f = 0; f < in.frames; ++f) without.samples[f * c.channels + ch] = 0.0f;
      }
      Write("without.wav", without);
      EXPECT_EQ(Run("-q " + args(c, block) + Path("without.wav") + " -"), 0) << err_;
      return out_;
    };
    static const char* const kNames[] = {"L",   "R",   "C",  "LFE", "BL", "BR",
                                         "FLC", "FRC", "BC", "SL",  "SR"};
    std::vector<int> named;
    std::vector<int> others;
    std::uint32_t bits = c.mask;
    for (int ch = 0; ch < c.channels; ++ch, bits &= bits - 1) {
      const std::string name = kNames[std::countr_zero(bits)];
      const std::string list = std::string(" ") + c.silent + " ";
      const bool listed = list.find(" " + name + " ") != std::string::npos;
      (listed ? named : others).push_back(ch);
    }
    const std::string full = outputWithout({});
    if (!named.empty()) {
      EXPECT_TRUE(outputWithout(named) == full);
    }
    for (int ch : others) EXPECT_FALSE(outputWithout({ch}) == full) << "channel " << ch;
  }
  // --quiet keeps the warning back; the exit status stays 0 either way.
  Write("in.wav", MakeAudio(6, 400, 0x3F));
  ASSERT_EQ(Run("-q -p " + preset + " " + Path("in.wav") + " -"), 0) << err_;
  EXPECT_EQ(err_, "");
}

TEST_F(HostProgramTest, MoreOutputChannelsTakeTheUsualLayoutWithTheNewOnesSilent) {
  const Audio in = MakeAudio(2, 300);
  Write("in.wav", in);
  ASSERT_EQ(Run("--out-channels 6 " + Path("in.wav") + " " + Path("out.wav")), 0) << err_;
  const Audio out = Read(Path("out.wav"));
  ASSERT_EQ(out.channels, 6);
  EXPECT_EQ(LayoutMask(out), 0x3Fu);
  for (int f = 0; f < 300; ++f) {
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(out.samples[f * 6 + c], c < 2 ? in.samples[f * 2 + c] : 0.0f) << f << " " << c;
    }
  }
}

TEST_F(HostProgramTest, FewerOutputChannelsFoldDownThroughTheDownmix) {
  // 5.1 to stereo: centre at 0.707, LFE at 0.5 and the surround pair at 1 into the fronts.
  const float l = 0.25f, r = -0.25f, c = 0.125f, lfe = 0.0625f, sl = 0.03125f, sr = -0.046875f;
  Write("six.wav", ConstantAudio({l, r, c, lfe, sl, sr}, 1000, 0x3F));
  for (const std::string extra : {"", "--bypass "}) {
    ASSERT_EQ(Run(extra + "--out-channels 2 " + Path("six.wav") + " " + Path("two.wav")), 0)
        << err_;
    const Audio two = Read(Path("two.wav"));
    ASSERT_EQ(two.channels, 2);
    ASSERT_EQ(two.frames, 1000);
    EXPECT_NEAR(two.samples[0], l + 0.707f * c + 0.5f * lfe + sl, 1e-6);
    EXPECT_NEAR(two.samples[1], r + 0.707f * c + 0.5f * lfe + sr, 1e-6);
    EXPECT_EQ(two.samples[1998], two.samples[0]);
    EXPECT_EQ(LayoutMask(two), 0x3u);
  }
  // 7.1 to 5.1: each surround channel takes in the back one on its side, at 0.707.
  const std::vector<float> eight = {0.5f, -0.5f, 0.25f, 0.125f, 0.0625f, -0.0625f, 0.03125f, 0.1f};
  Write("eight.wav", ConstantAudio(eight, 100, 0x63F));
  ASSERT_EQ(Run("--out-channels 6 " + Path("eight.wav") + " " + Path("six-out.wav")), 0) << err_;
  const Audio six = Read(Path("six-out.wav"));
  ASSERT_EQ(six.channels, 6);
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(six.samples[ch], eight[ch]) << ch;
  EXPECT_NEAR(six.samples[4], 0.707f * (eight[4] + eight[6]), 1e-6);
  EXPECT_NEAR(six.samples[5], 0.707f * (eight[5] + eight[7]), 1e-6);
  EXPECT_EQ(LayoutMask(six), 0x3Fu);

  // Counts the downmix cannot reach are refused.
  Write("three.wav", MakeAudio(3, 10, 0x7));
  const std::string refused[] = {
      "--out-channels 3 " + Path("six.wav"), "--out-channels 1 " + Path("six.wav"),
      "--out-channels 4 " + Path("eight.wav"), "--out-channels 2 " + Path("three.wav")};
  for (const std::string& args : refused) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args + " " + Path("refused.wav")), 1);
    ExpectOneLine("qalvex64_host");
    EXPECT_NE(err_.find("cannot fold"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(Path("refused.wav")));
  }
}

TEST_F(HostProgramTest, BadInputsEndWithOneLineBeforeAnythingIsWritten) {
  Write("good.wav", MakeAudio(2, 10));
  Write("nine.wav", MakeAudio(2, 10));  // replaced below by a 9-channel plain WAV
  WritePlainWav(Path("nine.wav"), MakeAudio(9, 10));
  WritePlainWav(Path("seven.wav"), MakeAudio(7, 10));  // the usual 7: a back centre
  Audio fast = MakeAudio(2, 10);
  fast.sampleRate = 384000;  // above what the Vorbis encoder takes
  Write("fast.wav", fast);
  WriteHugeW64(Path("huge.w64"));
  Write("short.wav", MakeAudio(2, 1000));
  fs::resize_file(Path("short.wav"), fs::file_size(Path("short.wav")) - 400);
  fs::create_directories(Path("folder"));
  std::ofstream(Path("not.wav")) << "RIFF? no";
  WriteText("header.txt", "0xDEADBEEF 1 2 3\n");
  WriteText("cut.txt", "0x0A  0x00010007 0x7 0  1 2\n");  // three values promised, two given
  WriteText("no-ir.txt", "0x0A  0x00010014 0 0x80000000 \"absent.qxir\"\n");
  WriteText("dir-ir.txt", "0x0A  0x00010014 0 0x80000000 \"folder\"\n");
  ASSERT_EQ(::mkfifo(Path("ir-fifo").c_str(), 0600), 0);  // no writer: opening must not wait
  WriteText("fifo-ir.txt", "0x0A  0x00010014 0 0x80000000 \"ir-fifo\"\n");
  WriteText("bad.txt", "0x0A nonsense\n");
  const std::string existing = Path("existing.wav");
  std::ofstream(existing) << "keep me";
  const std::string good = Path("good.wav") + " " + existing;
  struct Case {
    std::string args;
    const char* message;
  };
  const Case cases[] = {
      {"-p " + Path("header.txt") + " " + good, "not a parameter block header"},
      {"-p " + Path("cut.txt") + " " + good, "cut short"},
      {"-p " + Path("no-ir.txt") + " " + good, "No such file or directory"},
      {"-p " + Path("dir-ir.txt") + " " + good, "is a directory"},
      {"-p " + Path("fifo-ir.txt") + " " + good, "not a regular file"},
      {"-p " + Path("folder") + " " + good, "is a directory"},
      {"-p " + Path("absent.txt") + " " + good, "No such file or directory"},
      {"-p " + Path("bad.txt") + " " + good, "not a 32-bit word"},
      {Path("short.wav") + " " + existing, "premature end of file"},
      {Path("folder") + " " + existing, "Is a directory"},
      {Path("absent.wav") + " " + existing, "No such file or directory"},
      {Path("not.wav") + " " + existing, "as audio"},
      {Path("nine.wav") + " " + existing, "1 to 8"},
      {Path("seven.wav") + " " + existing, "no place in the processor's layout"},
      {Path("good.wav") + " " + Path("out.xyz"), "extension .xyz"},
      {Path("fast.wav") + " " + Path("out.ogg"), "does not take 2 channels at 384000 Hz"},
      {Path("huge.w64") + " " + existing, "holds at most 4 GiB"},
      {Path("good.wav") + " " + Path("no-such-folder/out.wav"), "No such file or directory"},
      {"--flat --out-channels 1 " + good, "flat interface"},
      {"--flat --bypass " + good, "object interface only"},
      {"--frames 0 " + good, "frame count"},
      {"--frames=12x " + good, "frame count"},
      {"--what " + good, "unknown option"},
      {"-p '' " + good, "empty name given for the parameter block"},
      {"'' " + existing, "empty name given for the input"},
      {Path("good.wav"), "an input and an output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args), 1);
    ExpectOneLine("qalvex64_host");
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_EQ(ReadText(existing), "keep me");
  }
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(Path("out.xyz")));
  EXPECT_FALSE(fs::exists(Path("out.ogg")));

  // Through a pipe the shortfall shows only at the end: still an error, the output untouched.
  EXPECT_EQ(Shell("cat " + Path("short.wav") + " | " + QX_HOST_PROGRAM + " - " + existing + " 2> " +
                  Path("stderr.txt")),
            1);
  ExpectOneLine("qalvex64_host");
  EXPECT_NE(err_.find("premature end of file"), std::string::npos) << err_;
  EXPECT_EQ(ReadText(existing), "keep me");

  // Told to go on, the program warns and processes what the short file holds.
  ASSERT_EQ(Run("--force " + Path("short.wav") + " " + existing), 0) << err_;
  ExpectOneLine("qalvex64_host");
  EXPECT_NE(err_.find("warning: "), std::string::npos) << err_;
  EXPECT_EQ(Read(existing).frames, 950);
}

// kTrueSize for a header field: the true value.
constexpr std::int64_t kTrueSize = -1;

// The same 16-bit samples in every container: frames of interleaved channels, in one byte order.
std::string Samples16(int frames, int channels, bool bigEndian) {
  std::string bytes;
  for (int i = 0; i < frames * channels; ++i) {
    const auto v = static_cast<std::uint16_t>(i * 997 + (i % channels) * 5000);
    bytes += static_cast<char>(bigEndian ? v >> 8 : v & 0xFF);
    bytes += static_cast<char>(bigEndian ? v & 0xFF : v >> 8);
  }
  return bytes;
}

void Put(std::string* bytes, std::uint64_t v, int count, bool bigEndian) {
  for (int i = 0; i < count; ++i) {
    *bytes += static_cast<char>(v >> (8 * (bigEndian ? count - 1 - i : i)));
  }
}

std::uint64_t Given(std::int64_t value, std::uint64_t truth) {
  return value == kTrueSize ? truth : static_cast<std::uint64_t>(value);
}

// 16-bit WAV bytes whose header gives these RIFF and data sizes, then frames of audio and
// whatever follows it.
std::string Wav16(std::int64_t riff, std::int64_t data, int frames, const std::string& after = "",
                  int channels = 2) {
  std::string bytes = "RIFF....WAVEfmt ";
  auto put32 = [&](std::uint32_t v) { Put(&bytes, v, 4, false); };
  auto put16 = [&](std::uint16_t v) { Put(&bytes, v, 2, false); };
  put32(16);
  put16(1);
  put16(static_cast<std::uint16_t>(channels));
  put32(48000);
  put32(static_cast<std::uint32_t>(96000 * channels));
  put16(static_cast<std::uint16_t>(2 * channels));
  put16(16);
  bytes += "data";
  put32(static_cast<std::uint32_t>(Given(data, std::uint64_t{2} * frames * channels)));
  bytes += Samples16(frames, channels, false);
  bytes += after;
  const auto riffSize = static_cast<std::uint32_t>(Given(riff, bytes.size() - 8));
  std::memcpy(&bytes[4], &riffSize, 4);
  return bytes;
}

// A 16-bit stereo AU: big-endian under ".snd", little-endian under "dns.".
std::string Au16(std::int64_t data, int frames, bool littleEndian = false) {
  const bool big = !littleEndian;
  std::string bytes = big ? ".snd" : "dns.";
  Put(&bytes, 28, 4, big);  // offset: a 4-byte annotation follows the header
  Put(&bytes, Given(data, std::uint64_t{4} * frames), 4, big);
  Put(&bytes, 3, 4, big);  // 16-bit linear
  Put(&bytes, 48000, 4, big);
  Put(&bytes, 2, 4, big);
  bytes.append(4, '\0');
  return bytes + Samples16(frames, 2, big);
}

// A 16-bit stereo AIFF with these FORM size, COMM frame count and SSND size.
std::string Aiff16(std::int64_t form, std::int64_t commFrames, std::int64_t ssnd, int frames) {
  std::string bytes = "FORM....AIFFCOMM";
  Put(&bytes, 18, 4, true);
  Put(&bytes, 2, 2, true);
  Put(&bytes, Given(commFrames, static_cast<std::uint64_t>(frames)), 4, true);
  Put(&bytes, 16, 2, true);
  bytes += std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10);  // 48000 as an 80-bit float
  bytes += "SSND";
  Put(&bytes, Given(ssnd, std::uint64_t{4} * frames + 8), 4, true);
  Put(&bytes, 0, 8, true);  // offset and block size
  bytes += Samples16(frames, 2, true);
  std::string size;
  Put(&size, Given(form, bytes.size() - 8), 4, true);
  bytes.replace(4, 4, size);
  return bytes;
}

// A 16-bit stereo W64 header with this data chunk size (kTrueSize: of frames of audio).
std::string W64Header(std::int64_t data, int frames) {
  const std::string guidTail("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);
  const std::uint64_t audio = std::uint64_t{4} * frames;
  std::string bytes = std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\0\0", 16);
  Put(&bytes, data == kTrueSize ? 104 + audio : 0, 8, false);
  bytes += "wave" + guidTail + "fmt " + guidTail;
  Put(&bytes, 40, 8, false);
  Put(&bytes, 1, 2, false);
  Put(&bytes, 2, 2, false);
  Put(&bytes, 48000, 4, false);
  Put(&bytes, 192000, 4, false);
  Put(&bytes, 4, 2, false);
  Put(&bytes, 16, 2, false);
  bytes += "data" + guidTail;
  Put(&bytes, Given(data, 24 + audio), 8, false);
  return bytes;
}

// The audio after a W64 header; as sox writes to a pipe: the header twice before it (data
// sizes 23 and 24) and once after.
std::string W64Pcm16(std::int64_t data, int frames, bool soxCopies = false) {
  const std::string audio = Samples16(frames, 2, false);
  if (!soxCopies) return W64Header(data, frames) + audio;
  return W64Header(23, frames) + W64Header(24, frames) + audio + W64Header(-80, frames);
}

TEST_F(HostProgramTest, AWavOfUnknownLengthIsProcessedWholeFromAFileOrAPipe) {
  const int frames = 30000;
  std::ofstream(Path("true.wav"), std::ios::binary) << Wav16(kTrueSize, kTrueSize, frames);
  ASSERT_EQ(Run(Path("true.wav") + " " + Path("ref.wav")), 0) << err_;
  const std::string ref = ReadText(Path("ref.wav"));
  std::ofstream(Path("true3.wav"), std::ios::binary) << Wav16(kTrueSize, kTrueSize, frames, "", 3);
  ASSERT_EQ(Run(Path("true3.wav") + " " + Path("ref3.wav")), 0) << err_;
  const std::string ref3 = ReadText(Path("ref3.wav"));
  // A LIST chunk after an empty data chunk that the RIFF size counts: the audio is empty.
  const std::string list("LIST\x04\x00\x00\x00INFO", 12);
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    const char* message;  // on standard error, "" for none
    int channels = 2;
  };
  const Case cases[] = {
      {"sox", Wav16(0x7FFFF024, 0x7FFFF000, frames), 0, ""},
      {"data 0x7FFFF000", Wav16(kTrueSize, 0x7FFFF000, frames), 0, ""},
      {"both 0xFFFFFFFF", Wav16(0xFFFFFFFF, 0xFFFFFFFF, frames), 0, ""},
      {"data 0xFFFFFFFF", Wav16(kTrueSize, 0xFFFFFFFF, frames), 0, ""},
      {"both 0", Wav16(0, 0, frames), 0, ""},
      {"data 0, RIFF 0xFFFFFFFF", Wav16(0xFFFFFFFF, 0, frames), 0, ""},
      {"data 0, RIFF of the header", Wav16(36, 0, frames), 0, ""},
      {"RIFF 0xFFFFFFFF", Wav16(0xFFFFFFFF, kTrueSize, frames), 0, ""},
      {"RIFF 0", Wav16(0, kTrueSize, frames), 0, ""},
      {"RIFF 0x7FFFF024", Wav16(0x7FFFF024, kTrueSize, frames), 0, ""},
      // A real length that is not reached stays an error, whatever the RIFF size says.
      {"short data", Wav16(0xFFFFFFFF, frames * 8, frames), 1, "premature end of file"},
      {"empty data, a chunk after", Wav16(kTrueSize, 0, 0, list), 0, ""},
      // sox's placeholder is as many whole frames as 0x7FFFF000 bytes hold.
      {"sox, 3 channels", Wav16(0x7FFFF024, 0x7FFFF000 / 6 * 6, frames, "", 3), 0, "", 3},
      {"au", Au16(kTrueSize, frames), 0, ""},
      {"au 0xFFFFFFFF", Au16(0xFFFFFFFF, frames), 0, ""},
      {"au little-endian 0xFFFFFFFF", Au16(0xFFFFFFFF, frames, true), 0, ""},
      {"au short", Au16(frames * 8, frames), 1, "premature end of file"},
      {"aiff", Aiff16(kTrueSize, kTrueSize, kTrueSize, frames), 0, ""},
      // sox: as many frames as 0x7F000000 bytes hold, SSND their size and FORM that and more.
      {"aiff sox", Aiff16(0x7F000050, 0x1FC00000, 0x7F000008, frames), 0, ""},
      {"aiff SSND 0", Aiff16(0, 0, 0, frames), 0, ""},
      {"aiff SSND 0xFFFFFFFF", Aiff16(kTrueSize, kTrueSize, 0xFFFFFFFF, frames), 0, ""},
      {"aiff short", Aiff16(kTrueSize, frames * 2, frames * 8 + 8, frames), 1,
       "premature end of file"},
      {"aiff a frame short of sox's", Aiff16(kTrueSize, 0x1FC00000 - 1, 0x7F000004, frames), 1,
       "premature end of file"},
      {"w64", W64Pcm16(kTrueSize, frames), 0, ""},
      {"w64 sox", W64Pcm16(23, frames, true), 0, ""},
      {"w64 data 0", W64Pcm16(0, frames), 0, ""},
      {"w64 short", W64Pcm16(24 + frames * 8, frames), 1, "premature end of file"},
  };
  for (const Case& c : cases) {
    std::ofstream(Path("in.wav"), std::ios::binary) << c.bytes;
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pipe ? " through a pipe" : " from a file"));
      std::filesystem::remove(Path("out.wav"));
      const int status = pipe ? Shell("cat " + Path("in.wav") + " | " + QX_HOST_PROGRAM + " - " +
                                      Path("out.wav") + " 2> " + Path("stderr.txt"))
                              : Run(Path("in.wav") + " " + Path("out.wav"));
      EXPECT_EQ(status, c.status) << err_;
      if (c.status != 0) {
        ExpectOneLine("qalvex64_host");
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        EXPECT_FALSE(fs::exists(Path("out.wav")));
      } else if (c.bytes.size() < 100) {
        EXPECT_EQ(err_, "");
        EXPECT_EQ(Read(Path("out.wav")).frames, 0);
      } else {
        EXPECT_EQ(err_, "");
        EXPECT_EQ(ReadText(Path("out.wav")), c.channels == 3 ? ref3 : ref);
      }
    }
  }

  // The sox case to the other containers: whole, with no --force.
  const Audio whole = Read(Path("ref.wav"));
  std::ofstream(Path("in.wav"), std::ios::binary) << cases[0].bytes;
  for (const std::string out : {"out.w64", "out.flac", "out.aiff"}) {
    SCOPED_TRACE(out);
    ASSERT_EQ(Shell("cat " + Path("in.wav") + " | " + QX_HOST_PROGRAM + " - " + Path(out) + " 2> " +
                    Path("stderr.txt")),
              0)
        << err_;
    EXPECT_EQ(Read(Path(out)).samples, whole.samples);
  }

  // A float header with a channel mask keeps its layout.
  const Audio side = MakeAudio(6, 700, 0x60F);
  Write("side.wav", side);
  std::string sideBytes = ReadText(Path("side.wav"));
  const std::size_t data = sideBytes.find("data");
  ASSERT_NE(data, std::string::npos);
  sideBytes.replace(data + 4, 4, "\xFF\xFF\xFF\xFF");
  std::ofstream(Path("side.wav"), std::ios::binary) << sideBytes;
  ASSERT_EQ(Shell("cat " + Path("side.wav") + " | " + QX_HOST_PROGRAM + " - " +
                  Path("side-out.wav") + " 2> " + Path("stderr.txt")),
            0)
      << err_;
  const Audio sideOut = Read(Path("side-out.wav"));
  EXPECT_EQ(sideOut.mask, 0x60Fu);
  EXPECT_EQ(sideOut.samples, side.samples);

  // Past 4 GiB of float audio only when the audio is there: a sparse file of unknown length
  // whose 2^30 frames would take 8 GiB is refused before anything is written.
  std::ofstream(Path("huge.wav"), std::ios::binary) << Wav16(0xFFFFFFFF, 0xFFFFFFFF, 0);
  fs::resize_file(Path("huge.wav"), 44 + (std::uint64_t{1} << 32));
  std::ofstream(Path("existing.wav")) << "keep me";
  EXPECT_EQ(Run(Path("huge.wav") + " " + Path("existing.wav")), 1);
  ExpectOneLine("qalvex64_host");
  EXPECT_NE(err_.find("holds at most 4 GiB"), std::string::npos) << err_;
  EXPECT_EQ(ReadText(Path("existing.wav")), "keep me");

  // As sox writes to a pipe when it does not know the length, in each of its containers; and
  // six 24-bit channels at 44100 Hz, whose frames do not divide sox's placeholder sizes.
  if (std::system("command -v sox > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "sox is not installed: its pipe is not tried";
  }
  ASSERT_EQ(Shell("sox -D -n -r 44100 -c 6 -b 24 " + Path("six.wav") +
                  " synth 0.3 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300 2> " +
                  Path("stderr.txt")),
            0)
      << err_;
  ASSERT_EQ(Run(Path("six.wav") + " " + Path("six-ref.wav")), 0) << err_;
  const std::string sixRef = ReadText(Path("six-ref.wav"));
  for (const char* format : {"wav", "au", "aiff", "aifc", "w64"}) {
    for (const bool six : {false, true}) {
      SCOPED_TRACE(std::string(format) + (six ? ", 6 channels" : ", 2 channels"));
      const std::string raw = six ? " -t raw - | sox -t raw -r 44100 -c 6 -b 24 -e signed - "
                                  : " -t raw - | sox -t raw -r 48000 -c 2 -b 16 -e signed - ";
      std::filesystem::remove(Path("sox.wav"));
      ASSERT_EQ(Shell("sox -D " + Path(six ? "six.wav" : "true.wav") + raw + "-t " + format +
                      " - 2> /dev/null | " + QX_HOST_PROGRAM + " - " + Path("sox.wav") + " 2> " +
                      Path("stderr.txt")),
                0)
          << err_;
      EXPECT_EQ(err_, "");
      EXPECT_EQ(ReadText(Path("sox.wav")), six ? sixRef : ref);
    }
  }
}

TEST_F(HostProgramTest, OutputGoesThroughLinksPipesAndDevicesAndFailuresAreSeen) {
  const Audio in = MakeAudio(2, 2000);
  Write("in.wav", in);
  const std::string input = Path("in.wav");

  // A link keeps being a link; the file it names gets the output.
  std::ofstream(Path("real.wav")) << "old";
  fs::create_symlink(Path("real.wav"), Path("link.wav"));
  ASSERT_EQ(Run(input + " " + Path("link.wav")), 0) << err_;
  EXPECT_TRUE(fs::is_symlink(Path("link.wav")));
  EXPECT_EQ(Read(Path("real.wav")).samples, in.samples);

  // A FIFO is written into, not replaced.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string fromFifo;
  std::thread reader([&] { fromFifo = ReadText(Path("fifo")); });
  EXPECT_EQ(Run(input + " " + Path("fifo")), 0) << err_;
  reader.join();
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  std::ofstream(Path("from-fifo.wav"), std::ios::binary) << fromFifo;
  EXPECT_EQ(Read(Path("from-fifo.wav")).samples, in.samples);

  // "-" is standard input and output, through pipes.
  ASSERT_EQ(Shell("cat " + input + " | " + QX_HOST_PROGRAM + " - - | cat > " + Path("piped.wav") +
                  " 2> " + Path("stderr.txt")),
            0)
      << err_;
  EXPECT_EQ(Read(Path("piped.wav")).samples, in.samples);
  // A link into /proc names an open file: written through, the link left alone; the report
  // keeps out of the audio there too.
  fs::create_symlink("/dev/stdout", Path("stdout-link"));
  ASSERT_EQ(Shell(std::string(QX_HOST_PROGRAM) + " --report " + input + " " + Path("stdout-link") +
                  " 2> " + Path("stderr.txt") + " | cat > " + Path("linked.wav")),
            0)
      << err_;
  EXPECT_TRUE(fs::is_symlink(Path("stdout-link")));
  EXPECT_EQ(Read(Path("linked.wav")).samples, in.samples);
  EXPECT_NE(err_.find("meter block"), std::string::npos) << err_;

  // A read-only file is not replaced behind its permissions (root may write it anyway).
  if (::geteuid() != 0) {
    std::ofstream(Path("locked.wav")) << "keep me";
    fs::permissions(Path("locked.wav"), fs::perms::owner_read);
    EXPECT_EQ(Run(input + " " + Path("locked.wav")), 1);
    ExpectOneLine("qalvex64_host");
    EXPECT_NE(err_.find("Permission denied"), std::string::npos) << err_;
    EXPECT_EQ(ReadText(Path("locked.wav")), "keep me");
  }

  // A full device is noticed.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(Run(input + " /dev/full"), 1);
    ExpectOneLine("qalvex64_host");
    EXPECT_NE(err_.find("No space left on device"), std::string::npos) << err_;
  }
}

TEST_F(HostProgramTest, ANameOfStandardOutputWritesWhereTheShellPointsItAndAppends) {
  Write("in.wav", MakeAudio(2, 2000));
  ASSERT_EQ(Run(Path("in.wav") + " " + Path("ref.wav")), 0) << err_;
  const std::string ref = ReadText(Path("ref.wav"));
  for (const std::string name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    std::ofstream(Path("log")) << "before\n";
    ASSERT_EQ(Shell(std::string(QX_HOST_PROGRAM) + " " + Path("in.wav") + " " + name + " >> " +
                    Path("log") + " 2> " + Path("stderr.txt")),
              0)
        << err_;
    EXPECT_EQ(ReadText(Path("log")), "before\n" + ref);
  }
}

TEST_F(HostProgramTest, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  Write("in.wav", MakeAudio(2, 2000));
  ASSERT_EQ(Run(Path("in.wav") + " " + Path("ref.wav")), 0) << err_;
  const std::string ref = ReadText(Path("ref.wav"));
  // Root writes into any folder: there the program runs as nobody.
  std::string as;
  if (::geteuid() == 0) {
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (std::system((as + "true 2> /dev/null").c_str()) != 0) {
      GTEST_SKIP() << "running as root without setpriv: no user to whom a folder is closed";
    }
  }
  const fs::path folder = dir_ / "folder";
  fs::create_directories(folder);
  std::ofstream(folder / "open.wav") << std::string(100000, 'x');  // longer than the output
  std::ofstream(folder / "closed.wav") << "keep me";
  using P = fs::perms;
  const P read = P::owner_read | P::group_read | P::others_read;
  // open.wav writable by all (0666), the folder by no one but root (0555).
  fs::permissions(folder / "open.wav", read | P::owner_write | P::group_write | P::others_write);
  fs::permissions(folder / "closed.wav", read);
  fs::permissions(folder, read | P::owner_exec | P::group_exec | P::others_exec);
  auto run = [&](const std::string& output) {
    return Shell(as + QX_HOST_PROGRAM + " " + Path("in.wav") + " " + (folder / output).string() +
                 " 2> " + Path("stderr.txt"));
  };
  EXPECT_EQ(run("open.wav"), 0) << err_;
  EXPECT_EQ(err_, "");
  EXPECT_EQ(ReadText(folder / "open.wav"), ref);
  // A file the user may not write, or a new one, stays refused.
  for (const std::string name : {"closed.wav", "new.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(name), 1);
    ExpectOneLine("qalvex64_host");
    EXPECT_NE(err_.find("Permission denied"), std::string::npos) << err_;
  }
  EXPECT_EQ(ReadText(folder / "closed.wav"), "keep me");
  EXPECT_FALSE(fs::exists(folder / "new.wav"));
  // Nor is the input itself rewritten as it is read.
  EXPECT_EQ(Shell(as + QX_HOST_PROGRAM + " " + (folder / "open.wav").string() + " " +
                  (folder / "open.wav").string() + " 2> " + Path("stderr.txt")),
            1);
  ExpectOneLine("qalvex64_host");
  EXPECT_NE(err_.find("it is the input"), std::string::npos) << err_;
  EXPECT_EQ(ReadText(folder / "open.wav"), ref);
  fs::permissions(folder, P::owner_all);
}

// In a forked child: becomes the host program with these arguments.
[[noreturn]] void ExecHost(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(QX_HOST_PROGRAM)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(QX_HOST_PROGRAM, argv.data());
  _exit(127);
}

// Starts the host with standard input from inputFd (or its own) and standard error into
// errPath; returns its process id.
pid_t StartHost(const std::vector<std::string>& args, int inputFd, const std::string& errPath) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // As from a terminal, whatever this run's caller ignores (a background job ignores SIGINT).
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    if (inputFd >= 0) ::dup2(inputFd, STDIN_FILENO);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    ExecHost(args);
  }
  return pid;
}

// The exit of a child, waited for up to a few seconds; -1 when it is still running.
int WaitStatus(pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST_F(HostProgramTest, ASignalEndsTheRunWithoutAHalfFileAndTheOldOutputStands) {
  Audio long_ = MakeAudio(2, 48000 * 20);
  Write("long.wav", long_);
  const std::string existing = Path("existing.wav");
  auto partials = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      n += entry.path().filename().string().find(".partial") != std::string::npos ? 1 : 0;
    }
    return n;
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::ofstream(existing) << "keep me";
    const pid_t pid = StartHost({"--realtime", Path("long.wav"), existing}, -1, Path("stderr.txt"));
    for (int i = 0; i < 300 && partials() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(partials(), 1);
    ::kill(pid, signal);
    const int status = WaitStatus(pid);
    // The caller sees the signal, as without the clean-up.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(partials(), 0);
    EXPECT_EQ(ReadText(existing), "keep me");
    err_ = ReadText(Path("stderr.txt"));
    ExpectOneLine("qalvex64_host");
    EXPECT_NE(err_.find("interrupted"), std::string::npos) << err_;
  }

  // A pipe that stalls does not hold the run.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = StartHost({"-", existing}, pipeFds[0], Path("stderr.txt"));
  ::close(pipeFds[0]);
  const std::string head = ReadText(Path("long.wav")).substr(0, 60000);  // within a pipe buffer
  ASSERT_EQ(::write(pipeFds[1], head.data(), head.size()), static_cast<ssize_t>(head.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGINT);
  const int status = WaitStatus(pid);
  ::close(pipeFds[1]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(partials(), 0);
  EXPECT_EQ(ReadText(existing), "keep me");
}

// Writes all of text into a descriptor.
bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The size of the partial output in a folder, 0 while there is none.
std::uintmax_t PartialSize(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().filename().string().find(".partial") != std::string::npos) {
      return entry.file_size(ec);
    }
  }
  return 0;
}

TEST_F(HostProgramTest, APauseLeavesAFileRenderAsItIsAndResetsARealtimeRun) {
  // The preset's filters, delays and limiter carry state, so a reset shows in the samples.
  constexpr int kFrames = 19200;
  constexpr int kChunk = 8160;  // frames of one read at 480 frames a call
  Write("in.wav", MakeAudio(2, kFrames));
  const std::string input = ReadText(Path("in.wav"));
  const std::size_t half = input.size() / 2;  // past the first chunk, short of the second
  ASSERT_EQ(Run("-p " + Demo("preset.txt") + " " + Path("in.wav") + " " + Path("ref.wav")), 0)
      << err_;
  const std::string reference = ReadText(Path("ref.wav"));

  // A pipe that stalls for twice the watchdog's 100 ms.
  ASSERT_EQ(
      Shell("(head -c " + std::to_string(half) + " " + Path("in.wav") + "; sleep 0.2; tail -c +" +
            std::to_string(half + 1) + " " + Path("in.wav") + ") | " + QX_HOST_PROGRAM + " -p " +
            Demo("preset.txt") + " - " + Path("stalled.wav") + " 2> " + Path("stderr.txt")),
      0)
      << err_;
  EXPECT_TRUE(ReadText(Path("stalled.wav")) == reference);

  // Stopped for half a second (Ctrl-Z, then fg) once its first chunk is written.
  auto stopped = [&](std::vector<std::string> args) {
    int pipeFds[2];
    EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);  // the child holds no writing end
    const pid_t pid = StartHost(args, pipeFds[0], Path("stderr.txt"));
    ::close(pipeFds[0]);
    EXPECT_TRUE(WriteAll(pipeFds[1], input.substr(0, half)));
    for (int i = 0; i < 500 && PartialSize(dir_) < kChunk * 8; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(PartialSize(dir_), kChunk * 8u);
    ::kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(WriteAll(pipeFds[1], input.substr(half)));
    ::close(pipeFds[1]);
    const int status = WaitStatus(pid);
    err_ = ReadText(Path("stderr.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << err_;
  };
  stopped({"-p", Demo("preset.txt"), "-", Path("stopped.wav")});
  EXPECT_TRUE(ReadText(Path("stopped.wav")) == reference);

  // Paced as a live host, the library's watchdog still takes the pause for an interruption and
  // resets the effects: the same up to the pause, different from there on.
  stopped({"--realtime", "-p", Demo("preset.txt"), "-", Path("live.wav")});
  const std::vector<float> expected = Read(Path("ref.wav")).samples;
  const std::vector<float> live = Read(Path("live.wav")).samples;
  ASSERT_EQ(live.size(), expected.size());
  EXPECT_TRUE(std::equal(live.begin(), live.begin() + kChunk * 2, expected.begin()));
  EXPECT_FALSE(std::equal(live.begin() + kChunk * 2, live.end(), expected.begin() + kChunk * 2));
}

TEST_F(HostProgramTest, OutputFormatFollowsTheExtension) {
  const Audio in = MakeAudio(2, 500);
  Write("in.wav", in);
  ASSERT_EQ(Run(Path("in.wav") + " " + Path("out.flac")), 0) << err_;
  SF_INFO info{};
  SNDFILE* f = sf_open(Path("out.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  sf_close(f);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
  EXPECT_EQ(info.frames, 500);

  // WAV: 32-bit float with a format chunk that carries its extension (size 18 or more).
  ASSERT_EQ(Run(Path("in.wav") + " " + Path("out.WAV")), 0) << err_;
  const std::string bytes = ReadText(Path("out.WAV"));
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(12, 4), "fmt ");
  std::uint32_t fmtSize = 0;
  std::memcpy(&fmtSize, bytes.data() + 16, 4);
  EXPECT_GE(fmtSize, 18u);
  // Channels in the usual order: the plain float tag with its cbSize word (18 bytes), the form
  // every reader takes without a warning; the audio reads back as it went in.
  EXPECT_EQ(fmtSize, 18u);
  EXPECT_EQ(bytes.substr(20, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(bytes.substr(36, 2), std::string("\x00\x00", 2));
  EXPECT_EQ(Read(Path("out.WAV")).samples, in.samples);

  // Any other layout keeps its mask in the extensible format chunk.
  const Audio side = MakeAudio(6, 500, 0x60F);
  Write("side.wav", side);
  ASSERT_EQ(Run(Path("side.wav") + " " + Path("side-out.wav")), 0) << err_;
  const std::string sideBytes = ReadText(Path("side-out.wav"));
  ASSERT_GT(sideBytes.size(), 44u);
  EXPECT_EQ(sideBytes.substr(20, 2), std::string("\xFE\xFF", 2));
  const Audio sideOut = Read(Path("side-out.wav"));
  EXPECT_EQ(sideOut.mask, 0x60Fu);
  EXPECT_EQ(sideOut.samples, side.samples);
}

// Peak resident memory of a child that streams frames of mono audio from a pipe to /dev/null.
long PeakKiB(std::int64_t frames) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = test::ForkTiedToParent();
  if (pid == 0) {
    ::dup2(pipeFds[0], STDIN_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execl(QX_HOST_PROGRAM, QX_HOST_PROGRAM, "--bypass", "-q", "-", "/dev/null", nullptr);
    _exit(127);
  }
  ::close(pipeFds[0]);
  // A 16-bit mono WAV header, then the frames.
  const auto dataBytes = static_cast<std::uint32_t>(frames * 2);
  std::string header = "RIFF....WAVEfmt ";
  auto put32 = [&](std::uint32_t v) { header.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](std::uint16_t v) { header.append(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t riff = 36 + dataBytes;
  std::memcpy(header.data() + 4, &riff, 4);
  put32(16);
  put16(1);
  put16(1);
  put32(48000);
  put32(96000);
  put16(2);
  put16(16);
  header += "data";
  put32(dataBytes);
  bool ok =
      ::write(pipeFds[1], header.data(), header.size()) == static_cast<ssize_t>(header.size());
  std::vector<std::int16_t> block(48000);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(i * 7);
  for (std::int64_t left = frames; ok && left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, 48000)) * 2;
    ok = ::write(pipeFds[1], block.data(), n) == static_cast<ssize_t>(n);
    left -= static_cast<std::int64_t>(n / 2);
  }
  ::close(pipeFds[1]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

TEST_F(HostProgramTest, MemoryDoesNotGrowWithTheLengthOfTheFile) {
  const long tenSeconds = PeakKiB(48000 * 10);
  const long tenMinutes = PeakKiB(48000 * 600);
  ASSERT_GT(tenSeconds, 0);
  ASSERT_GT(tenMinutes, 0);
  EXPECT_LT(tenMinutes - tenSeconds, 4 * 1024) << tenSeconds << " KiB, " << tenMinutes << " KiB";
}

// Standard error of a run whose standard error is a terminal.
std::string TerminalStderr(const std::vector<std::string>& args) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ExecHost(args);
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has gone
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  ::waitpid(pid, nullptr, 0);
  return text;
}

TEST_F(HostProgramTest, ProgressOnATerminalOnlyAndOptionsAsGetoptTakesThem) {
  Write("in.wav", MakeAudio(2, 48000));
  const std::string shown = TerminalStderr({Path("in.wav"), Path("out.wav")});
  EXPECT_NE(shown.find("% "), std::string::npos) << shown;
  EXPECT_NE(shown.find("x real time"), std::string::npos) << shown;
  EXPECT_EQ(TerminalStderr({"--quiet", Path("in.wav"), Path("out.wav")}), "");
  // Not a terminal: nothing at all.
  ASSERT_EQ(Run("--frames=256 -- " + Path("in.wav") + " " + Path("out.wav")), 0) << err_;
  EXPECT_EQ(err_, "");
  EXPECT_EQ(out_, "");
  ASSERT_EQ(Run("--version"), 0);
  EXPECT_EQ(out_.rfind("qalvex64_host ", 0), 0u) << out_;
  for (const char* help : {"-h", "--help"}) {
    SCOPED_TRACE(help);
    ASSERT_EQ(Run(help), 0) << err_;
    EXPECT_EQ(out_.rfind("usage: qalvex64_host ", 0), 0u) << out_;
    EXPECT_EQ(err_, "");
  }
}

}  // namespace
}  // namespace qx::tools

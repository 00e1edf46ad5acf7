// Main engine: the impulse-response file named in a path record, and the FIR stage.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "engine/block_builder.h"
#include "engine/gfx_fixture.h"
#include "engine/test_files.h"

namespace qx {
namespace {

using namespace test;

ResponseFile OneTap(double l, double r) {
  ResponseFile f;
  f.r1 = {l};
  f.r2 = {r};
  f.r3 = {0.0};
  f.r4 = {0.0};
  return f;
}

// Mode 1: the same mode as the blocks that switch the engine on, and no pseudo-stereo.
std::uint32_t LoadPath(GfxEngine& e, const std::u16string& path, std::uint32_t lengthBytes = 0) {
  BlockBuilder b(1);
  b.AddPath(1, path, lengthBytes);
  return Load(e, b);
}

TEST(GfxFir, OneTapFilesScaleLeftAndRightExactlyAtTheirOwnRate) {
  TempDir dir;
  const auto path = dir.Write("one.ir", OneTap(0.5, 0.25).Bytes());
  auto e = MakeGfx(2, 44100);
  Load(*e, OnWithCode(2, 1));
  LoadPath(*e, ToU16(path));
  ASSERT_EQ(e->fileLoaded(), 1);
  EXPECT_EQ(e->enableWord(ModuleFir), 1);
  Channels c = Channels::Noise(813, 30);
  const Channels in = c;
  ProcessBlock(*e, c);
  for (int i = 0; i < c.n; ++i) {
    ASSERT_EQ(c.ch[kL][i], in.ch[kL][i] * 0.5f) << i;
    ASSERT_EQ(c.ch[kR][i], in.ch[kR][i] * 0.25f) << i;
  }
}

TEST(GfxFir, PathAreaRulesDecideWhetherTheFileIsRead) {
  TempDir dir;
  const std::string base = dir.path().string() + "/";
  // Names that make the path, with its zero, 124 units (248 bytes) and 126 units (252 bytes).
  const std::string fits = base + std::string(123 - base.size(), 'a');
  const std::string tooLong = base + std::string(125 - base.size(), 'b');
  dir.Write(fits.substr(base.size()), OneTap(1.0, 1.0).Bytes());
  dir.Write(tooLong.substr(base.size()), OneTap(1.0, 1.0).Bytes());
  const std::u16string good = ToU16(dir.Write("g.ir", OneTap(1.0, 1.0).Bytes()));

  struct Case {
    const char* what;
    std::u16string path;
    std::uint32_t lengthBytes;
    int loaded;
  };
  std::u16string surrogate = good;
  surrogate.back() = static_cast<char16_t>(0xD800);
  const Case cases[] = {
      {"248 bytes", ToU16(fits), 0, 1},
      {"252 bytes", ToU16(tooLong), 0, 0},
      {"odd length", good, 11, 0},
      {"no zero within the length", good, static_cast<std::uint32_t>(good.size() * 2), 0},
      {"unpaired surrogate", surrogate, 0, 0},
  };
  for (const Case& k : cases) {
    auto e = MakeGfx(2, 44100);
    LoadPath(*e, k.path, k.lengthBytes);
    EXPECT_EQ(e->fileLoaded(), k.loaded) << k.what;
  }
}

// A path of byte length 0 is an empty path: nothing is read from the record (which may end
// the block), the stage goes off, and the record takes its one length word.
TEST(GfxFir, AnEmptyPathLoadsNothingAndTheBlockGoesOn) {
  TempDir dir;
  auto e = MakeGfx(2, 44100);
  Load(*e, OnWithCode(2, 1));
  LoadPath(*e, ToU16(dir.Write("g.ir", OneTap(0.5, 0.5).Bytes())));
  ASSERT_EQ(e->fileLoaded(), 1);

  BlockBuilder last(1);
  last.Raw({ModuleFir | (1u << 16), 0, 0x80000000u, 0});
  EXPECT_EQ(Load(*e, last), 1u + 4u + 3u);
  EXPECT_EQ(e->fileLoaded(), 0);

  BlockBuilder between(1);
  between.Raw({ModuleFir | (1u << 16), 0, 0x80000000u, 0});
  between.Add(ModuleLevels, 2, {I(1, 1)});
  Load(*e, between);
  EXPECT_EQ(e->words().levels.muteAll, 1);
}

TEST(GfxFir, AFailedLoadSwitchesTheStageOffAndKeepsTheEarlierResponses) {
  TempDir dir;
  ResponseFile second = OneTap(0.125, 0.5);
  ResponseFile bad = OneTap(9.0, 9.0);
  bad.n2 = 2049;  // fails after both used responses were read
  const auto p1 = ToU16(dir.Write("1.ir", OneTap(0.5, 0.25).Bytes()));
  const auto p2 = ToU16(dir.Write("2.ir", second.Bytes()));
  const auto p3 = ToU16(dir.Write("3.ir", bad.Bytes()));
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const auto fifo = ToU16(dir.path() / "fifo");

  auto e = MakeGfx(2, 44100);
  Load(*e, OnWithCode(2, 1));
  LoadPath(*e, p1);
  LoadPath(*e, p2);
  ASSERT_EQ(e->fileLoaded(), 1);
  Channels c = Channels::Constant(16, {1, 1, 0, 0, 0, 0, 0, 0});
  ProcessBlock(*e, c);
  EXPECT_EQ(c.ch[kL][5], 0.125f);  // the second file replaced the first
  EXPECT_EQ(c.ch[kR][5], 0.5f);

  for (const std::u16string& p : {p3, fifo}) {
    LoadPath(*e, p);
    EXPECT_EQ(e->fileLoaded(), 0);
    EXPECT_EQ(e->impulseResponses().response[0][0], 0.125);
    EXPECT_EQ(e->impulseResponses().length2, 1);
    Channels d = Channels::Constant(16, {1, 1, 0, 0, 0, 0, 0, 0});
    ProcessBlock(*e, d);
    EXPECT_EQ(d.ch[kL][5], 1.0f);  // stage off
  }
}

TEST(GfxFir, ResponsesAreResampledToTheStreamRate) {
  TempDir dir;
  ResponseFile f;
  f.r1.assign(2048, 0.0);
  f.r1[0] = 1.0;
  f.r2 = f.r1;
  f.r3 = {0.0};
  f.r4 = {0.0};
  auto e = MakeGfx(2, 48000);
  Load(*e, OnWithCode(2, 1));
  LoadPath(*e, ToU16(dir.Write("long.ir", f.Bytes())));
  ASSERT_EQ(e->fileLoaded(), 1);
  EXPECT_EQ(e->stages().fir[0].irLength, 2230);
  EXPECT_EQ(e->stages().fir[1].irRate, 48000.0);
}

}  // namespace
}  // namespace qx

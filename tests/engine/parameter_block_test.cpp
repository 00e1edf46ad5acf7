// The framing rules that both engines' parsers share.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "engine/block_builder.h"
#include "engine/gfx_engine/gfx_engine.h"
#include "engine/lfx_engine/lfx_engine.h"
#include "engine/parameters/module_id.h"

namespace qx {
namespace {

using test::BlockBuilder;
using test::F;
using test::I;

template <class E>
std::unique_ptr<E> MakeEngine();
template <>
std::unique_ptr<LfxEngine> MakeEngine<LfxEngine>() {
  return std::make_unique<LfxEngine>(2, 2, 3, 3, 48000);
}

template <>
std::unique_ptr<GfxEngine> MakeEngine<GfxEngine>() {
  auto e = std::make_unique<GfxEngine>();
  e->InitStream(2, 2, 3, 3, 48000);
  return e;
}

template <class E>
class ParserTest : public ::testing::Test {
 protected:
  std::uint32_t Load(const BlockBuilder& b) { return e->LoadDSPParams(b.size(), b.data()); }
  std::unique_ptr<E> e = MakeEngine<E>();
};

using Engines = ::testing::Types<LfxEngine, GfxEngine>;
TYPED_TEST_SUITE(ParserTest, Engines);

TYPED_TEST(ParserTest, HeaderRulesGiveTheirResultsAndChangeOnlyTheMode) {
  BlockBuilder on;
  on.Add(ModuleConfig, 2, {I(1, 1)});
  this->Load(on);
  ASSERT_EQ(this->e->on(), 1);

  EXPECT_EQ(this->e->LoadDSPParams(0, on.data()), 0u);
  EXPECT_EQ(this->e->LoadDSPParams(5, nullptr), 0u);
  const std::uint32_t wrongTag[] = {0x0000010B, 0, 0, 0};
  EXPECT_EQ(this->e->LoadDSPParams(4, wrongTag), 0x0000010Bu);
  EXPECT_EQ(this->e->processingMode(), 0);
  EXPECT_EQ(this->e->on(), 1);

  // Three words, mode 0 -> 1: the mode changes and every module goes off; no record is read.
  const std::uint32_t shortBlock[] = {0x0000010A, 0x00010000, 0x2};
  EXPECT_EQ(this->e->LoadDSPParams(3, shortBlock), 0u);
  EXPECT_EQ(this->e->processingMode(), 1);
  EXPECT_EQ(this->e->on(), 0);
  EXPECT_EQ(this->e->LoadDSPParams(3, shortBlock), 1u);

  // A mode above 3 is stored without clearing anything; the next valid block is a change.
  this->Load(on);
  const std::uint32_t mode5[] = {0x0000050A, 0, 0, 0};
  EXPECT_EQ(this->e->LoadDSPParams(4, mode5), 5u);
  EXPECT_EQ(this->e->processingMode(), 5);
  EXPECT_EQ(this->e->on(), 1);
  const std::uint32_t mode1[] = {0x0000010A};
  EXPECT_EQ(this->e->LoadDSPParams(1, mode1), 0u);
  EXPECT_EQ(this->e->on(), 0);
}

TYPED_TEST(ParserTest, RecordLengthsSkipUnknownAndVariableLengthRecords) {
  // The seven-word example block: result 10.
  const std::uint32_t example[] = {0x0000000A, 0x00010008, 0x00000013, 0x00000000,
                                   0x00000000, 0x00000001, 0x40C00000};
  EXPECT_EQ(this->e->LoadDSPParams(7, example), 10u);

  struct Case {
    const char* what;
    BlockBuilder block;
  };
  std::vector<Case> cases;
  {
    BlockBuilder b;  // unknown id 40000, flags 0x7, flags2 0x3: 8 words
    b.Raw({40000u | (1u << 16), 0x7, 0x3, 1, 2, 3, 4, 5});
    cases.push_back({"unknown id", b});
  }
  {
    BlockBuilder b;  // a variable-length record before any path record: 3 words
    b.Raw({ModuleMainEq, 0, 0x80000000u});
    cases.push_back({"variable length first", b});
  }
  {
    BlockBuilder b;  // a path record with L = 16: 3 + 5 words, then a variable-length record
    b.AddPath(2, u"/no/xyz");
    b.Raw({ModuleMidEq, 0, 0x80000000u, 0, 0, 0, 0, 0});
    cases.push_back({"path record", b});
  }
  for (Case& c : cases) {
    // The record after the ones under test must be read: it switches the engine on.
    const std::uint32_t before = c.block.size();
    c.block.Add(ModuleConfig, 2, {I(1, 1)});
    BlockBuilder off;
    off.Add(ModuleConfig, 2, {I(1, 0)});
    this->Load(off);
    EXPECT_EQ(this->Load(c.block), c.block.size() + 3) << c.what;
    EXPECT_EQ(this->e->on(), 1) << c.what << " (record at " << before << ")";
  }
}

TYPED_TEST(ParserTest, ARecordThatRunsPastTheBlockEndsTheParseUnapplied) {
  BlockBuilder b;
  b.Add(ModuleConfig, 2, {I(1, 1)});
  const std::uint32_t at = b.size();
  b.Add(ModuleConfig, 2, {I(0, 8), I(1, 0)});
  std::vector<std::uint32_t> words = b.words();
  words.pop_back();  // the on word is cut off
  EXPECT_EQ(this->e->LoadDSPParams(static_cast<std::uint32_t>(words.size()), words.data()),
            at + 3);
  EXPECT_EQ(this->e->on(), 1);
  EXPECT_EQ(this->e->speakers().code, 2);

  // A path whose bytes run past the block ends the parse as well.
  BlockBuilder p;
  p.AddPath(2, u"/tmp/abc", 40);
  p.Add(ModuleConfig, 2, {I(1, 0)});
  EXPECT_EQ(this->Load(p), 1u + 3);
  EXPECT_EQ(this->e->on(), 1);

  // A fixed-length path record that ends the block has no length word to read (the sanitiser
  // run catches a read past the words).
  BlockBuilder last;
  last.Add(ModuleConfig, 2, {I(1, 0)});
  last.Raw({ModuleFir, 0, 0});
  const std::vector<std::uint32_t> exact = last.words();
  EXPECT_EQ(this->e->LoadDSPParams(static_cast<std::uint32_t>(exact.size()), exact.data()),
            exact.size() + 3);
  EXPECT_EQ(this->e->on(), 0);
}

TEST(LfxParser, RearFillRequestsCountOnlyInModeZero) {
  LfxEngine e(4, 4, 0, 0, 48000);
  BlockBuilder m0;
  m0.Add(ModuleRearFill, 1, {});
  e.LoadDSPParams(m0.size(), m0.data());
  EXPECT_EQ(e.keepRear(), 1);
  BlockBuilder m1(1);
  m1.Add(ModuleRearFill, 1, {});
  e.LoadDSPParams(m1.size(), m1.data());
  EXPECT_EQ(e.keepRear(), 0);  // cleared by the mode change, not set again in mode 1
  BlockBuilder m1b(1);
  m1b.Add(ModuleAgcBoost, 1, {});
  m1b.Add(ModuleRearFill, 0, {});
  e.LoadDSPParams(m1b.size(), m1b.data());
  EXPECT_EQ(e.agcEnable(), 1);
  EXPECT_EQ(e.keepRear(), 0);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST(GfxParser, EnableRequestsAreWrittenBeforeTheSetterAndModeChangesClearThem) {
  GfxEngine e;
  e.InitStream(2, 2, 0, 0, 48000);
  test::BlockBuilder b;
  b.Add(ModuleEcho, 1, {});
  b.Add(ModuleMainEq, 1, {test::I(1, 0xFFFF), test::F(4, 6.0f)});  // band 0 only
  b.Add(ModuleMainEq, 2, {test::F(10, -3.0f)});  // request 2 keeps the word; band 2 only
  b.Add(ModuleBalance, 1, {});                 // no enable word: the request is ignored
  e.LoadDSPParams(b.size(), b.data());
  EXPECT_EQ(e.enableWord(ModuleEcho), 1);
  EXPECT_EQ(e.enableWord(ModuleMainEq), 1);
  EXPECT_EQ(e.enableWord(ModuleBalance), 0);
  EXPECT_EQ(e.stages().mainEq[0].sectionCount, 1);
  EXPECT_EQ(e.stages().mainEq[1].sectionCount, 1);
  EXPECT_EQ(e.words().mainEq.gainDb[2], -3.0f);
  EXPECT_EQ(e.words().mainEq.onWord, 0x3FF);  // masked with the module's mask
  EXPECT_EQ(e.stages().mainEq[0].enabled, 0x3FF);

  test::BlockBuilder mode1(1);
  e.LoadDSPParams(mode1.size(), mode1.data());
  EXPECT_EQ(e.enableWord(ModuleEcho), 0);
  EXPECT_EQ(e.enableWord(ModuleMainEq), 0);
  EXPECT_EQ(e.words().mainEq.gainDb[2], -3.0f);  // module words stay
}

TEST(GfxParser, BothParsersEndTheSameBlockAtTheSameIndex) {
  test::BlockBuilder b;
  b.Add(ModuleConfig, 2, {test::I(0, 6), test::I(1, 1)});
  b.AddPath(1, u"/no/such/file.ir");        // 17 units padded to 36 bytes
  b.Raw({ModulePostEq, 0, 0x80000000u});  // variable length: 3 + (36 + 4) / 4 words
  b.words().resize(b.size() + 10);
  b.Add(ModuleAgcBoost, 1, {test::F(0, 10.0f), test::I(9, 1)});
  b.Add(40000, 1, {test::I(3, 1)});
  GfxEngine g;
  g.InitStream(2, 2, 0, 0, 48000);
  LfxEngine l(2, 2, 0, 0, 48000);
  const std::uint32_t rg = g.LoadDSPParams(b.size(), b.data());
  EXPECT_EQ(rg, l.LoadDSPParams(b.size(), b.data()));
  EXPECT_EQ(rg, b.size() + 3);
  EXPECT_EQ(g.enableWord(ModuleAgcBoost), 1);
  EXPECT_EQ(l.agcEnable(), 1);
}

}  // namespace
}  // namespace qx

/*
 * Builds small impulse response files in memory, writes them to a temporary directory and checks
 * which ones ReadImpulseResponseFile accepts and where their doubles land. TwoTapFile gives a
 * valid file, the tests edit or cut it, and Read loads the bytes into a set filled beforehand with
 * marker values. An element that still holds its marker afterwards was not written by the reader.
 */
#include "engine/gfx_engine/impulse_response_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/block_builder.h"
#include "engine/test_files.h"

namespace qx {
namespace {

using test::ResponseFile;

// The first two arrays share one length (N1 = 2) and the last two another (N2 = 1). All six values
// differ, so a swapped array or a wrong offset shows up in the comparisons.
ResponseFile TwoTapFile() {
  ResponseFile f;
  f.r1 = {0.5, 0.25};
  f.r2 = {-1.0, 2.0};
  f.r3 = {3.0};
  f.r4 = {4.0};
  return f;
}

struct ReadResult {
  bool ok;
  std::unique_ptr<ImpulseResponseSet> set;
};

// The markers, 7.0 for samples and -1 for lengths, are values that no file in these tests
// contains.
ReadResult Read(test::TempDir& dir, const std::vector<unsigned char>& bytes) {
  const std::u16string path = test::ToU16(dir.Write("ir.bin", bytes));
  auto set = std::make_unique<ImpulseResponseSet>();
  for (auto& r : set->response) {
    for (double& x : r) x = 7.0;
  }
  set->length1 = set->length2 = -1;
  const bool ok = ReadImpulseResponseFile(path.data(), path.size(), set.get());
  return {ok, std::move(set)};
}

TEST(ImpulseResponseFile, ReadsTheFourArraysAtTheirOffsets) {
  test::TempDir dir;
  const auto bytes = TwoTapFile().Bytes();
  // Six doubles take 48 bytes, so 68 bytes come before the first array.
  ASSERT_EQ(bytes.size(), 116u);
  auto r = Read(dir, bytes);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.set->length1, 2);
  EXPECT_EQ(r.set->length2, 1);
  EXPECT_EQ(r.set->response[0][0], 0.5);
  EXPECT_EQ(r.set->response[0][1], 0.25);
  EXPECT_EQ(r.set->response[1][1], 2.0);
  EXPECT_EQ(r.set->response[2][0], 3.0);
  EXPECT_EQ(r.set->response[3][0], 4.0);
  EXPECT_EQ(r.set->response[3][1], 7.0);  // beyond N2: as it was
}

TEST(ImpulseResponseFile, AcceptsAndRejectsByTheHeaderAndCountRules) {
  struct Case {
    const char* what;
    void (*edit)(ResponseFile&);
    bool ok;
  };
  const Case cases[] = {
      {"version 2", [](ResponseFile& f) { f.version = 2; }, true},
      {"version 3", [](ResponseFile& f) { f.version = 3; }, false},
      {"8 extra header bytes", [](ResponseFile& f) { f.extra.assign(8, 0x55); }, true},
      {"count word 3", [](ResponseFile& f) { f.count = 3; }, false},
      {"N1 = 0", [](ResponseFile& f) { f.r1.clear(); f.r2.clear(); }, false},
      {"N1 = 2048", [](ResponseFile& f) { f.r1.assign(2048, 0.1); f.r2.assign(2048, 0.2); },
       true},
      {"N1 = 2049", [](ResponseFile& f) { f.r1.assign(2049, 0.1); f.r2.assign(2049, 0.2); },
       false},
      {"N2 = 2049", [](ResponseFile& f) { f.r3.assign(2049, 0.1); f.r4.assign(2049, 0.2); },
       false},
  };
  for (const Case& c : cases) {
    ResponseFile f = TwoTapFile();
    c.edit(f);
    test::TempDir dir;
    EXPECT_EQ(Read(dir, f.Bytes()).ok, c.ok) << c.what;
  }
}

TEST(ImpulseResponseFile, AFileCutInsideAnArrayLoadsOnlyWhileEachArrayHasADouble) {
  const auto full = TwoTapFile().Bytes();
  test::TempDir dir;
  // 115 bytes: the last double of response 4 is incomplete and it was its only one.
  EXPECT_FALSE(Read(dir, {full.begin(), full.begin() + 115}).ok);
  // Six bytes end well before the first array at byte 68.
  EXPECT_FALSE(Read(dir, {full.begin(), full.begin() + 6}).ok);

  // With two doubles in each array the file has 68 + 64 = 132 bytes; cutting 8 leaves response 4
  // one whole double.
  ResponseFile f = TwoTapFile();
  f.r3 = {3.0, 5.0};
  f.r4 = {4.0, 6.0};
  const auto longer = f.Bytes();
  // Cut after the first double of response 4: loads, the second keeps its earlier value.
  auto r = Read(dir, {longer.begin(), longer.end() - 8});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.set->response[3][0], 4.0);
  EXPECT_EQ(r.set->response[3][1], 7.0);
}

}  // namespace
}  // namespace qx

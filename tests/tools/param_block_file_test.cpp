#include "tools/param_block_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>

namespace qx::tools {
namespace {

namespace fs = std::filesystem;

TEST(ParameterBlockTextTest, ReadsHexDecimalAndFloatTokensWithComments) {
  std::vector<std::uint32_t> words;
  std::string error;
  ASSERT_TRUE(
      ParseParameterBlockText("# header\n0x0000000A   # mode 0\n0x00010008, 0x13 0\n"
                              "0 1 6.0 -1 4294967295 -2147483648 1e3 -0.5f\n",
                              "", &words, &error))
      << error;
  const std::vector<std::uint32_t> expected = {0x0A,
                                               0x00010008,
                                               0x13,
                                               0,
                                               0,
                                               1,
                                               std::bit_cast<std::uint32_t>(6.0f),
                                               0xFFFFFFFFu,
                                               0xFFFFFFFFu,
                                               0x80000000u,
                                               std::bit_cast<std::uint32_t>(1000.0f),
                                               std::bit_cast<std::uint32_t>(-0.5f)};
  EXPECT_EQ(words, expected);
}

TEST(ParameterBlockTextTest, RejectsWhatIsNotOneWordWithItsLine) {
  for (const char* bad : {"0x1 zz", "0x100000000", "4294967296", "-2147483649", "1.5.2", "0x",
                          "1e99", "\"unterminated", "# only a comment\n"}) {
    std::vector<std::uint32_t> words = {7};
    std::string error;
    EXPECT_FALSE(ParseParameterBlockText(bad, "", &words, &error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(words, std::vector<std::uint32_t>{7}) << bad;  // untouched on failure
  }
  // A zero byte inside a token (a binary file read as text) does not end the number there.
  for (const std::string& bad :
       {std::string("7\0", 2), std::string("0x7\0", 4), std::string("1.5\0f", 5)}) {
    std::vector<std::uint32_t> words;
    std::string error;
    EXPECT_FALSE(ParseParameterBlockText(bad, "", &words, &error)) << bad.size();
  }
  std::vector<std::uint32_t> words;
  std::string error;
  EXPECT_FALSE(ParseParameterBlockText("1\n2\n0x1g\n", "", &words, &error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  // A binary block read as text: its bytes are shown, on one line.
  EXPECT_FALSE(ParseParameterBlockText(std::string("\n\0\x01\xFF", 4), "", &words, &error));
  EXPECT_NE(error.find("'\\x00\\x01\\xFF'"), std::string::npos) << error;
}

TEST(ParameterBlockTextTest, PathTokenBecomesLengthAndPaddedUtf16FromTheBlockFolder) {
  std::vector<std::uint32_t> words;
  std::string error;
  ASSERT_TRUE(ParseParameterBlockText("\"ir\u00e9.bin\"", "/d", &words, &error)) << error;
  // "/d/ir\u00e9.bin" is 10 units, 11 with the zero: 22 bytes, padded to 24.
  ASSERT_EQ(words.size(), 1u + 6u);
  EXPECT_EQ(words[0], 24u);
  EXPECT_EQ(words[1], u'/' | (std::uint32_t{u'd'} << 16));
  EXPECT_EQ(words[3], u'r' | (std::uint32_t{0xE9} << 16));
  EXPECT_EQ(words[5], u'i' | (std::uint32_t{u'n'} << 16));
  EXPECT_EQ(words[6], 0u);

  const std::string tooLong(200, 'a');
  EXPECT_FALSE(ParseParameterBlockText("\"/" + tooLong + "\"", "", &words, &error));
  EXPECT_NE(error.find("too long"), std::string::npos);
}

class ParameterBlockFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qx-block-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(ParameterBlockFileTest, DetectsBinaryAndTextForms) {
  std::vector<std::uint32_t> words;
  std::string error;
  const std::string binary("\x0A\x01\x00\x00\x08\x00\x01\x00", 8);
  ASSERT_TRUE(
      ReadParameterBlockFile(Write("b.bin", binary), BlockFileForm::kDetect, &words, &error));
  EXPECT_EQ(words, (std::vector<std::uint32_t>{0x10A, 0x10008}));
  ASSERT_TRUE(ReadParameterBlockFile(Write("t.txt", "0x10A 0x10008\n"), BlockFileForm::kDetect,
                                     &words, &error));
  EXPECT_EQ(words, (std::vector<std::uint32_t>{0x10A, 0x10008}));
  // Forced binary on text bytes reads the bytes as words.
  ASSERT_TRUE(
      ReadParameterBlockFile(Write("f.txt", "abcd"), BlockFileForm::kBinary, &words, &error));
  EXPECT_EQ(words, std::vector<std::uint32_t>{0x64636261});
}

TEST_F(ParameterBlockFileTest, ReportsMissingFilesAndPartialWords) {
  std::vector<std::uint32_t> words;
  std::string error;
  EXPECT_FALSE(
      ReadParameterBlockFile((dir_ / "absent").string(), BlockFileForm::kDetect, &words, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  EXPECT_FALSE(ReadParameterBlockFile(
      Write("odd.bin", std::string("\x0A\x00\x00", 3) + std::string(1, '\0') + "x"),
      BlockFileForm::kBinary, &words, &error));
  EXPECT_NE(error.find("whole number"), std::string::npos);
}

TEST_F(ParameterBlockFileTest, CheckFramesRecordsAsTheEnginesDoAndCollectsWhatTheHostNeeds) {
  const std::string ir = Write("room.qxir", "responses");
  // The FIR record's path words, from the text form (which pads the path to whole words).
  std::vector<std::uint32_t> path;
  std::string error;
  ASSERT_TRUE(ParseParameterBlockText("\"" + ir + "\"", "", &path, &error)) << error;
  auto block = [&](std::vector<std::uint32_t> head, bool withPath) {
    if (withPath) head.insert(head.end(), path.begin(), path.end());
    return head;
  };
  // Configuration (code 14 falls back to 2), a bit-31 record before any FIR record (3 words),
  // a FIR record with its path, then a bit-31 record as long as the FIR record.
  std::vector<std::uint32_t> good =
      block({0x0A, 0x0, 0x1, 0, 14, 0x7, 0, 0x80000000, 0x10014, 0, 0x80000000}, true);
  good.insert(good.end(), {0x9, 0, 0x80000000});
  good.insert(good.end(), path.size(), 0u);
  BlockSummary summary;
  ASSERT_TRUE(CheckParameterBlock(good, &summary, &error)) << error;
  EXPECT_EQ(summary.speakerConfig, 2);
  EXPECT_EQ(summary.impulseResponses, std::vector<std::string>{ir});
  ASSERT_TRUE(CheckParameterBlock({0x10A}, &summary, &error)) << error;
  EXPECT_EQ(summary.speakerConfig, -1);

  std::vector<std::uint32_t> noZero = block({0x0A, 0x10014, 0, 0x80000000}, true);
  noZero.back() = 0x00410041;  // the padding and terminating zero overwritten
  std::vector<std::uint32_t> tooLong = {0x0A, 0x10014, 0, 0x80000000, 252};
  tooLong.resize(tooLong.size() + 63, 0x00410041);
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
    const char* message;
  };
  const Case cases[] = {
      {"wrong tag", {0x0B, 0x7, 0, 0}, "not a parameter block header"},
      {"mode 4", {0x40A}, "not a parameter block header"},
      {"values past the end", {0x0A, 0x7, 0x3, 0x1, 1, 2}, "cut short"},
      {"a header's worth missing", {0x0A, 0x7, 0, 0, 0x7}, "cut short"},
      {"path past the end", block({0x0A, 0x10014, 0, 0x80000000, 40}, false), "cut short"},
      {"path without its zero", noZero, "no path ending in a zero"},
      {"path longer than the engine reads", tooLong, "at most 251"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(CheckParameterBlock(c.words, &summary, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Blocks the fuzzer found reading a word past the block: a record's value words that its span
// does not cover, and FIR path lengths that cover no path word of their record. Each is refused
// with one line, and none reads outside the block (the address sanitizer sees to that).
TEST(ParameterBlockCheckTest, ReadsNothingPastTheBlockOrThePathsRecord) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      // A configuration record of bit 31 before any FIR record spans 3 words, but its code (and
      // two more flagged words) would follow them.
      {"0x0A 0x0000 41 0x80000000", "its value words (3) run past the block"},
      {"0x0A 0x0000 1 0x80000000", "its value words (1) run past the block"},
      // A path of 2 bytes: its record spans 3 + 6 / 4 words, the length word and no path word.
      {"0x0A 0x00000001 0 0 0x00010014 0 0x80000000 2", "no path ending in a zero"},
      // "ab" of 6 bytes: its zero unit would be the next record's id word.
      {"0x0A 0x10014 0 0x80000000 6 0x00620061 0x0000 1 0 2", "no path ending in a zero"},
      {"0x0A 0x10014 0 0x80000000 3 0x0061", "not whole UTF-16 units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::uint32_t> words;
    std::string error;
    ASSERT_TRUE(ParseParameterBlockText(c.text, "", &words, &error)) << error;
    // Exactly the block's words, so a read past them is a read past the allocation.
    words.shrink_to_fit();
    BlockSummary summary;
    EXPECT_FALSE(CheckParameterBlock(words, &summary, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace qx::tools

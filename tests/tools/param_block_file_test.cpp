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
  std::vector<std::uint32_t> words;
  std::string error;
  EXPECT_FALSE(ParseParameterBlockText("1\n2\n0x1g\n", "", &words, &error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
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

}  // namespace
}  // namespace qx::tools

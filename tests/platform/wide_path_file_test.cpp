/*
 * Exercises a file reader that takes its path as UTF-16 units with a length. Each test works in a
 * temporary folder of its own and creates there what it then tries to open. One test reads a
 * regular file item by item; the others expect Open to refuse malformed paths and anything that is
 * not a regular file.
 */
#include "platform/wide_path_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace qx {
namespace {

class WidePathFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a string it may write to.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qx_wide_XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Widens byte by byte, which is right for ASCII only; the é below is therefore written as a wide
  // literal.
  static std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  std::filesystem::path dir_;
};

TEST_F(WidePathFileTest, PathsWithUnpairedSurrogatesOrZeroUnitsDoNotOpen) {
  // Files a lenient conversion would reach: "a" (cut at the zero) and the surrogates'
  // three-byte forms.
  for (const char* name : {"a", "a\xED\xA0\xBD", "\xED\xB8\x80" "b"}) {
    std::FILE* f = std::fopen((dir_ / name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  const std::u16string base = U16(dir_.string()) + u"/";
  for (const std::u16string& tail : {std::u16string{u'a', 0xD83D}, std::u16string{0xDE00, u'b'},
                                     std::u16string{u'a', 0, u'b'}}) {
    const std::u16string wide = base + tail;
    WidePathFile file;
    // The length is passed along, so the zero unit is part of the path and does not end it.
    EXPECT_FALSE(file.Open(wide.data(), wide.size()));
  }
}

TEST_F(WidePathFileTest, ReadsWholeItemsOfARegularFileByAWidePath) {
  const auto p = dir_ / "f\u00e9.bin";
  std::FILE* f = std::fopen(p.c_str(), "wb");
  const unsigned char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::fwrite(bytes, 1, 10, f);
  std::fclose(f);
  // The path's UTF-8 bytes as UTF-16 units: é is U+00E9.
  std::u16string wide = U16(dir_.string()) + u"/f\u00e9.bin";
  WidePathFile file;
  ASSERT_TRUE(file.Open(wide.data(), wide.size()));
  unsigned char got[8] = {};
  // Skips the byte 1, so the two items of four bytes hold 2 to 9 and only the byte 10 remains.
  EXPECT_TRUE(file.SeekForward(1));
  EXPECT_EQ(file.Read(got, 4, 2), 2u);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(got[7], 9);
  unsigned char tail[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(file.Read(tail, 4, 1), 0u);  // one byte left: no whole item
  // The byte that was left must not be copied into the buffer as part of an item.
  EXPECT_EQ(tail[0], 0xAA);
}

TEST_F(WidePathFileTest, RefusesFifosDirectoriesAndMissingFilesWithoutBlocking) {
  // A plain open of a FIFO for reading waits for a writer. None ever comes here, so a blocking
  // Open would hang the test instead of failing it.
  const auto fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {fifo.string(), dir_.string(), (dir_ / "missing").string(),
                                  std::string("/dev/zero")}) {
    const std::u16string wide = U16(name);
    WidePathFile file;
    EXPECT_FALSE(file.Open(wide.data(), wide.size())) << name;
    EXPECT_FALSE(file.IsOpen());
  }
}

}  // namespace
}  // namespace qx

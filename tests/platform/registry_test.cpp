/*
 * Exercises a registry kept on disk, where a key is a folder and a value is a file inside it. Each
 * fixture test gets its own root folder and an open hive, and reaches its keys through that hive.
 * Several tests then look at the same folders through std::filesystem, so the stored form is
 * checked apart from the key methods. The later tests cover what must be refused: keys that still
 * have sub keys, and names or links that lead out of the root.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "support/fake_platform.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
 protected:
  // A failed assertion here makes GoogleTest skip the test body, so no test runs on a closed hive.
  void SetUp() override { ASSERT_EQ(RegistryKey::OpenLocalMachine(&hive_), RegStatus::kOk); }
  // Declared before hive_, so it is set up first and destroyed last: the hive is closed before its
  // root goes.
  test::TempRegistryRoot root_;
  RegistryKey hive_;
};

TEST_F(RegistryTest, KeysAreFoldersAndValuesRoundTripWithTheirTypes) {
  RegistryKey key;
  ASSERT_EQ(hive_.Create(u"Software\\Maker\\Thing", &key), RegStatus::kOk);
  EXPECT_TRUE(fs::is_directory(fs::path(root_.Path()) / "Software" / "Maker" / "Thing"));
  // All four bytes differ, so a changed byte order or a lost half would show on reading back.
  ASSERT_EQ(key.SetDword(u"Count", 0xDEADBEEF), RegStatus::kOk);
  ASSERT_EQ(key.SetString(u"Name", u"Global\\x.{\u00e9}"), RegStatus::kOk);

  // A second handle, opened while the first is still open, has to find the values in the store.
  RegistryKey again;
  ASSERT_EQ(hive_.Open(u"Software\\Maker\\Thing", &again), RegStatus::kOk);
  std::uint32_t count = 0;
  EXPECT_EQ(again.GetDword(u"Count", &count), RegStatus::kOk);
  EXPECT_EQ(count, 0xDEADBEEFu);
  std::u16string name;
  EXPECT_EQ(again.GetString(u"Name", 512, &name), RegStatus::kOk);
  EXPECT_EQ(name, u"Global\\x.{\u00e9}");

  // Types are checked, sizes limited, missing things reported as missing.
  EXPECT_EQ(again.GetString(u"Count", 512, &name), RegStatus::kWrongType);
  EXPECT_EQ(again.GetDword(u"Name", &count), RegStatus::kWrongType);
  // The stored name has 12 units, so a limit of 8 is too small, while the 512 above was ample.
  EXPECT_EQ(again.GetString(u"Name", 8, &name), RegStatus::kMoreData);
  EXPECT_EQ(again.GetDword(u"Absent", &count), RegStatus::kNotFound);
  RegistryKey missing;
  EXPECT_EQ(hive_.Open(u"Software\\Other", &missing), RegStatus::kNotFound);
  EXPECT_FALSE(missing.IsOpen());
}

// A moved key takes the open folder along and the one it replaces is closed: nothing is
// closed twice and nothing is left open.
TEST_F(RegistryTest, MovingAKeyHandsItsFolderOverAndLeaksNothing) {
  // The iterator has a descriptor of its own open while it counts. That adds one to every count,
  // so differences between counts stay exact.
  auto openFiles = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  const auto before = openFiles();
  {
    RegistryKey key;
    ASSERT_EQ(hive_.Create(u"M", &key), RegStatus::kOk);
    RegistryKey moved(std::move(key));
    // The moved-from key is read on purpose: it must report closed, or both objects would close
    // the same folder.
    EXPECT_FALSE(key.IsOpen());
    ASSERT_TRUE(moved.IsOpen());
    EXPECT_EQ(moved.SetDword(u"V", 7), RegStatus::kOk);

    RegistryKey other;
    ASSERT_EQ(hive_.Create(u"N", &other), RegStatus::kOk);
    moved = std::move(other);  // closes M's folder
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(moved.SetDword(u"W", 8), RegStatus::kOk);
    EXPECT_TRUE(fs::exists(fs::path(root_.Path()) / "N" / "W"));
    // Of the three keys only moved still holds a folder, that of N. Had the assignment left M's
    // folder open, the count would be before + 2.
    EXPECT_EQ(openFiles(), before + 1);
  }
  EXPECT_EQ(openFiles(), before);
}

TEST_F(RegistryTest, StringValueIsStoredWithItsTerminatingZero) {
  ASSERT_EQ(hive_.SetString(u"S", u"ab"), RegStatus::kOk);
  EXPECT_EQ(fs::file_size(fs::path(root_.Path()) / "S"), 4u + 6u);  // type word, "a" "b" 0
}

TEST_F(RegistryTest, EnumeratesSubKeysInNameOrderAndSkipsValues) {
  RegistryKey parent;
  ASSERT_EQ(hive_.Create(u"P", &parent), RegStatus::kOk);
  // Created out of order, so that the result cannot simply follow the order of creation.
  for (const char16_t* n : {u"b", u"a", u"c"}) {
    RegistryKey child;
    ASSERT_EQ(parent.Create(n, &child), RegStatus::kOk);
  }
  // The value "aa" and the link "ab" sort between "a" and "b", and the badly named folder between
  // "b" and "c". Counting one of them would shift the indexes after it.
  ASSERT_EQ(parent.SetDword(u"aa", 1), RegStatus::kOk);
  // Neither a link to a folder nor a folder whose name is not UTF-8 is a key.
  const fs::path folder = fs::path(root_.Path()) / "P";
  fs::create_directory_symlink(folder / "a", folder / "ab");
  fs::create_directory(folder / "b\xff");
  std::u16string name;
  std::u16string all;
  std::uint32_t i = 0;
  while (parent.EnumKey(i, &name) == RegStatus::kOk) {
    all += name;
    ++i;
  }
  EXPECT_EQ(all, u"abc");
  // The loop stops at whatever status is not kOk; asking for index 3 again pins the end of the
  // list to kNotFound.
  EXPECT_EQ(parent.EnumKey(3, &name), RegStatus::kNotFound);
  std::vector<std::u16string> names;
  ASSERT_EQ(parent.EnumKeys(&names), RegStatus::kOk);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST_F(RegistryTest, DeletesValuesAndKeysButNotKeysWithSubKeys) {
  RegistryKey parent;
  RegistryKey leaf;
  RegistryKey inner;
  ASSERT_EQ(hive_.Create(u"P\\Leaf", &leaf), RegStatus::kOk);
  ASSERT_EQ(hive_.Create(u"P\\Busy\\Inner", &inner), RegStatus::kOk);
  // P was never created by itself: opening it relies on Create having made the parent of Leaf.
  ASSERT_EQ(hive_.Open(u"P", &parent), RegStatus::kOk);
  ASSERT_EQ(leaf.SetDword(u"V", 7), RegStatus::kOk);

  EXPECT_EQ(leaf.DeleteValue(u"V"), RegStatus::kOk);
  EXPECT_EQ(leaf.DeleteValue(u"V"), RegStatus::kNotFound);
  ASSERT_EQ(leaf.SetDword(u"W", 7), RegStatus::kOk);
  // The key is deleted while leaf still has its folder open and the value W is in it.
  EXPECT_EQ(parent.DeleteKey(u"Leaf"), RegStatus::kOk);  // its values go with it
  EXPECT_EQ(parent.DeleteKey(u"Leaf"), RegStatus::kNotFound);
  EXPECT_EQ(parent.DeleteKey(u"Busy"), RegStatus::kNotEmpty);
  // The refusal must come before anything below Busy is removed.
  EXPECT_TRUE(fs::exists(fs::path(root_.Path()) / "P" / "Busy" / "Inner"));

  // The switch is static and so outlives this test; left on, it would make later deletions fail.
  // Inner has no sub keys, so kFailed cannot stem from those.
  RegistryKey::SetDeleteFailure(true);
  EXPECT_EQ(parent.DeleteKey(u"Busy\\Inner"), RegStatus::kFailed);
  RegistryKey::SetDeleteFailure(false);
}

TEST_F(RegistryTest, NoNameReachesOutsideTheRoot) {
  // A folder beside the root, reached from inside only by the link. The process id keeps parallel
  // runs apart, and the file Secret shows whether a deletion followed the link.
  const fs::path outside =
      fs::path(root_.Path()).parent_path() / ("qx-outside-" + std::to_string(::getpid()));
  fs::create_directories(outside);
  fs::create_symlink(outside, fs::path(root_.Path()) / "Link");
  std::ofstream(outside / "Secret") << "x";

  RegistryKey key;
  // Covers dot names, climbing paths, forward slashes, empty parts at the start, end and middle,
  // and a link as the last part or on the way.
  for (const char16_t* path : {u"..", u".", u"a\\..\\..\\x", u"a/b", u"\\a", u"a\\", u"a\\\\b",
                               u"../x", u"Link", u"Link\\Sub"}) {
    SCOPED_TRACE(::testing::PrintToString(std::u16string(path).size()));
    EXPECT_NE(hive_.Create(path, &key), RegStatus::kOk);
    EXPECT_FALSE(key.IsOpen());
  }
  // The length is given because a string built from the pointer alone would end at the zero and
  // become the valid name "a".
  const std::u16string withZero(u"a\0b", 3);
  EXPECT_EQ(hive_.Create(withZero, &key), RegStatus::kBadName);
  EXPECT_NE(hive_.SetDword(u"../Escaped", 1), RegStatus::kOk);
  EXPECT_NE(hive_.DeleteKey(u".."), RegStatus::kOk);
  EXPECT_NE(hive_.DeleteValue(u"Link"), RegStatus::kOk);
  // Half of a surrogate pair has no UTF-8 form, so no file name can stand for it.
  const std::u16string unpaired(1, static_cast<char16_t>(0xD800));
  EXPECT_EQ(hive_.SetDword(unpaired, 1), RegStatus::kBadName);

  // Both "a\..\..\x" and "../x" would land here if their dots were followed.
  EXPECT_FALSE(fs::exists(fs::path(root_.Path()).parent_path() / "x"));
  EXPECT_FALSE(fs::exists(fs::path(root_.Path()).parent_path() / "Escaped"));
  EXPECT_TRUE(fs::exists(outside / "Secret"));
  EXPECT_TRUE(fs::is_symlink(fs::path(root_.Path()) / "Link"));
  fs::remove_all(outside);
}

// Does without the fixture, whose SetUp expects the hive to open. The variable is changed after
// the root is set up, so opening must use its present value and must not create the folder.
TEST(RegistryRootTest, MissingRootMeansNoStore) {
  test::TempRegistryRoot root;
  ::setenv(kRegistryRootVariable, (root.Path() + "/absent").c_str(), 1);
  RegistryKey hive;
  EXPECT_EQ(RegistryKey::OpenLocalMachine(&hive), RegStatus::kNotFound);
}

}  // namespace
}  // namespace qx

/*
 * Exercises named shared memory blocks: their contents, access bits, system names and the moment a
 * name disappears. Other programs are played by forked children, which report back through exit
 * codes or pipes. An owner that crashes is a child leaving through _exit while it still holds its
 * block, since no destructor runs then. Apart from the class's own methods, the tests look at the
 * objects under /dev/shm to see what is really there.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/guid.h"
#include "support/fake_platform.h"

namespace qx {
namespace {

// A fresh GUID keeps tests and parallel runs from meeting, and a name left by an aborted run from
// making Create report kExists. EXPECT is used because ASSERT cannot stand in a function that
// returns a value.
std::u16string UniqueName() {
  Guid guid{};
  EXPECT_TRUE(CreateGuid(&guid));
  return u"Global\\QxTest." + GuidToString(guid);
}

// Looks with stat instead of Open, because Open removes a leftover name and would change what is
// being checked. SystemName starts with a slash, so the folder is given without one.
bool SystemObjectExists(std::u16string_view name) {
  struct stat st {};
  return ::stat(("/dev/shm" + SharedMemory::SystemName(name)).c_str(), &st) == 0;
}

// Runs body in a child process and returns its exit code.
template <typename Body>
int InChild(Body body) {
  // The child leaves with _exit so that it neither runs the remaining tests nor flushes output
  // buffers copied from the parent. Failed expectations in the child would not reach the parent,
  // so body reports by its return value.
  const pid_t pid = ::fork();
  if (pid == 0) _exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SharedMemoryTest, CreatesAZeroedBlockThatAnotherProcessSees) {
  const std::u16string name = UniqueName();
  SharedMemoryStatus status{};
  auto owner = SharedMemory::Create(name, 144, SharedMemoryAccess::kOwner, &status);
  ASSERT_EQ(status, SharedMemoryStatus::kOk);
  auto* bytes = static_cast<unsigned char*>(owner->Map());
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 144; ++i) ASSERT_EQ(bytes[i], 0);
  bytes[0] = 1;
  bytes[143] = 9;

  const int child = InChild([&] {
    SharedMemoryStatus s{};
    // Opened with true because the child writes to the view below; the opens in this file that
    // write nothing pass false.
    auto reader = SharedMemory::Open(name, 144, true, &s);
    // Exit codes tell the failures apart: 10 plus the status for a failed open, 2 for a wrong
    // view.
    if (!reader) return 10 + static_cast<int>(s);
    auto* view = static_cast<unsigned char*>(reader->Map());
    if (view == nullptr || view[0] != 1 || view[143] != 9) return 2;
    view[0] = 0;  // a reader of the same user may clear the ready word
    return 0;
  });
  EXPECT_EQ(child, 0);
  // The child's write shows in the parent's mapping, so both share one memory and not a copy.
  EXPECT_EQ(bytes[0], 0);
}

TEST(SharedMemoryTest, CreationFailsWhenTheNameIsTaken) {
  const std::u16string name = UniqueName();
  auto first = SharedMemory::Create(name, 144, SharedMemoryAccess::kOwner, nullptr);
  ASSERT_TRUE(first);
  SharedMemoryStatus status{};
  EXPECT_FALSE(SharedMemory::Create(name, 144, SharedMemoryAccess::kOwner, &status));
  EXPECT_EQ(status, SharedMemoryStatus::kExists);
}

TEST(SharedMemoryTest, ProgramsStartedAfterwardsDoNotInheritTheObject) {
  const std::u16string name = UniqueName();
  auto owner = SharedMemory::Create(name, 144, SharedMemoryAccess::kOwner, nullptr);
  ASSERT_TRUE(owner);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // A fork copies all descriptors, and only those marked close-on-exec vanish when the shell
  // starts. The shell then lists what it still has.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execl("/bin/sh", "sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done", nullptr);
    _exit(127);
  }
  ::close(out[1]);
  // The parent's write end is closed first, or read would never see the end of the pipe. Reading
  // comes before waitpid so that a long listing cannot fill the pipe and block the child.
  std::string listing;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    listing.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(listing.find("pipe:"), std::string::npos) << listing;  // the listing itself ran
  EXPECT_EQ(listing.find(SharedMemory::SystemName(name)), std::string::npos) << listing;
}

TEST(SharedMemoryTest, ModeIsOwnerOnlyUnlessGroupAccessIsAsked) {
  // With this umask a plain creation with 0660 would end up as 0600. The umask belongs to the
  // whole process, so it is put back at the end.
  const mode_t old = ::umask(0077);  // the group bits must not depend on the umask
  for (auto [access, mode] : {std::pair{SharedMemoryAccess::kOwner, 0600},
                              std::pair{SharedMemoryAccess::kOwnerAndGroup, 0660}}) {
    const std::u16string name = UniqueName();
    auto block = SharedMemory::Create(name, 144, access, nullptr);
    ASSERT_TRUE(block);
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm" + SharedMemory::SystemName(name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(mode));
  }
  ::umask(old);
}

TEST(SharedMemoryTest, ObjectIsGoneOnceNobodyHoldsItEvenAfterItsOwnerDied) {
  // Owner closes normally: the name goes.
  const std::u16string closed = UniqueName();
  SharedMemory::Create(closed, 144, SharedMemoryAccess::kOwner, nullptr).reset();
  SharedMemoryStatus status{};
  EXPECT_FALSE(SharedMemory::Open(closed, 144, false, &status));
  EXPECT_EQ(status, SharedMemoryStatus::kNotFound);

  // Owner dies without cleaning up: the leftover name counts as gone and is removed.
  const std::u16string dead = UniqueName();
  ASSERT_EQ(InChild([&] {
              auto block = SharedMemory::Create(dead, 144, SharedMemoryAccess::kOwner, nullptr);
              if (!block || !block->Map()) return 1;
              // Returning instead would destroy block on the way out and remove the name, which is
              // the normal close checked above.
              _exit(0);  // no destructor runs
            }),
            0);
  // Without this check the next open could fail merely because the name was already gone.
  ASSERT_TRUE(SystemObjectExists(dead));
  EXPECT_FALSE(SharedMemory::Open(dead, 144, false, &status));
  EXPECT_EQ(status, SharedMemoryStatus::kNotFound);
  EXPECT_FALSE(SystemObjectExists(dead));
}

// Two pipes fix the order: the owner fills the block and reports, the parent opens its reader, and
// only then may the owner die. waitpid makes sure it is dead before the block is opened again.
TEST(SharedMemoryTest, ObjectStaysWhileAReaderHoldsItAfterItsOwnerDied) {
  const std::u16string name = UniqueName();
  int toParent[2];
  int toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t owner = test::ForkTiedToParent();
  if (owner == 0) {
    auto block = SharedMemory::Create(name, 144, SharedMemoryAccess::kOwner, nullptr);
    static_cast<unsigned char*>(block->Map())[5] = 42;
    char c = 1;
    (void)!::write(toParent[1], &c, 1);
    (void)!::read(toChild[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  // Has to happen while the owner lives; afterwards the name would count as gone.
  auto reader = SharedMemory::Open(name, 144, false, nullptr);
  ASSERT_TRUE(reader);
  (void)!::write(toChild[1], &c, 1);
  ::waitpid(owner, nullptr, 0);

  SharedMemoryStatus status{};
  // At this point reader is the only holder, and it alone must keep the name open to newcomers.
  auto another = SharedMemory::Open(name, 144, false, &status);
  ASSERT_TRUE(another) << static_cast<int>(status);
  EXPECT_EQ(static_cast<const unsigned char*>(another->Map())[5], 42);
  another.reset();
  reader.reset();  // the last holder takes the name with it
  EXPECT_FALSE(SystemObjectExists(name));
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

TEST(SharedMemoryTest, OpenRefusesAnObjectSmallerThanAsked) {
  const std::u16string name = UniqueName();
  // Both 16 and 144 bytes fit in one memory page, so mapping would not reveal the difference; the
  // size itself must be compared.
  auto owner = SharedMemory::Create(name, 16, SharedMemoryAccess::kOwner, nullptr);
  ASSERT_TRUE(owner);
  SharedMemoryStatus status{};
  EXPECT_FALSE(SharedMemory::Open(name, 144, false, &status));
  EXPECT_EQ(status, SharedMemoryStatus::kTooSmall);
}

TEST(SharedMemoryTest, DistinctNamesMapToDistinctSystemNames) {
  // The backslash, code 0x5C, is written as %5C, while braces and dots stay as they are.
  EXPECT_EQ(SharedMemory::SystemName(u"Global\\Maker.{A}"), "/Global%5CMaker.{A}");
  EXPECT_NE(SharedMemory::SystemName(u"a/b"), SharedMemory::SystemName(u"a\\b"));
  // The search starts at 1 to pass over the leading slash, the only one a system name may have.
  EXPECT_EQ(SharedMemory::SystemName(u"a/b").find('/', 1), std::string::npos);
  EXPECT_EQ(SharedMemory::SystemName(u""), "");
}

}  // namespace
}  // namespace qx

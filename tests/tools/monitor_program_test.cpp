// The monitor program, run as a separate process against a registry root of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/metering/metering_block.h"
#include "platform/guid.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/wide_string.h"
#include "tests/tools/program_fixture.h"

namespace qx::tools {
namespace {

namespace fs = std::filesystem;

class MonitorProgramTest : public ProgramTest {
 protected:
  int Monitor(const std::string& args) { return Run(args, QX_MONITOR_PROGRAM); }
};

TEST_F(MonitorProgramTest, SwitchesMeteringOnAndReadsAnnouncedBlocks) {
  ASSERT_EQ(Monitor("list"), 0) << err_;
  EXPECT_EQ(out_, "no live processor announced\n");
  ASSERT_EQ(Monitor("enable"), 0) << err_;
  RegistryKey hive;
  RegistryKey key;
  ASSERT_EQ(RegistryKey::OpenLocalMachine(&hive), RegStatus::kOk);
  ASSERT_EQ(hive.Open(kMeteringKeyPath, &key), RegStatus::kOk);
  std::uint32_t enable = 0;
  ASSERT_EQ(key.GetDword(kEnableMeteringValue, &enable), RegStatus::kOk);
  EXPECT_EQ(enable, 1u);

  // A processor's announcement with a block holding one publication. Block names are
  // machine-wide: a fresh GUID keeps runs of this test in other processes apart.
  Guid fresh{};
  ASSERT_TRUE(CreateGuid(&fresh));
  const std::u16string guid = GuidToString(fresh);
  const std::u16string name = kMeteringObjectPrefix + guid;
  auto block =
      SharedMemory::Create(name, sizeof(MeteringBlock), SharedMemoryAccess::kOwner, nullptr);
  ASSERT_TRUE(block);
  auto* view = static_cast<MeteringBlock*>(block->Map());
  view->input[0] = {1, 0.5f};
  view->output[0] = {1, 1.0f};
  view->load = 0.25;
  view->ready = 1;
  RegistryKey instance;
  ASSERT_EQ(key.Create(u"GFX\\" + guid, &instance), RegStatus::kOk);
  ASSERT_EQ(instance.SetString(kMeteringObjectNameValue, name), RegStatus::kOk);

  ASSERT_EQ(Monitor("list"), 0) << err_;
  std::string guidText;
  ASSERT_TRUE(Utf16ToUtf8(guid, &guidText));
  EXPECT_NE(out_.find("GFX " + guidText), std::string::npos) << out_;
  ASSERT_EQ(Monitor("watch --seconds 0.2 --interval 20"), 0) << err_;
  EXPECT_NE(out_.find("-6.0"), std::string::npos) << out_;  // 0.5 is -6.0 dBFS
  EXPECT_NE(out_.find("load 0.2500"), std::string::npos) << out_;
  EXPECT_EQ(view->ready, 0);  // read and handed back

  // The processor goes away while the monitor watches.
  std::thread leave([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    RegistryKey gfx;
    if (key.Open(u"GFX", &gfx) == RegStatus::kOk) {
      gfx.Open(guid, &instance);
      instance.DeleteValue(kMeteringObjectNameValue);
      instance.Close();
      gfx.DeleteKey(guid);
    }
  });
  const int status = Monitor("watch --seconds=0.5 --interval=20");
  leave.join();
  ASSERT_EQ(status, 0) << err_;
  EXPECT_NE(out_.find("GFX " + guidText + " ended"), std::string::npos) << out_;
}

TEST_F(MonitorProgramTest, EnableCreatesAMissingRegistryOwnerOnlyOrSaysWhatToRun) {
  const std::string fresh = Path("machine/var/registry");
  ::setenv(kRegistryRootVariable, fresh.c_str(), 1);
  ASSERT_EQ(Monitor("enable"), 0) << err_;
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Monitor("disable"), 0) << err_;

  // Where the folder cannot be made (a file in the way stops root too; the permission
  // check only others), the message names the command that makes it.
  std::ofstream(Path("file")) << "in the way";
  fs::create_directories(Path("locked"));
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    std::string root;
    const char* reason;
  };
  std::vector<Case> cases = {{Path("file/registry"), "Not a directory"}};
  if (::geteuid() != 0) cases.push_back({Path("locked/registry"), "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    ::setenv(kRegistryRootVariable, c.root.c_str(), 1);
    EXPECT_EQ(Monitor("enable"), 1);
    ExpectOneLine("qalvex64_monitor");
    EXPECT_NE(err_.find(c.reason), std::string::npos) << err_;
    EXPECT_NE(err_.find("run: sudo install -d -m 0700 -o "), std::string::npos) << err_;
    EXPECT_NE(err_.find(" " + c.root + "\n"), std::string::npos) << err_;
  }
  fs::permissions(Path("locked"), fs::perms::owner_all);
  ::setenv(kRegistryRootVariable, root_.Path().c_str(), 1);
}

// Key folders that another user made in this user's store (root, running a processor once with
// the same root) take none of this user's announcements: enable and list name them.
TEST_F(MonitorProgramTest, EnableAndListNameTheFoldersThisUserMayNotWrite) {
  const std::string store = Path("store");
  const std::string metering = store + "/Software/Morvane/LevelMetering";
  fs::create_directories(metering + "/GFX");
  ::setenv(kRegistryRootVariable, store.c_str(), 1);
  // As root the folders are root's and the monitor runs as nobody; otherwise the folders are
  // made read-only, which keeps their owner out as well.
  const bool root = ::geteuid() == 0;
  const std::string as = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  auto monitor = [&](const std::string& args) {
    return Shell(as + QX_MONITOR_PROGRAM + " " + args + " > " + Path("stdout.txt") + " 2> " +
                 Path("stderr.txt"));
  };
  if (root) {
    for (const std::string& folder :
         {store, store + "/Software", store + "/Software/Morvane", metering}) {
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    if (monitor("--version") != 0) GTEST_SKIP() << "cannot run the monitor as nobody";
  }
  auto lock = [&](const std::string& folder, bool locked) {
    if (root) {
      ASSERT_EQ(::chown(folder.c_str(), locked ? 0 : 65534, locked ? 0 : 65534), 0);
    } else {
      fs::permissions(folder, locked ? fs::perms::owner_read | fs::perms::owner_exec
                                     : fs::perms::owner_all);
    }
  };
  auto expectNamed = [&](const std::string& folder) {
    ExpectOneLine("qalvex64_monitor");
    EXPECT_NE(err_.find(" " + folder + " belongs to "), std::string::npos) << err_;
    EXPECT_NE(err_.find("sudo chown -R "), std::string::npos) << err_;
  };

  lock(metering + "/GFX", true);
  ASSERT_EQ(monitor("enable"), 0) << err_;
  EXPECT_EQ(out_, "metering enabled for processors created from now on\n");
  expectNamed(metering + "/GFX");
  EXPECT_NE(err_.find("are not announced"), std::string::npos) << err_;
  ASSERT_EQ(monitor("list"), 0) << err_;
  EXPECT_EQ(out_, "no live processor announced\n");
  expectNamed(metering + "/GFX");

  // The metering key itself: the switch cannot be set, and the uppermost folder is named.
  lock(metering, true);
  EXPECT_EQ(monitor("enable"), 1);
  expectNamed(metering);
  EXPECT_NE(err_.find("cannot write the metering switch"), std::string::npos) << err_;
  ASSERT_EQ(monitor("list"), 0) << err_;
  expectNamed(metering);  // the LFX key would be made there

  lock(metering, false);
  lock(metering + "/GFX", false);
  ASSERT_EQ(monitor("list"), 0) << err_;
  EXPECT_EQ(err_, "");
  ::setenv(kRegistryRootVariable, root_.Path().c_str(), 1);
}

TEST_F(MonitorProgramTest, RefusesBadNumbersAndUnknownWords) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"watch --seconds abc", "(above 0, at most 1000000000)"},
      {"watch --seconds -1", "(above 0, at most 1000000000)"},
      {"watch --seconds 0", "bad value '0'"},
      {"watch --interval 0", "(1 to 60000)"},
      {"watch --interval 2.5", "(1 to 60000)"},
      {"watch --interval 10x", "(1 to 60000)"},
      {"watch --seconds", "needs a value"},
      {"enable --seconds 3", "go with watch only"},
      {"list --interval 100", "go with watch only"},
      {"list --group", "goes with enable only"},
      {"look", "unknown command"},
      {"--bogus", "unknown option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Monitor(c.args), 1);
    ExpectOneLine("qalvex64_monitor");
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }

  // Without a registry, watching says only that, with no heading before it.
  ::setenv(kRegistryRootVariable, Path("none").c_str(), 1);
  EXPECT_EQ(Monitor("watch --seconds 0.1"), 1);
  ExpectOneLine("qalvex64_monitor");
  EXPECT_NE(err_.find("no registry at"), std::string::npos) << err_;
  EXPECT_EQ(out_, "");
  ::setenv(kRegistryRootVariable, root_.Path().c_str(), 1);
}

TEST_F(MonitorProgramTest, HelpGoesToStandardOutputAlone) {
  for (const char* help : {"-h", "--help"}) {
    SCOPED_TRACE(help);
    ASSERT_EQ(Monitor(help), 0) << err_;
    EXPECT_EQ(out_.rfind("usage: qalvex64_monitor ", 0), 0u) << out_;
    EXPECT_EQ(err_, "");
  }
}

TEST_F(MonitorProgramTest, WatchStopsAtItsTimeEvenWithALongerInterval) {
  ASSERT_EQ(Monitor("enable"), 0) << err_;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Monitor("watch --seconds 0.2 --interval 20000"), 0) << err_;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_NE(out_.find("no publication seen"), std::string::npos) << out_;
}

}  // namespace
}  // namespace qx::tools

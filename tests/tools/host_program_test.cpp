// The host program, run as a separate process on small files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/metering/metering_block.h"
#include "platform/guid.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/wide_string.h"
#include "support/fake_platform.h"
#include "tools/wav_file.h"

#ifndef QX_HOST_PROGRAM
#error "QX_HOST_PROGRAM names the built host program"
#endif
#ifndef QX_MONITOR_PROGRAM
#error "QX_MONITOR_PROGRAM names the built monitor program"
#endif
#ifndef QX_DEMO_DIR
#error "QX_DEMO_DIR names the folder of the shipped demo files"
#endif

namespace qx::tools {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qx-host-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program with the arguments; returns its exit code, stderr in err_.
  int Run(const std::string& args, const char* program = QX_HOST_PROGRAM) {
    const fs::path errFile = dir_ / "stderr.txt";
    const std::string command = std::string(program) + " " + args + " > " +
                                (dir_ / "stdout.txt").string() + " 2> " + errFile.string();
    const int status = std::system(command.c_str());
    err_ = ReadText(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Stdout() const { return ReadText(dir_ / "stdout.txt"); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Demo(const std::string& name) const { return std::string(QX_DEMO_DIR) + "/" + name; }

  void WriteAudio(const std::string& name, int channels, int frames) {
    Audio a;
    a.sampleRate = 48000;
    a.channels = channels;
    a.frames = frames;
    a.samples.assign(static_cast<std::size_t>(channels * frames), 0.25f);
    std::string error;
    ASSERT_TRUE(WriteWav(Path(name), a, &error)) << error;
  }

  // The programs inherit it through the environment: no run reads or writes the machine's
  // own store.
  test::TempRegistryRoot root_;
  fs::path dir_;
  std::string err_;
};

TEST_F(HostProgramTest, ProcessesTheDemoThroughBothRoadsAlike) {
  ASSERT_EQ(Run("-p " + Demo("preset.txt") + " " + Demo("signal.wav") + " " + Path("object.wav")),
            0)
      << err_;
  ASSERT_EQ(
      Run("--flat -p " + Demo("preset.txt") + " " + Demo("signal.wav") + " " + Path("flat.wav")), 0)
      << err_;
  Audio in, object, flat;
  std::string error;
  ASSERT_TRUE(ReadWav(Demo("signal.wav"), &in, &error));
  ASSERT_TRUE(ReadWav(Path("object.wav"), &object, &error));
  ASSERT_TRUE(ReadWav(Path("flat.wav"), &flat, &error));
  EXPECT_EQ(object.frames, in.frames);
  EXPECT_EQ(object.channels, 2);
  EXPECT_NE(object.samples, in.samples);    // the preset's stages changed the sound
  EXPECT_EQ(object.samples, flat.samples);  // one engine, the same calls
  std::ifstream out(dir_ / "stdout.txt");
  std::stringstream text;
  text << out.rdbuf();
  EXPECT_NE(text.str().find("meter block"), std::string::npos);
  EXPECT_NE(text.str().find("load"), std::string::npos);
}

TEST_F(HostProgramTest, BypassAndOtherChannelCountsRemapOnly) {
  WriteAudio("six.wav", 6, 100);
  ASSERT_EQ(Run("--bypass --out-channels 2 " + Path("six.wav") + " " + Path("two.wav")), 0) << err_;
  Audio two;
  std::string error;
  ASSERT_TRUE(ReadWav(Path("two.wav"), &two, &error));
  EXPECT_EQ(two.channels, 2);
  EXPECT_EQ(two.samples, std::vector<float>(200, 0.25f));
}

TEST_F(HostProgramTest, ErrorsEndWithOneLineAndLeaveAnExistingOutputAlone) {
  WriteAudio("nine.wav", 9, 10);
  WriteAudio("good.wav", 2, 10);
  std::ofstream(Path("not.wav")) << "RIFF? no";
  std::ofstream(Path("bad.txt")) << "0x0A nonsense\n";
  const std::string existing = Path("existing.wav");
  std::ofstream(existing) << "keep me";
  const std::string cases[] = {
      Path("absent.wav") + " " + existing,                                   // missing input
      Path("not.wav") + " " + existing,                                      // unreadable WAV
      Path("nine.wav") + " " + existing,                                     // 9 channels
      "-p " + Path("absent.txt") + " " + Path("good.wav") + " " + existing,  // missing block
      "-p " + Path("bad.txt") + " " + Path("good.wav") + " " + existing,     // bad block
      "--flat --out-channels 1 " + Path("good.wav") + " " + existing,
      "--frames 0 " + Path("good.wav") + " " + existing,
      Path("good.wav") + " " + Path("no-such-folder/out.wav"),
  };
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args), 1);
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_EQ(err_.rfind("qalvex64_host: ", 0), 0u) << err_;
    std::ifstream kept(existing);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "keep me");
  }
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
  }
}

TEST_F(HostProgramTest, MonitorSwitchesMeteringOnAndReadsAnnouncedBlocks) {
  ASSERT_EQ(Run("enable", QX_MONITOR_PROGRAM), 0) << err_;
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

  ASSERT_EQ(Run("list", QX_MONITOR_PROGRAM), 0) << err_;
  std::string guidText;
  ASSERT_TRUE(Utf16ToUtf8(guid, &guidText));
  EXPECT_NE(Stdout().find("GFX " + guidText), std::string::npos) << Stdout();
  ASSERT_EQ(Run("watch --seconds 0.2 --interval 20", QX_MONITOR_PROGRAM), 0) << err_;
  EXPECT_NE(Stdout().find("-6.0"), std::string::npos) << Stdout();  // 0.5 is -6.0 dBFS
  EXPECT_NE(Stdout().find("load 0.2500"), std::string::npos) << Stdout();
  EXPECT_EQ(view->ready, 0);  // read and handed back
}

}  // namespace
}  // namespace qx::tools

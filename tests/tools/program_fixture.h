// Runs the built programs as separate processes, in a temporary folder of the test's own and
// with a registry root of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fake_platform.h"

#ifndef QX_HOST_PROGRAM
#error "QX_HOST_PROGRAM names the built host program"
#endif
#ifndef QX_MONITOR_PROGRAM
#error "QX_MONITOR_PROGRAM names the built monitor program"
#endif

namespace qx::tools {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qx-prog-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs a shell command line that starts with the program; stdout and stderr land in out_ and
  // err_ unless the line redirects them itself. Returns the exit status.
  int Run(const std::string& args, const char* program = QX_HOST_PROGRAM) {
    const std::string command = std::string(program) + " " + args + " > " + Path("stdout.txt") +
                                " 2> " + Path("stderr.txt");
    return Shell(command);
  }
  int Shell(const std::string& command) {
    std::filesystem::remove(dir_ / "stdout.txt");
    std::filesystem::remove(dir_ / "stderr.txt");
    const int status = std::system(command.c_str());
    out_ = ReadText(dir_ / "stdout.txt");
    err_ = ReadText(dir_ / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Exactly one line on standard error, from the program.
  void ExpectOneLine(const char* program) const {
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_EQ(err_.rfind(std::string(program) + ": ", 0), 0u) << err_;
  }

  // The programs inherit it through the environment: no run touches the machine's own store.
  test::TempRegistryRoot root_;
  std::filesystem::path dir_;
  std::string out_;
  std::string err_;
};

}  // namespace qx::tools

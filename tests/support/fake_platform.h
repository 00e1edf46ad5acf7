// Fakes for the platform stand-ins: a clock that tests move by hand and a registry root in a
// temporary folder; and a guard for forked test children.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/registry.h"

namespace qx::test {

// Installed while it lives. Counter reads and the frequency query can be made to fail. Any
// thread may read it.
class FakeClock : public ClockSource {
 public:
  FakeClock() { SetClockSource(this); }
  ~FakeClock() override { SetClockSource(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  bool PerformanceFrequency(std::int64_t* ticksPerSecond) override {
    if (failFrequency) return false;
    *ticksPerSecond = frequency;
    return true;
  }
  bool PerformanceCounter(std::int64_t* value) override {
    if (failCounter) return false;
    *value = ticks.fetch_add(ticksPerRead);
    return true;
  }
  std::uint32_t Milliseconds() override { return milliseconds; }

  std::atomic<std::int64_t> frequency{1000000};
  std::atomic<std::int64_t> ticks{0};
  std::atomic<std::int64_t> ticksPerRead{0};  // added after each counter read
  std::atomic<std::uint32_t> milliseconds{0};
  std::atomic<bool> failFrequency{false};
  std::atomic<bool> failCounter{false};
};

// A fresh registry root for the test, removed afterwards; restores the environment. The root
// sits in a private folder of its own, so a test may look beside it for what must not escape.
class TempRegistryRoot {
 public:
  TempRegistryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qx-registry-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      folder_ = pattern;
      path_ = folder_ + "/hive";
      std::error_code ignored;
      std::filesystem::create_directory(path_, ignored);
    }
    if (const char* old = std::getenv(kRegistryRootVariable)) {
      hadOld_ = true;
      old_ = old;
    }
    ::setenv(kRegistryRootVariable, path_.c_str(), 1);
  }
  ~TempRegistryRoot() {
    if (hadOld_)
      ::setenv(kRegistryRootVariable, old_.c_str(), 1);
    else
      ::unsetenv(kRegistryRootVariable);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  TempRegistryRoot(const TempRegistryRoot&) = delete;
  TempRegistryRoot& operator=(const TempRegistryRoot&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  std::string old_;
  bool hadOld_ = false;
};

// Called first in a forked child: the child is killed when the test process ends, so that a
// failed assertion in the parent cannot leave it waiting forever (holding the test's output
// open, which keeps the test runner waiting too).
inline void DieWithParent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) _exit(1);
}

// fork(), with the child tied to this process by DieWithParent.
inline pid_t ForkTiedToParent() {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) DieWithParent(parent);
  return pid;
}

}  // namespace qx::test

// qalvex64_monitor: shows the level meters of live stream processors. Each processor with
// metering on announces its shared block in the registry; the monitor reads a block while its
// ready word is 1 and clears the word to ask for the next publication.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/metering/metering_block.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/wide_string.h"

namespace {

using namespace qx;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "qalvex64_monitor: %s\n", message.c_str());
  std::exit(1);
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  return Utf16ToUtf8(text, &out) ? out : std::string("?");
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: qalvex64_monitor [watch] [--seconds S] [--interval MS]\n"
               "       qalvex64_monitor list\n"
               "       qalvex64_monitor enable [--group] | disable\n"
               "The registry lives under $%s (default %s).\n",
               kRegistryRootVariable, kDefaultRegistryRoot);
}

RegistryKey OpenHive() {
  RegistryKey hive;
  if (RegistryKey::OpenLocalMachine(&hive) != RegStatus::kOk) {
    const char* root = std::getenv(kRegistryRootVariable);
    Die(std::string("no registry at ") +
        (root != nullptr && *root != '\0' ? root : kDefaultRegistryRoot));
  }
  return hive;
}

void SetEnabled(bool enable, bool group) {
  RegistryKey hive = OpenHive();
  RegistryKey key;
  if (hive.Create(kMeteringKeyPath, &key) != RegStatus::kOk ||
      key.SetDword(kEnableMeteringValue, enable ? 1u : 0u) != RegStatus::kOk ||
      (enable && key.SetDword(kMeteringGroupAccessValue, group ? 1u : 0u) != RegStatus::kOk)) {
    Die("cannot write the metering switch");
  }
  std::printf("metering %s for processors created from now on\n", enable ? "enabled" : "disabled");
}

struct Announcement {
  std::string kind;  // GFX or LFX
  std::u16string guid;
  std::u16string objectName;
};

std::vector<Announcement> ListAnnouncements() {
  std::vector<Announcement> found;
  RegistryKey hive = OpenHive();
  RegistryKey meteringKey;
  if (hive.Open(kMeteringKeyPath, &meteringKey) != RegStatus::kOk) return found;
  for (const char16_t* kind : {kGfxSubKey, kLfxSubKey}) {
    RegistryKey kindKey;
    if (meteringKey.Open(kind, &kindKey) != RegStatus::kOk) continue;
    std::u16string child;
    for (std::uint32_t i = 0; kindKey.EnumKey(i, &child) == RegStatus::kOk; ++i) {
      RegistryKey instance;
      std::u16string name;
      if (kindKey.Open(child, &instance) == RegStatus::kOk &&
          instance.GetString(kMeteringObjectNameValue, kMaxMeteringObjectNameBytes, &name) ==
              RegStatus::kOk &&
          IsMeteringAnnouncement(child, name)) {
        found.push_back({Narrow(kind), child, name});
      }
    }
  }
  return found;
}

std::string Level(const MeteringRecord& r) {
  if (r.present == 0) return "   --  ";
  char text[16];
  if (r.peak <= 0.0f) {
    std::snprintf(text, sizeof text, " -inf  ");
  } else {
    std::snprintf(text, sizeof text, "%6.1f ", 20.0 * std::log10(static_cast<double>(r.peak)));
  }
  return text;
}

void Watch(double seconds, int intervalMs) {
  std::map<std::u16string, std::unique_ptr<SharedMemory>> open;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::printf("peaks in dBFS, slots L R C LFE BL BR SL SR; load = processing time / audio time\n");
  bool any = false;
  while (seconds <= 0 || std::chrono::steady_clock::now() < end) {
    const std::vector<Announcement> announced = ListAnnouncements();
    // Blocks whose processor went away are let go, so that nothing keeps them alive.
    for (auto held = open.begin(); held != open.end();) {
      const bool listed =
          std::any_of(announced.begin(), announced.end(),
                      [&](const Announcement& a) { return a.objectName == held->first; });
      held = listed ? std::next(held) : open.erase(held);
    }
    for (const Announcement& a : announced) {
      auto it = open.find(a.objectName);
      if (it == open.end()) {
        SharedMemoryStatus status{};
        auto block = SharedMemory::Open(a.objectName, sizeof(MeteringBlock), true, &status);
        if (!block || block->Map() == nullptr) continue;
        it = open.emplace(a.objectName, std::move(block)).first;
      }
      auto* view = static_cast<MeteringBlock*>(it->second->View());
      std::atomic_ref<std::int32_t> ready(view->ready);
      if (ready.load(std::memory_order_acquire) != 1) continue;
      std::string in;
      std::string out;
      for (int s = 0; s < 8; ++s) {
        in += Level(view->input[s]);
        out += Level(view->output[s]);
      }
      const double load = view->load;
      ready.store(0, std::memory_order_release);
      std::printf("%s %s\n  in  %s\n  out %s\n  load %.4f\n", a.kind.c_str(),
                  Narrow(a.guid).c_str(), in.c_str(), out.c_str(), load);
      std::fflush(stdout);
      any = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
  }
  if (!any) std::printf("no publication seen\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = "watch";
  double seconds = 0;
  int intervalMs = 250;
  bool group = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      Usage(stdout);
      return 0;
    } else if (a == "watch" || a == "list" || a == "enable" || a == "disable") {
      command = a;
    } else if (a == "--group") {
      group = true;
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--interval" && i + 1 < argc) {
      intervalMs = std::clamp(std::atoi(argv[++i]), 1, 60000);
    } else {
      Usage(stderr);
      return 1;
    }
  }
  if (command == "enable" || command == "disable") {
    SetEnabled(command == "enable", group);
  } else if (command == "list") {
    for (const Announcement& a : ListAnnouncements()) {
      std::printf("%s %s %s\n", a.kind.c_str(), Narrow(a.guid).c_str(),
                  Narrow(a.objectName).c_str());
    }
  } else {
    Watch(seconds, intervalMs);
  }
  return 0;
}

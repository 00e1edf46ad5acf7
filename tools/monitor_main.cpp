// qalvex64_monitor: shows the level meters of live stream processors. Each processor with
// metering on announces its shared block in the registry; the monitor reads a block while its
// ready word is 1 and clears the word to ask for the next publication.
#include <getopt.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

#ifndef QX_VERSION
#define QX_VERSION "unknown"
#endif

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
               "  watch        show the live processors' peaks and load (until interrupted, or\n"
               "               for S seconds), every MS milliseconds (default 250)\n"
               "  list         the announced processors\n"
               "  enable       switch metering on for processors created from now on (--group:\n"
               "               the owner's group may read the meter blocks too); creates the\n"
               "               registry when it can\n"
               "  disable      switch it off\n"
               "The registry lives under $%s (default %s).\n",
               kRegistryRootVariable, kDefaultRegistryRoot);
}

// The store's root as the registry finds it.
std::string RegistryRoot() {
  const char* root = ::secure_getenv(kRegistryRootVariable);
  return root != nullptr && *root != '\0' ? root : kDefaultRegistryRoot;
}

RegistryKey OpenHive() {
  RegistryKey hive;
  if (RegistryKey::OpenLocalMachine(&hive) != RegStatus::kOk) {
    Die("no registry at " + RegistryRoot() + " (qalvex64_monitor enable creates it)");
  }
  return hive;
}

// Creates the folders of the store's root that are missing, owner-only; when the system does
// not let this user, says what to run instead.
void CreateRoot() {
  const std::string root = RegistryRoot();
  std::string path;
  std::size_t at = 0;
  while (at != std::string::npos) {
    const std::size_t next = root.find('/', at + 1);
    path = root.substr(0, next);
    at = next;
    if (path.empty() || ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) continue;
    const int error = errno;
    const passwd* user = ::getpwuid(::getuid());
    const std::string name = user != nullptr ? user->pw_name : std::to_string(::getuid());
    Die("cannot create the registry at " + root + " (" + path + ": " + std::strerror(error) +
        "); run: sudo install -d -m 0700 -o " + name + " " + root);
  }
}

std::string UserName(uid_t uid) {
  const passwd* user = ::getpwuid(uid);
  return user != nullptr ? user->pw_name : std::to_string(uid);
}

// The folder of a key under the store's root.
std::string KeyFolder(std::u16string_view keyPath) {
  std::string path = Narrow(keyPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return RegistryRoot() + "/" + path;
}

// Where making the key would write: its own folder when it exists, else the nearest folder
// above it that does (down to the root).
std::string WriteFolderOf(const std::string& keyFolder) {
  const std::string root = RegistryRoot();
  std::string path = keyFolder;
  struct stat st {};
  while (path.size() > root.size() && ::lstat(path.c_str(), &st) != 0) {
    path.erase(path.rfind('/'));
  }
  return path;
}

// A folder of the metering keys that this user may not write (another user, root most often,
// made it), where processors of this user must write to announce themselves: the kind keys,
// and with withSwitch the metering key (where the switch lives). Of several, the uppermost,
// so that one change of owner mends them all. Empty when there is none.
std::string UnwritableFolder(bool withSwitch, uid_t* owner) {
  std::vector<std::string> folders;
  if (withSwitch) folders.push_back(WriteFolderOf(KeyFolder(kMeteringKeyPath)));
  for (const char16_t* kind : {kGfxSubKey, kLfxSubKey}) {
    folders.push_back(WriteFolderOf(KeyFolder(std::u16string(kMeteringKeyPath) + u"\\" + kind)));
  }
  std::string found;
  for (const std::string& folder : folders) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || ::access(folder.c_str(), R_OK | W_OK | X_OK) == 0) {
      continue;
    }
    if (found.empty() || folder.size() < found.size()) {
      found = folder;
      *owner = st.st_uid;
    }
  }
  return found;
}

// "FOLDER belongs to OWNER and is not writable by USER", and what to run.
std::string Unwritable(const std::string& folder, uid_t owner, const std::string& consequence) {
  const std::string user = UserName(::getuid());
  return folder + " belongs to " + UserName(owner) + " and is not writable by " + user +
         consequence + " (run: sudo chown -R " + user + " " + folder + ")";
}

void WarnUnwritable() {
  uid_t owner = 0;
  const std::string folder = UnwritableFolder(false, &owner);
  if (folder.empty()) return;
  const std::string text =
      Unwritable(folder, owner, ": processors of " + UserName(::getuid()) + " are not announced");
  std::fprintf(stderr, "qalvex64_monitor: warning: %s\n", text.c_str());
}

void SetEnabled(bool enable, bool group) {
  RegistryKey hive;
  if (RegistryKey::OpenLocalMachine(&hive) != RegStatus::kOk) {
    if (!enable) {
      std::printf("metering is off (no registry at %s)\n", RegistryRoot().c_str());
      return;
    }
    CreateRoot();
    hive = OpenHive();
  }
  RegistryKey key;
  if (hive.Create(kMeteringKeyPath, &key) != RegStatus::kOk ||
      key.SetDword(kEnableMeteringValue, enable ? 1u : 0u) != RegStatus::kOk ||
      (enable && key.SetDword(kMeteringGroupAccessValue, group ? 1u : 0u) != RegStatus::kOk)) {
    uid_t owner = 0;
    const std::string folder = UnwritableFolder(true, &owner);
    Die("cannot write the metering switch in the registry at " + RegistryRoot() +
        (folder.empty() ? "" : ": " + Unwritable(folder, owner, "")));
  }
  std::printf("metering %s for processors created from now on\n", enable ? "enabled" : "disabled");
  std::fflush(stdout);
  if (enable) WarnUnwritable();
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
    // One listing of the key: a walk by index would list it again for every entry.
    std::vector<std::u16string> children;
    if (kindKey.EnumKeys(&children) != RegStatus::kOk) continue;
    for (const std::u16string& child : children) {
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
  std::map<std::u16string, std::string> seen;  // object name: "GFX {GUID}"
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(seconds));
  OpenHive();  // a missing registry is the only line, without the heading
  std::printf("peaks in dBFS, slots L R C LFE BL BR SL SR; load = processing time / audio time\n");
  std::fflush(stdout);
  bool any = false;
  while (seconds <= 0 || std::chrono::steady_clock::now() < end) {
    const std::vector<Announcement> announced = ListAnnouncements();
    auto listed = [&](const std::u16string& objectName) {
      return std::any_of(announced.begin(), announced.end(),
                         [&](const Announcement& a) { return a.objectName == objectName; });
    };
    // Blocks whose processor went away are let go, so that nothing keeps them alive.
    for (auto held = open.begin(); held != open.end();) {
      held = listed(held->first) ? std::next(held) : open.erase(held);
    }
    for (auto gone = seen.begin(); gone != seen.end();) {
      if (listed(gone->first)) {
        ++gone;
        continue;
      }
      std::printf("%s ended\n", gone->second.c_str());
      std::fflush(stdout);
      gone = seen.erase(gone);
    }
    for (const Announcement& a : announced) {
      auto it = open.find(a.objectName);
      if (it == open.end()) {
        SharedMemoryStatus status{};
        auto block = SharedMemory::Open(a.objectName, sizeof(MeteringBlock), true, &status);
        if (!block || block->Map() == nullptr) continue;
        it = open.emplace(a.objectName, std::move(block)).first;
      }
      const std::string title = a.kind + " " + Narrow(a.guid);
      seen.emplace(a.objectName, title);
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
      std::printf("%s\n  in  %s\n  out %s\n  load %.4f\n", title.c_str(), in.c_str(), out.c_str(),
                  load);
      std::fflush(stdout);
      any = true;
    }
    // The last look comes no later than the time asked for.
    auto wake = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs);
    if (seconds > 0) wake = std::min(wake, end);
    std::this_thread::sleep_until(wake);
  }
  if (!any) std::printf("no publication seen\n");
}

// A number of the option's range, or the program ends with the reason.
double ParseNumber(const char* text, const char* option, double low, double high, bool whole) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(v >= low && v <= high) ||
      (whole && v != static_cast<double>(static_cast<long long>(v)))) {
    char range[64];
    if (whole) {
      std::snprintf(range, sizeof range, "%.0f to %.0f", low, high);
    } else {
      std::snprintf(range, sizeof range, "above 0, at most %.0f", high);
    }
    Die(std::string("bad value '") + text + "' for " + option + " (" + range + ")");
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  enum : int { kSeconds = 256, kInterval, kGroup, kVersion };
  static const option kLong[] = {{"seconds", required_argument, nullptr, kSeconds},
                                 {"interval", required_argument, nullptr, kInterval},
                                 {"group", no_argument, nullptr, kGroup},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, kVersion},
                                 {nullptr, 0, nullptr, 0}};
  double seconds = 0;  // 0: until interrupted
  int intervalMs = 250;
  bool group = false;
  bool watchOption = false;
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, ":h", kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case kSeconds:
        seconds = ParseNumber(optarg, "--seconds", 1e-3, 1e9, false);
        watchOption = true;
        break;
      case kInterval:
        intervalMs = static_cast<int>(ParseNumber(optarg, "--interval", 1, 60000, true));
        watchOption = true;
        break;
      case kGroup:
        group = true;
        break;
      case 'h':
        Usage(stdout);
        return 0;
      case kVersion:
        std::printf("qalvex64_monitor %s\n", QX_VERSION);
        return 0;
      case ':':
        Die(std::string("option ") + argv[optind - 1] + " needs a value (see --help)");
      default:
        Die(std::string("unknown option ") + argv[optind - 1] + " (see --help)");
    }
  }
  if (argc - optind > 1) Die("one command at most (see --help)");
  const std::string command = optind < argc ? argv[optind] : "watch";
  if (watchOption && command != "watch") Die("--seconds and --interval go with watch only");
  if (group && command != "enable") Die("--group goes with enable only");
  if (command == "enable" || command == "disable") {
    SetEnabled(command == "enable", group);
  } else if (command == "list") {
    const std::vector<Announcement> announced = ListAnnouncements();
    if (announced.empty()) std::printf("no live processor announced\n");
    for (const Announcement& a : announced) {
      std::printf("%s %s %s\n", a.kind.c_str(), Narrow(a.guid).c_str(),
                  Narrow(a.objectName).c_str());
    }
    std::fflush(stdout);
    WarnUnwritable();
  } else if (command == "watch") {
    Watch(seconds, intervalMs);
  } else {
    Die("unknown command '" + command + "' (see --help)");
  }
  return 0;
}

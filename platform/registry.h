// The machine registry, kept as a folder tree so that every process of the machine sees one
// store: a key is a folder, a value a file holding its type and data. The store's root is
// kRegistryRootVariable when that is set (a process running with raised privileges ignores
// it), else kDefaultRegistryRoot; the root itself stands for the machine-wide hive. Names are
// UTF-16; a key path separates its names with backslashes. No name may be empty, ".", "..",
// or hold '/' or a zero, so nothing reaches outside the root, and no folder or file on the way
// may be a symbolic link.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

inline constexpr const char* kRegistryRootVariable = "QALVEX64_REGISTRY_ROOT";
inline constexpr const char* kDefaultRegistryRoot = "/var/lib/qalvex64/registry";

enum class RegStatus : std::int32_t {
  kOk = 0,
  kNotFound,   // no such key or value (or no store at all)
  kBadName,    // a name that the store does not take
  kWrongType,  // a value of another type or size
  kMoreData,   // a value larger than the caller's limit
  kNotEmpty,   // a key that still has sub-keys
  kFailed,     // any other failure of the file system
};

enum class RegType : std::uint32_t { kString = 1, kDword = 4 };

// One open key. Movable, closes itself.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(RegistryKey&& other) noexcept;
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // The machine-wide hive at the store's root (read from the environment at each call).
  static RegStatus OpenLocalMachine(RegistryKey* out);

  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  RegStatus Open(std::u16string_view path, RegistryKey* out) const;
  // Opens the key, creating it and any missing key on the path.
  RegStatus Create(std::u16string_view path, RegistryKey* out) const;

  RegStatus GetDword(std::u16string_view name, std::uint32_t* out) const;
  // A string value of at most maxBytes bytes (UTF-16, terminating zero included).
  RegStatus GetString(std::u16string_view name, std::size_t maxBytes, std::u16string* out) const;
  RegStatus SetDword(std::u16string_view name, std::uint32_t value) const;
  // Stores the text with its terminating zero.
  RegStatus SetString(std::u16string_view name, std::u16string_view text) const;
  RegStatus DeleteValue(std::u16string_view name) const;

  // The name of the index-th sub-key in name order; kNotFound past the last one. Each call
  // lists the whole key: walk a key with EnumKeys instead.
  RegStatus EnumKey(std::uint32_t index, std::u16string* name) const;
  // Every sub-key's name in name order, from one listing of the key.
  RegStatus EnumKeys(std::vector<std::u16string>* names) const;
  // Deletes a sub-key (one name) with its values; it must have no sub-keys of its own.
  RegStatus DeleteKey(std::u16string_view name) const;

  // Test seam: while set, DeleteValue and DeleteKey fail with kFailed.
  static void SetDeleteFailure(bool fail);

 private:
  explicit RegistryKey(int fd) : fd_(fd) {}
  RegStatus OpenPath(std::u16string_view path, bool create, RegistryKey* out) const;

  int fd_ = -1;
};

}  // namespace qx

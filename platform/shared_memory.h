// Named shared memory between processes of the machine (POSIX shared memory objects).
//
// Lifetime follows the named-object rule of the host platform: an object exists while some
// process holds it. Every holder (the creator and each opener) keeps a shared lock on it; an
// opener that can take the exclusive lock knows nobody holds it, so the name counts as gone
// (and is removed), even when its creator died without cleaning up. The last holder to close
// removes the name.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qx {

enum class SharedMemoryStatus {
  kOk = 0,
  kNotFound,      // no such object, or nobody holds it any more
  kExists,        // creation: the name is already taken
  kAccessDenied,  // the object belongs to another user or group
  kBadName,
  kTooSmall,  // the object is smaller than the caller expects
  kFailed,
};

enum class SharedMemoryAccess {
  kOwner,          // read and write for the creating user only
  kOwnerAndGroup,  // also read and write for the creator's group
};

class SharedMemory {
 public:
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Creates a zero-filled object of the given size; fails with kExists if the name is taken.
  // The descriptor is not inherited across exec.
  static std::unique_ptr<SharedMemory> Create(std::u16string_view name, std::size_t size,
                                              SharedMemoryAccess access,
                                              SharedMemoryStatus* status);
  // Opens a live object of at least the given size, for reading or for reading and writing.
  static std::unique_ptr<SharedMemory> Open(std::u16string_view name, std::size_t size,
                                            bool writable, SharedMemoryStatus* status);

  // Maps the first size bytes (as opened); null on failure. One view per object.
  void* Map();
  void Unmap();
  void* View() const { return view_; }

  // The system's name of the object for a platform name (for diagnostics and tests).
  static std::string SystemName(std::u16string_view name);

 private:
  SharedMemory(int fd, std::string systemName, std::size_t size, bool writable)
      : fd_(fd), systemName_(std::move(systemName)), size_(size), writable_(writable) {}

  int fd_;
  std::string systemName_;
  std::size_t size_;
  bool writable_;
  void* view_ = nullptr;
};

}  // namespace qx

#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/wide_string.h"

namespace qx {
namespace {

SharedMemoryStatus FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return SharedMemoryStatus::kNotFound;
    case EEXIST:
      return SharedMemoryStatus::kExists;
    case EACCES:
    case EPERM:
      return SharedMemoryStatus::kAccessDenied;
    case ENAMETOOLONG:
    case EINVAL:
      return SharedMemoryStatus::kBadName;
    default:
      return SharedMemoryStatus::kFailed;
  }
}

void Report(SharedMemoryStatus* status, SharedMemoryStatus value) {
  if (status != nullptr) *status = value;
}

}  // namespace

std::string SharedMemory::SystemName(std::u16string_view name) {
  std::string utf8;
  if (name.empty() || !Utf16ToUtf8(name, &utf8)) return {};
  // One leading slash and no other; path separators and '%' are escaped so that distinct
  // names stay distinct.
  std::string result = "/";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == '%' || b < 0x20) {
      result.push_back('%');
      result.push_back(kHex[b >> 4]);
      result.push_back(kHex[b & 0xF]);
    } else {
      result.push_back(c);
    }
  }
  if (result.size() > 255) return {};
  return result;
}

std::unique_ptr<SharedMemory> SharedMemory::Create(std::u16string_view name, std::size_t size,
                                                   SharedMemoryAccess access,
                                                   SharedMemoryStatus* status) {
  const std::string systemName = SystemName(name);
  if (systemName.empty() || size == 0) {
    Report(status, SharedMemoryStatus::kBadName);
    return nullptr;
  }
  const mode_t mode = access == SharedMemoryAccess::kOwnerAndGroup ? 0660 : 0600;
  const int fd = ::shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    Report(status, FromErrno(errno));
    return nullptr;
  }
  // The mode is set again past the umask; the creator holds the object from here on.
  if (::fchmod(fd, mode) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int error = errno;
    ::shm_unlink(systemName.c_str());
    ::close(fd);
    Report(status, FromErrno(error));
    return nullptr;
  }
  Report(status, SharedMemoryStatus::kOk);
  return std::unique_ptr<SharedMemory>(new SharedMemory(fd, systemName, size, true));
}

std::unique_ptr<SharedMemory> SharedMemory::Open(std::u16string_view name, std::size_t size,
                                                 bool writable, SharedMemoryStatus* status) {
  const std::string systemName = SystemName(name);
  if (systemName.empty() || size == 0) {
    Report(status, SharedMemoryStatus::kBadName);
    return nullptr;
  }
  const int fd = ::shm_open(systemName.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
  if (fd < 0) {
    Report(status, FromErrno(errno));
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Nobody holds it: the object is gone; take its leftover name away.
    ::shm_unlink(systemName.c_str());
    ::close(fd);
    Report(status, SharedMemoryStatus::kNotFound);
    return nullptr;
  }
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    // Another opener holds the exclusive lock while it finds the object unheld.
    ::close(fd);
    Report(status, SharedMemoryStatus::kNotFound);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) < size) {
    ::close(fd);
    Report(status, SharedMemoryStatus::kTooSmall);
    return nullptr;
  }
  Report(status, SharedMemoryStatus::kOk);
  return std::unique_ptr<SharedMemory>(new SharedMemory(fd, systemName, size, writable));
}

void* SharedMemory::Map() {
  if (view_ != nullptr) return view_;
  void* view =
      ::mmap(nullptr, size_, writable_ ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) return nullptr;
  view_ = view;
  return view_;
}

void SharedMemory::Unmap() {
  if (view_ != nullptr) ::munmap(view_, size_);
  view_ = nullptr;
}

SharedMemory::~SharedMemory() {
  Unmap();
  // The last holder removes the name. Only a holder that gets the exclusive lock is the last;
  // openers racing with this see the object as gone either way.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) ::shm_unlink(systemName_.c_str());
  ::close(fd_);
}

}  // namespace qx

// Binary file reading by a wide (UTF-16) path: the runtime's open / read / seek / close, as the
// impulse-response loader uses them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// A file opened for binary reading. Only regular files open: a FIFO, a device or a directory
// is refused without blocking.
class WidePathFile {
 public:
  WidePathFile() = default;
  WidePathFile(const WidePathFile&) = delete;
  WidePathFile& operator=(const WidePathFile&) = delete;
  ~WidePathFile();

  // `path` holds `count` code units without the terminating zero. A path with an unpaired
  // surrogate or a zero unit does not open.
  bool Open(const char16_t* path, std::size_t count);
  // Reads up to `count` items of `itemSize` bytes; returns the number of whole items read. The
  // bytes of a trailing partial item are consumed but not stored.
  std::size_t Read(void* dst, std::size_t itemSize, std::size_t count);
  // Moves the position `bytes` forward from the current one.
  bool SeekForward(std::uint32_t bytes);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace qx

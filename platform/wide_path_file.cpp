/*
 * Reads regular files through a descriptor opened from a UTF-16 path, with fd_ at -1 while none is
 * open. Open drops any earlier file first, even if it then fails. Read and SeekForward share one
 * file position, so each carries on where the last one stopped.
 */
#include "platform/wide_path_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/read_fully.h"
#include "platform/wide_string.h"

namespace qx {

WidePathFile::~WidePathFile() { Close(); }

bool WidePathFile::Open(const char16_t* path, std::size_t count) {
  Close();
  const std::u16string_view wide(path, count);
  std::string name;
  if (count == 0 || wide.find(u'\0') != std::u16string_view::npos || !Utf16ToUtf8(wide, &name)) {
    return false;
  }
  // Non-blocking open, so a FIFO without a writer or a device cannot hold the caller; only a
  // regular file is kept.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  // Only the open needed the flag; ReadFully would take a would-block error for the end of the
  // data.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  fd_ = fd;
  return true;
}

std::size_t WidePathFile::Read(void* dst, std::size_t itemSize, std::size_t count) {
  if (fd_ < 0 || itemSize == 0 || count == 0) return 0;
  const std::size_t want = itemSize * count;
  std::vector<unsigned char> bytes(want);
  const std::size_t got = ReadFully(fd_, bytes.data(), want);
  // Ten bytes read as 4-byte items give 2 items.
  const std::size_t items = got / itemSize;
  std::memcpy(dst, bytes.data(), items * itemSize);
  return items;
}

bool WidePathFile::SeekForward(std::uint32_t bytes) {
  if (fd_ < 0) return false;
  // Seeking past the end succeeds; the next Read then returns 0.
  return ::lseek(fd_, static_cast<off_t>(bytes), SEEK_CUR) >= 0;
}

void WidePathFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace qx

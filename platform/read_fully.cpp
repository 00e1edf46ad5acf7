/*
 * Calls read in a loop until the buffer is full, because a single call may return fewer bytes than
 * asked for.
 */
#include "platform/read_fully.h"

#include <unistd.h>

#include <cerrno>

namespace qx {

std::size_t ReadFully(int fd, void* dst, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(dst);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace qx

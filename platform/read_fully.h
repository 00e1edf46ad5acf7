// Whole reads from a file descriptor.
#pragma once

#include <cstddef>

namespace qx {

// Reads until size bytes have arrived, the file ends or a read fails (an interrupted read is
// retried); returns the bytes read.
std::size_t ReadFully(int fd, void* dst, std::size_t size);

}  // namespace qx

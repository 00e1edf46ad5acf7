#include "platform/debug_output.h"

#include <unistd.h>

#include "platform/wide_string.h"

namespace qx {
namespace {

std::mutex gCaptureMutex;
DebugOutputCapture* gCapture = nullptr;

}  // namespace

void OutputDebugString(std::u16string_view message) {
  {
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    if (gCapture != nullptr) {
      gCapture->Append(message);
      return;
    }
  }
  std::string text;
  if (!Utf16ToUtf8(message, &text)) text = "(malformed debug message)\n";
  // The whole message in one write (the loop only finishes a short write), so that messages
  // of several threads do not interleave.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

DebugOutputCapture::DebugOutputCapture() {
  std::lock_guard<std::mutex> lock(gCaptureMutex);
  previous_ = gCapture;
  gCapture = this;
}

DebugOutputCapture::~DebugOutputCapture() {
  std::lock_guard<std::mutex> lock(gCaptureMutex);
  gCapture = previous_;
}

std::u16string DebugOutputCapture::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

void DebugOutputCapture::Append(std::u16string_view message) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_.append(message);
}

}  // namespace qx

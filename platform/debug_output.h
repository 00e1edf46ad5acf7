// Debugger output: messages for a developer watching the process, written to standard error
// as UTF-8. Tests capture them instead.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace qx {

void OutputDebugString(std::u16string_view message);

// While one of these lives, messages are collected here and not written to standard error.
class DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  std::u16string Text() const;
  void Append(std::u16string_view message);

 private:
  mutable std::mutex mutex_;
  std::u16string text_;
  DebugOutputCapture* previous_;
};

}  // namespace qx

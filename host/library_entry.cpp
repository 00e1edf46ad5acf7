// The library's load and unload hooks run the entry hook, as the platform's loader would.
#include "host/flat_interface.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
  qx::DllMain(nullptr, qx::kProcessAttach, nullptr);
}

__attribute__((destructor)) void OnLibraryUnload() {
  qx::DllMain(nullptr, qx::kProcessDetach, nullptr);
}

}  // namespace

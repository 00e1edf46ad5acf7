// Start-up of the parameter-road targets: the processors they make find no metering switch.
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qx::fuzz::UseEmptyRegistry();
  return 0;
}

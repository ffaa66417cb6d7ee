// libFuzzer's way in. Built once for each surface.
#include "fuzz/surfaces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qel::fuzz::QEL_SURFACE({data, size});
  return 0;
}

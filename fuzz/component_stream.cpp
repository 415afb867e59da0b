// The component stream alone (what the two packing layers hold), so that the fuzzer
// reaches its reader without inflating anything.
#include <cstddef>
#include <cstdint>

#include "ComponentStream.h"
#include "LayoutError.h"

using namespace qelvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    ReadComponentSequence(QByteArrayView(data, static_cast<qsizetype>(size)));
  } catch (const LayoutError&) {
  }
  return 0;
}

// The packed layout as the program reads it: two packed blocks, one inside the other,
// around a component stream. Damage must end in LayoutError, never in a crash.
#include <cstddef>
#include <cstdint>

#include "ComponentStream.h"
#include "LayoutError.h"
#include "PackedBlock.h"

using namespace qelvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const QByteArray outer = UnpackBlock(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    ReadComponentSequence(UnpackBlock(outer));
  } catch (const LayoutError&) {
  }
  return 0;
}

// The layout's text form; what parses is printed again.
#include <cstddef>
#include <cstdint>

#include "LayoutError.h"
#include "LayoutText.h"

using namespace qelvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const ComponentSequence sequence =
        ParseLayoutText(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    PrintLayoutText(sequence);
  } catch (const LayoutTextError&) {
    // The parser's own error: the line and what is wrong with it.
  } catch (const LayoutError&) {
  }
  return 0;
}

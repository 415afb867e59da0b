#pragma once
// A frame shown smaller than it came: scaled down in its own YUV layout (box filter) and
// only then converted, so the conversion touches the shown pixels alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FrameFormat.h"

namespace qelvane {

class TFrameScaler {
 public:
  // Writes the frame, scaled to width × height, as 32-bit rows (TRgbLayout::BGRA32) into
  // `dst`. The frame must fit (FrameFits). Scratch memory is kept for the next frame, so a
  // stream of one size allocates only once.
  void ScaleToBgra(const uint8_t* buffer, const TFrameFormat& format, int width, int height, uint8_t* dst,
                   int dstStride);

 private:
  std::vector<uint8_t> FFull;   // the whole frame in a layout libyuv scales
  std::vector<uint8_t> FSmall;  // the scaled frame
};

}  // namespace qelvane

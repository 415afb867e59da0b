/*
 * Holds a packed 24-bit picture and fills it from caller buffers, whole frames or bands of rows.
 * Each copy is checked against the buffer's length before the bitmap is resized, so a refused
 * frame leaves the old content. Every change made here raises the generation.
 */
#include "Bitmap.h"

#include <algorithm>
#include <cstring>

namespace qelvane {

void TBitmap::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // Bumped even when the geometry is unchanged, so each call counts as a change for anything that
  // compares generations.
  ++FGeneration;
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  // A new geometry drops the old pixels and starts from zeros.
  FPixels.assign(static_cast<size_t>(width) * 3 * height, 0);
}

void TBitmap::Fill(uint8_t value) {
  std::fill(FPixels.begin(), FPixels.end(), value);
  ++FGeneration;
}

bool TBitmap::Fits(const uint8_t* buffer, size_t length, int width, int height, int stride) {
  if (!buffer || width <= 0 || height <= 0 || stride < width * 3) return false;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  // The last row needs only its pixel bytes, not a full stride: width 2, height 3 and stride 8
  // need 8 × 2 + 6 = 22 bytes.
  return length >= static_cast<size_t>(stride) * (height - 1) + rowBytes;
}

bool TBitmap::CopyFrom(const uint8_t* buffer, size_t length, int width, int height, int stride) {
  if (!Fits(buffer, length, width, height, stride)) return false;
  SetSize(width, height);
  CopyRows(buffer, stride, 0, height);
  return true;
}

void TBitmap::CopyRows(const uint8_t* buffer, int stride, int first, int count) {
  const size_t rowBytes = static_cast<size_t>(Stride());
  ++FGeneration;
  const uint8_t* from = buffer + static_cast<size_t>(first) * stride;
  // When the source rows are packed like ours, all count rows are one contiguous block and take a
  // single copy.
  if (static_cast<size_t>(stride) == rowBytes) {
    std::memcpy(Row(first), from, rowBytes * count);
  } else {
    for (int y = 0; y < count; ++y) std::memcpy(Row(first + y), from + static_cast<size_t>(y) * stride, rowBytes);
  }
}

bool TBitmap::CopyFrame(const uint8_t* buffer, size_t length, const TFrameFormat& format) {
  if (!FrameFits(buffer, length, format)) return false;
  SetSize(format.Width, format.Height);
  ConvertRows(buffer, format, 0, format.Height);
  return true;
}

void TBitmap::CopyFrom(const TBitmap& other) {
  SetSize(other.FWidth, other.FHeight);
  // The generation goes up twice here, once in SetSize and once after the pixels are assigned.
  FPixels = other.FPixels;
  ++FGeneration;
}

}  // namespace qelvane

#include "Bitmap.h"

#include <algorithm>
#include <cstring>

namespace qelvane {

void TBitmap::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  FPixels.assign(static_cast<size_t>(width) * 3 * height, 0);
}

void TBitmap::Fill(uint8_t value) { std::fill(FPixels.begin(), FPixels.end(), value); }

bool TBitmap::CopyFrom(const uint8_t* buffer, size_t length, int width, int height, int stride) {
  if (!buffer || width <= 0 || height <= 0 || stride < width * 3) return false;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  const size_t needed = static_cast<size_t>(stride) * (height - 1) + rowBytes;
  if (length < needed) return false;
  SetSize(width, height);
  if (static_cast<size_t>(stride) == rowBytes) {
    std::memcpy(FPixels.data(), buffer, rowBytes * height);
  } else {
    for (int y = 0; y < height; ++y)
      std::memcpy(Row(y), buffer + static_cast<size_t>(y) * stride, rowBytes);
  }
  return true;
}

void TBitmap::CopyFrom(const TBitmap& other) {
  SetSize(other.FWidth, other.FHeight);
  FPixels = other.FPixels;
}

}  // namespace qelvane

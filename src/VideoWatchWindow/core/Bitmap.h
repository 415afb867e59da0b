#pragma once
// A 24-bit picture as the analysis sees it: blue, green, red per pixel, row 0 on top,
// rows packed without padding. Its lock stands for the canvas lock of a drawing surface.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "FrameFormat.h"

namespace qelvane {

class TBitmap {
 public:
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Stride() const { return FWidth * 3; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }

  // Counts the changes made through this class (not those written through Row()).
  uint64_t Generation() const { return FGeneration; }

  // Reallocates only when the geometry changes, so a bitmap reused frame after frame
  // costs no allocation.
  void SetSize(int width, int height);
  void Fill(uint8_t value);

  uint8_t* Row(int y) { return FPixels.data() + static_cast<size_t>(y) * Stride(); }
  const uint8_t* Row(int y) const { return FPixels.data() + static_cast<size_t>(y) * Stride(); }
  const std::vector<uint8_t>& Pixels() const { return FPixels; }

  // Copies a frame whose rows are `stride` bytes apart; only the first 3 × width bytes
  // of each row are read. False when the buffer is missing or too short: the bitmap
  // then keeps its previous content.
  bool CopyFrom(const uint8_t* buffer, size_t length, int width, int height, int stride);
  // Whether CopyFrom would accept such a frame.
  static bool Fits(const uint8_t* buffer, size_t length, int width, int height, int stride);
  // Copies rows [first, first + count) of a frame that fits and has this bitmap's size.
  void CopyRows(const uint8_t* buffer, int stride, int first, int count);
  // The same for a frame of any supported layout, converted on the way (FrameFormat.h).
  bool CopyFrame(const uint8_t* buffer, size_t length, const TFrameFormat& format);
  void ConvertRows(const uint8_t* buffer, const TFrameFormat& format, int first, int count) {
    ConvertFrameRows(buffer, format, first, count, Row(first), Stride());
    // Called for every band of a frame, right after its stores: a locked increment would
    // wait for all of them to drain. The frame thread, holding the canvas lock, is the
    // only writer here.
    FGeneration.store(FGeneration.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  void CopyFrom(const TBitmap& other);

  std::mutex& CanvasLock() const { return FLock; }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint8_t> FPixels;
  std::atomic<uint64_t> FGeneration{0};
  mutable std::mutex FLock;
};

}  // namespace qelvane

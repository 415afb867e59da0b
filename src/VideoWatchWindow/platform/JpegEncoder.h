#pragma once
// Compresses 24-bit BGR pictures to JPEG in memory with libjpeg-turbo, reusing one
// compressor for every picture.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qelvane {

class TJpegEncoder {
 public:
  // `optimizeCoding` builds Huffman tables for each picture: a quarter smaller at low
  // qualities, a few tenths of a millisecond more per picture.
  explicit TJpegEncoder(int quality = 75, bool optimizeCoding = false);
  ~TJpegEncoder();
  TJpegEncoder(const TJpegEncoder&) = delete;
  TJpegEncoder& operator=(const TJpegEncoder&) = delete;

  // Encodes a picture (3 bytes per pixel in blue, green, red order, rows `stride` bytes
  // apart, row 0 on top) into out[0, capacity). Returns the length of the JPEG data, or 0
  // when it did not fit or the library failed.
  size_t Encode(const uint8_t* bgr, int width, int height, int stride, uint8_t* out, size_t capacity);

  // A capacity that holds any picture of this size.
  static size_t Capacity(int width, int height);

 private:
  struct TState;
  std::unique_ptr<TState> F;
  int FQuality;
  bool FOptimizeCoding;
};

}  // namespace qelvane

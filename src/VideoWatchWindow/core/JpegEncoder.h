#pragma once
// Compresses 24-bit BGR pictures to baseline JPEG in memory with libjpeg-turbo: the one
// encoder of the program (snapshot files, the virtual camera's MJPG frames). It keeps its
// compressor, and the caller's buffer grows as a picture needs, so pictures of a size
// already seen allocate nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qelvane {

class TJpegEncoder {
 public:
  // Quality 1 … 100 (clamped). `optimizeCoding` builds Huffman tables for each picture: a
  // quarter smaller at low qualities, a few tenths of a millisecond more per picture.
  explicit TJpegEncoder(int quality = 75, bool optimizeCoding = false);
  ~TJpegEncoder();
  TJpegEncoder(const TJpegEncoder&) = delete;
  TJpegEncoder& operator=(const TJpegEncoder&) = delete;

  void SetQuality(int quality);

  // Encodes a picture (3 bytes per pixel in blue, green, red order, rows `stride` bytes
  // apart, row 0 on top) into `out`, which is resized to the JPEG data. False with `error`
  // set when libjpeg failed.
  bool Encode(const uint8_t* bgr, int width, int height, int stride, std::vector<uint8_t>& out, std::string& error);

 private:
  struct TState;
  std::unique_ptr<TState> F;
  int FQuality;
  bool FOptimizeCoding;
};

}  // namespace qelvane

#pragma once
// A delivered frame as it comes from the platform, in one of the pixel layouts that are
// converted straight into the analysis's 24-bit bitmap (libyuv), and that conversion.
// A frame is one buffer; its planes lie at offsets into it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelvane {

enum class TPixelFormat : uint8_t {
  BGR,   // 3 bytes a pixel: blue, green, red (the bitmap's own layout)
  RGB,   // 3 bytes a pixel: red, green, blue
  BGRx,  // 4 bytes a pixel: blue, green, red, unused or alpha
  I420,  // planar Y, U, V; chroma halved both ways
  YV12,  // planar Y, V, U; chroma halved both ways
  I422,  // planar Y, U, V; chroma halved across
  I444,  // planar Y, U, V; full chroma
  NV12,  // Y plane, then interleaved U V halved both ways
  NV21,  // Y plane, then interleaved V U halved both ways
  YUY2,  // packed Y0 U Y1 V
  UYVY,  // packed U Y0 V Y1
};

// The YUV colour matrix and range of a frame in a YUV layout, as its caps say.
enum class TYuvMatrix : uint8_t { BT601, BT709, BT2020 };

// Geometry and layout of a delivered frame. Packed layouts use plane 0 alone; rows are
// `Stride` bytes apart (the platform may pad them).
struct TFrameFormat {
  int Width = 0;
  int Height = 0;
  int Stride = 0;  // of plane 0
  TPixelFormat Pixel = TPixelFormat::BGR;
  // Planes 1 and 2: offset from the start of the buffer and row stride.
  size_t Offset1 = 0, Offset2 = 0;
  int Stride1 = 0, Stride2 = 0;
  TYuvMatrix Matrix = TYuvMatrix::BT601;
  bool FullRange = false;  // JPEG is full range; video usually limited (16–235)
};

// Whether a buffer of `length` bytes holds the whole frame.
bool FrameFits(const uint8_t* buffer, size_t length, const TFrameFormat& format);
// The layouts frames are converted into: the analysis's 24-bit bitmap, and 32-bit rows
// with an opaque fourth byte (a QImage of Format_RGB32), which the preview draws fastest.
enum class TRgbLayout : uint8_t { BGR24, BGRA32 };

// Converts rows [first, first + count) of a frame that fits into rows `dst` of `layout`
// (`dstStride` bytes apart, row `first` at `dst`). Allocates nothing.
void ConvertFrameRows(const uint8_t* buffer, const TFrameFormat& format, int first, int count, uint8_t* dst,
                      int dstStride, TRgbLayout layout = TRgbLayout::BGR24);
// Converts a frame that fits into a 32-bit picture (BGRA32) of another size, nearest pixel:
// only the rows the picture shows are converted, one at a time through `row` (scratch
// that grows once to a row of the frame).
void ConvertFrameScaled(const uint8_t* buffer, const TFrameFormat& format, uint8_t* dst, int dstStride, int dstWidth,
                        int dstHeight, std::vector<uint8_t>& row);
const char* PixelFormatName(TPixelFormat format);

}  // namespace qelvane

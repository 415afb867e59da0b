// Frames of any supported layout into 24-bit BGR or 32-bit BGRA rows with libyuv.
// (libyuv's "RGB24" is blue, green, red in memory, its "RAW" red, green, blue; its "ARGB"
// is B, G, R, A.)
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <cstring>

#include "FrameFormat.h"

namespace qelvane {

namespace {

int BytesPerPixel(TPixelFormat f) {
  switch (f) {
    case TPixelFormat::BGR:
    case TPixelFormat::RGB: return 3;
    case TPixelFormat::BGRx: return 4;
    case TPixelFormat::YUY2:
    case TPixelFormat::UYVY: return 2;
    default: return 1;  // the Y plane of planar layouts
  }
}

// Rows and bytes per row of planes 1 and 2 (0 when the layout has none).
void ChromaSize(const TFrameFormat& f, int& rows, int& rowBytes, bool& second) {
  const int halfW = (f.Width + 1) / 2, halfH = (f.Height + 1) / 2;
  second = true;
  switch (f.Pixel) {
    case TPixelFormat::I420:
    case TPixelFormat::YV12: rows = halfH; rowBytes = halfW; return;
    case TPixelFormat::I422: rows = f.Height; rowBytes = halfW; return;
    case TPixelFormat::I444: rows = f.Height; rowBytes = f.Width; return;
    case TPixelFormat::NV12:
    case TPixelFormat::NV21: rows = halfH; rowBytes = 2 * halfW; second = false; return;
    default: rows = 0; rowBytes = 0; second = false; return;
  }
}

bool PlaneFits(size_t length, size_t offset, int stride, int rows, int rowBytes) {
  if (rows <= 0) return true;
  if (stride < rowBytes) return false;
  return offset <= length && length - offset >= static_cast<size_t>(stride) * (rows - 1) + rowBytes;
}

const libyuv::YuvConstants* Constants(const TFrameFormat& f) {
  switch (f.Matrix) {
    case TYuvMatrix::BT709: return f.FullRange ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case TYuvMatrix::BT2020: return f.FullRange ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    case TYuvMatrix::BT601: break;
  }
  return f.FullRange ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

using PlanarToRgb = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int,
                           const libyuv::YuvConstants*, int, int);
using BiplanarToRgb = int (*)(const uint8_t*, int, const uint8_t*, int, uint8_t*, int, const libyuv::YuvConstants*,
                              int, int);

// libyuv's converters into one output layout, one per family of input layouts.
struct TConverters {
  PlanarToRgb I420, I422, I444;
  BiplanarToRgb NV12, NV21;
};

const TConverters& ConvertersFor(TRgbLayout layout) {
  static const TConverters bgr{libyuv::I420ToRGB24Matrix, libyuv::I422ToRGB24Matrix, libyuv::I444ToRGB24Matrix,
                               libyuv::NV12ToRGB24Matrix, libyuv::NV21ToRGB24Matrix};
  static const TConverters bgra{libyuv::I420ToARGBMatrix, libyuv::I422ToARGBMatrix, libyuv::I444ToARGBMatrix,
                                libyuv::NV12ToARGBMatrix, libyuv::NV21ToARGBMatrix};
  return layout == TRgbLayout::BGR24 ? bgr : bgra;
}

// Packed 4:2:2 rows through planar scratch on the stack, a chunk of pixels at a time.
void ConvertPacked422(const uint8_t* src, int srcStride, bool uyvy, const libyuv::YuvConstants* constants, int width,
                      int rows, uint8_t* dst, int dstStride, PlanarToRgb toRgb, int dstPixelBytes) {
  constexpr int kChunk = 1024;  // pixels, even
  uint8_t y[kChunk], u[kChunk / 2], v[kChunk / 2];
  for (int r = 0; r < rows; ++r) {
    const uint8_t* in = src + static_cast<size_t>(r) * srcStride;
    uint8_t* out = dst + static_cast<size_t>(r) * dstStride;
    for (int x = 0; x < width; x += kChunk) {
      const int n = std::min(kChunk, width - x);
      if (uyvy)
        libyuv::UYVYToI422(in + 2 * x, 0, y, 0, u, 0, v, 0, n, 1);
      else
        libyuv::YUY2ToI422(in + 2 * x, 0, y, 0, u, 0, v, 0, n, 1);
      toRgb(y, 0, u, 0, v, 0, out + dstPixelBytes * x, 0, constants, n, 1);
    }
  }
}

// 24- or 32-bit RGB input: copied or reordered.
void ConvertRgbRows(const uint8_t* src, const TFrameFormat& f, int count, uint8_t* dst, int dstStride,
                    TRgbLayout layout) {
  const int W = f.Width;
  if (layout == TRgbLayout::BGRA32) {
    switch (f.Pixel) {
      case TPixelFormat::BGR: libyuv::RGB24ToARGB(src, f.Stride, dst, dstStride, W, count); return;
      case TPixelFormat::RGB: libyuv::RAWToARGB(src, f.Stride, dst, dstStride, W, count); return;
      default:  // BGRx: the fourth byte may be anything, the picture is opaque
        libyuv::ARGBCopy(src, f.Stride, dst, dstStride, W, count);
        for (int r = 0; r < count; ++r)
          for (int x = 0; x < W; ++x) dst[static_cast<size_t>(r) * dstStride + 4 * x + 3] = 0xFF;
        return;
    }
  }
  switch (f.Pixel) {
    case TPixelFormat::BGR:
      if (f.Stride == dstStride) {
        std::memcpy(dst, src, static_cast<size_t>(dstStride) * count);
      } else {
        for (int r = 0; r < count; ++r)
          std::memcpy(dst + static_cast<size_t>(r) * dstStride, src + static_cast<size_t>(r) * f.Stride,
                      static_cast<size_t>(W) * 3);
      }
      return;
    case TPixelFormat::RGB: libyuv::RAWToRGB24(src, f.Stride, dst, dstStride, W, count); return;
    default: libyuv::ARGBToRGB24(src, f.Stride, dst, dstStride, W, count); return;  // BGRx
  }
}

}  // namespace

const char* PixelFormatName(TPixelFormat f) {
  static const char* const names[] = {"BGR", "RGB", "BGRx", "I420", "YV12", "Y42B", "Y444", "NV12", "NV21", "YUY2", "UYVY"};
  const auto i = static_cast<size_t>(f);
  return i < sizeof names / sizeof names[0] ? names[i] : "?";
}

bool FrameFits(const uint8_t* buffer, size_t length, const TFrameFormat& f) {
  if (!buffer || f.Width <= 0 || f.Height <= 0) return false;
  if (!PlaneFits(length, 0, f.Stride, f.Height, f.Width * BytesPerPixel(f.Pixel))) return false;
  if ((f.Pixel == TPixelFormat::YUY2 || f.Pixel == TPixelFormat::UYVY) &&
      !PlaneFits(length, 0, f.Stride, f.Height, 2 * ((f.Width + 1) / 2)))
    return false;
  int rows = 0, rowBytes = 0;
  bool second = false;
  ChromaSize(f, rows, rowBytes, second);
  if (!PlaneFits(length, f.Offset1, f.Stride1, rows, rowBytes)) return false;
  return !second || PlaneFits(length, f.Offset2, f.Stride2, rows, rowBytes);
}

void ConvertFrameRows(const uint8_t* buffer, const TFrameFormat& f, int first, int count, uint8_t* dst,
                      int dstStride, TRgbLayout layout) {
  if (count <= 0) return;
  const int W = f.Width;
  // Chroma halved vertically pairs rows: a band of several rows starting on an odd row is
  // converted from the row above it, which comes out as it already is. A lone row takes
  // its chroma row as it is.
  const bool pairs = f.Pixel == TPixelFormat::I420 || f.Pixel == TPixelFormat::YV12 ||
                     f.Pixel == TPixelFormat::NV12 || f.Pixel == TPixelFormat::NV21;
  if (pairs && (first & 1) && count > 1) {
    --first;
    ++count;
    dst -= dstStride;
  }
  const uint8_t* y = buffer + static_cast<size_t>(first) * f.Stride;
  const int chromaRow = pairs ? first / 2 : first;
  const uint8_t* p1 = buffer + f.Offset1 + static_cast<size_t>(chromaRow) * f.Stride1;
  const uint8_t* p2 = buffer + f.Offset2 + static_cast<size_t>(chromaRow) * f.Stride2;
  const TConverters& to = ConvertersFor(layout);
  const int pixelBytes = layout == TRgbLayout::BGR24 ? 3 : 4;
  switch (f.Pixel) {
    case TPixelFormat::BGR:
    case TPixelFormat::RGB:
    case TPixelFormat::BGRx: ConvertRgbRows(y, f, count, dst, dstStride, layout); return;
    case TPixelFormat::I420:
      to.I420(y, f.Stride, p1, f.Stride1, p2, f.Stride2, dst, dstStride, Constants(f), W, count);
      return;
    case TPixelFormat::YV12:  // V comes first: swap the planes back
      to.I420(y, f.Stride, p2, f.Stride2, p1, f.Stride1, dst, dstStride, Constants(f), W, count);
      return;
    case TPixelFormat::I422:
      to.I422(y, f.Stride, p1, f.Stride1, p2, f.Stride2, dst, dstStride, Constants(f), W, count);
      return;
    case TPixelFormat::I444:
      to.I444(y, f.Stride, p1, f.Stride1, p2, f.Stride2, dst, dstStride, Constants(f), W, count);
      return;
    case TPixelFormat::NV12: to.NV12(y, f.Stride, p1, f.Stride1, dst, dstStride, Constants(f), W, count); return;
    case TPixelFormat::NV21: to.NV21(y, f.Stride, p1, f.Stride1, dst, dstStride, Constants(f), W, count); return;
    case TPixelFormat::YUY2:
    case TPixelFormat::UYVY:
      ConvertPacked422(y, f.Stride, f.Pixel == TPixelFormat::UYVY, Constants(f), W, count, dst, dstStride, to.I422,
                       pixelBytes);
      return;
  }
}

void ConvertFrameScaled(const uint8_t* buffer, const TFrameFormat& f, uint8_t* dst, int dstStride, int dstWidth,
                        int dstHeight, std::vector<uint8_t>& row) {
  const int W = f.Width, H = f.Height;
  if (dstWidth <= 0 || dstHeight <= 0) return;
  if (dstWidth == W && dstHeight == H) {
    ConvertFrameRows(buffer, f, 0, H, dst, dstStride, TRgbLayout::BGRA32);
    return;
  }
  const bool sameWidth = dstWidth == W;
  if (!sameWidth) row.resize(static_cast<size_t>(W) * 4);
  int converted = -1;  // the source row the last output row came from
  for (int y = 0; y < dstHeight; ++y) {
    uint8_t* out = dst + static_cast<size_t>(y) * dstStride;
    // The source row under the middle of the output row.
    const int source = static_cast<int>((2 * int64_t{y} + 1) * H / (2 * int64_t{dstHeight}));
    if (source == converted) {  // enlarged: the row above is the same
      std::memcpy(out, out - dstStride, static_cast<size_t>(dstWidth) * 4);
      continue;
    }
    converted = source;
    if (sameWidth) {
      ConvertFrameRows(buffer, f, source, 1, out, dstStride, TRgbLayout::BGRA32);
      continue;
    }
    ConvertFrameRows(buffer, f, source, 1, row.data(), W * 4, TRgbLayout::BGRA32);
    libyuv::ARGBScale(row.data(), W * 4, W, 1, out, dstStride, dstWidth, 1, libyuv::kFilterNone);
  }
}

}  // namespace qelvane

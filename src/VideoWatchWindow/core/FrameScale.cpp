/*
 * Scales a frame to a requested size and writes it as 32-bit BGRA rows, scaling in the frame's YUV
 * layout where there is one so that colour conversion runs only on output pixels. ScaleToBgra
 * picks a route by layout. RGB layouts are converted to BGRA in FFull and then scaled. Packed
 * 4:2:2 is unpacked to I422 in FFull, scaled into FSmall and converted. Planar layouts are scaled
 * straight from the caller's buffer into FSmall and then converted. PlanarFormat and PlanarSize
 * describe the tightly packed buffers that FFull and FSmall hold.
 */
#include "FrameScale.h"

#include <libyuv/convert.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

#include <utility>

namespace qelvane {

namespace {

// Used by every scaling call below. It is a box filter, so a shrinking scale averages the source
// pixels that each output pixel covers.
constexpr auto kFilter = libyuv::kFilterBox;

// A planar frame of `pixel` (I420, I422, I444 or NV12/NV21) laid out in one buffer.
TFrameFormat PlanarFormat(TPixelFormat pixel, int width, int height, const TFrameFormat& colours) {
  // Copying the source format keeps Matrix and FullRange, so the scaled frame is converted with
  // the source's colour constants.
  TFrameFormat f = colours;
  f.Width = width;
  f.Height = height;
  f.Pixel = pixel;
  f.Stride = width;
  const bool halfRows = pixel == TPixelFormat::I420 || pixel == TPixelFormat::NV12 || pixel == TPixelFormat::NV21;
  const bool interleaved = pixel == TPixelFormat::NV12 || pixel == TPixelFormat::NV21;
  const int chromaWidth = pixel == TPixelFormat::I444 ? width : (width + 1) / 2;
  const int chromaRows = halfRows ? (height + 1) / 2 : height;
  // Example, I420 at 5×3: chromaWidth 3, chromaRows 2, Stride1 = Stride2 = 3, Offset1 = 15,
  // Offset2 = 21. For NV12 at 5×3 the interleaved row is 6 bytes.
  f.Stride1 = f.Stride2 = interleaved ? 2 * chromaWidth : chromaWidth;
  f.Offset1 = static_cast<size_t>(width) * height;
  // The interleaved layouts have no plane 2, so Offset2 stays 0 and is never read.
  f.Offset2 = interleaved ? 0 : f.Offset1 + static_cast<size_t>(f.Stride1) * chromaRows;
  return f;
}

size_t PlanarSize(const TFrameFormat& f) {
  // Bytes of one chroma plane. For NV12/NV21, Stride1 already counts both interleaved samples, so
  // the total below adds it once.
  const size_t chroma = f.Pixel == TPixelFormat::I444 ? static_cast<size_t>(f.Width) * f.Height
                        : f.Pixel == TPixelFormat::I422 ? static_cast<size_t>(f.Stride1) * f.Height
                                                        : static_cast<size_t>(f.Stride1) * ((f.Height + 1) / 2);
  const bool interleaved = f.Pixel == TPixelFormat::NV12 || f.Pixel == TPixelFormat::NV21;
  // Example: I420 at 5×3 gives 15 + 2·6 = 27 bytes. NV12 at 5×3 gives 15 + 12 = 27 bytes.
  return f.Offset1 + (interleaved ? chroma : 2 * chroma);
}

uint8_t* Plane(std::vector<uint8_t>& v, size_t offset) { return v.data() + offset; }

}  // namespace

void TFrameScaler::ScaleToBgra(const uint8_t* buffer, const TFrameFormat& f, int width, int height, uint8_t* dst,
                               int dstStride) {
  if (width <= 0 || height <= 0) return;
  const uint8_t* p1 = buffer + f.Offset1;
  const uint8_t* p2 = buffer + f.Offset2;
  TPixelFormat planar;
  switch (f.Pixel) {
    case TPixelFormat::BGR:
    case TPixelFormat::RGB:
    case TPixelFormat::BGRx: {
      // No YUV planes to scale: 32 bits first, then scaled into place.
      FFull.resize(static_cast<size_t>(f.Width) * 4 * f.Height);
      // The whole frame is converted at full size; only ARGBScale then shrinks or enlarges it.
      ConvertFrameRows(buffer, f, 0, f.Height, FFull.data(), f.Width * 4, TRgbLayout::BGRA32);
      libyuv::ARGBScale(FFull.data(), f.Width * 4, f.Width, f.Height, dst, dstStride, width, height, kFilter);
      return;
    }
    case TPixelFormat::YUY2:
    case TPixelFormat::UYVY: {
      // Packed 4:2:2 is not scaled as it is: into planes first.
      const TFrameFormat full = PlanarFormat(TPixelFormat::I422, f.Width, f.Height, f);
      FFull.resize(PlanarSize(full));
      (f.Pixel == TPixelFormat::YUY2 ? libyuv::YUY2ToI422 : libyuv::UYVYToI422)(
          buffer, f.Stride, FFull.data(), full.Stride, Plane(FFull, full.Offset1), full.Stride1,
          Plane(FFull, full.Offset2), full.Stride2, f.Width, f.Height);
      // Scaling I422 keeps its 4:2:2 layout at the new size, so the conversion below takes it like
      // any other I422 frame.
      const TFrameFormat small = PlanarFormat(TPixelFormat::I422, width, height, f);
      FSmall.resize(PlanarSize(small));
      libyuv::I422Scale(FFull.data(), full.Stride, Plane(FFull, full.Offset1), full.Stride1, Plane(FFull, full.Offset2),
                        full.Stride2, f.Width, f.Height, FSmall.data(), small.Stride, Plane(FSmall, small.Offset1),
                        small.Stride1, Plane(FSmall, small.Offset2), small.Stride2, width, height, kFilter);
      ConvertFrameRows(FSmall.data(), small, 0, height, dst, dstStride, TRgbLayout::BGRA32);
      return;
    }
    // After the swap, p1 is U and p2 is V. The scaled copy is then a true I420 frame and needs no
    // swap when converted.
    case TPixelFormat::YV12: planar = TPixelFormat::I420; std::swap(p1, p2); break;  // V first: U, V again
    case TPixelFormat::I420:
    case TPixelFormat::I422:
    case TPixelFormat::I444:
    case TPixelFormat::NV12:
    case TPixelFormat::NV21: planar = f.Pixel; break;
    // Any other value leaves dst untouched.
    default: return;
  }
  // NV21 keeps its own layout here, so ConvertFrameRows later reads the scaled pairs in V, U
  // order.
  TFrameFormat small = PlanarFormat(planar, width, height, f);
  FSmall.resize(PlanarSize(small));
  uint8_t *y = FSmall.data(), *u = Plane(FSmall, small.Offset1), *v = Plane(FSmall, small.Offset2);
  switch (planar) {
    case TPixelFormat::I420:
      libyuv::I420Scale(buffer, f.Stride, p1, f.Stride1, p2, f.Stride2, f.Width, f.Height, y, small.Stride, u,
                        small.Stride1, v, small.Stride2, width, height, kFilter);
      break;
    case TPixelFormat::I422:
      libyuv::I422Scale(buffer, f.Stride, p1, f.Stride1, p2, f.Stride2, f.Width, f.Height, y, small.Stride, u,
                        small.Stride1, v, small.Stride2, width, height, kFilter);
      break;
    case TPixelFormat::I444:
      libyuv::I444Scale(buffer, f.Stride, p1, f.Stride1, p2, f.Stride2, f.Width, f.Height, y, small.Stride, u,
                        small.Stride1, v, small.Stride2, width, height, kFilter);
      break;
    default:  // NV12 and NV21: the interleaved pair scales alike whichever comes first
      libyuv::NV12Scale(buffer, f.Stride, p1, f.Stride1, f.Width, f.Height, y, small.Stride, u, small.Stride1, width,
                        height, kFilter);
      break;
  }
  // Converts all rows of the scaled frame from row 0, so no chroma row pairing needs adjusting.
  ConvertFrameRows(FSmall.data(), small, 0, height, dst, dstStride, TRgbLayout::BGRA32);
}

}  // namespace qelvane

// Frames of every layout the frame handler takes, converted into 24-bit BGR rows: the
// colours as the stream's matrix and range say, band by band exactly as whole, and the
// analysis of a converted frame the same as that of the BGR frame it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "DetectionCore.h"
#include "FrameFormat.h"

namespace qelvane {
namespace {

// Fields run B, G, R, so a brace list such as {0, 0, 255} is pure red; they are ints so the maths
// in Encode can run before the clamp.
struct TRgb {
  int B, G, R;
};

// A frame in a given layout, built from a picture given per pixel, with padded rows.
struct TTestFrame {
  // Every plane of the frame sits in this one buffer, and Format holds the strides and plane
  // offsets that locate them.
  std::vector<uint8_t> Bytes;
  TFrameFormat Format;
};

struct TYuv {
  int Y, U, V;
};

// The colour in YUV by the matrix's own coefficients, rounded.
TYuv Encode(TRgb c, TYuvMatrix matrix, bool full) {
  // BT.709 and BT.2020 luma weights; any other matrix falls back to BT.601's (0.299, 0.114).
  const double kr = matrix == TYuvMatrix::BT709 ? 0.2126 : matrix == TYuvMatrix::BT2020 ? 0.2627 : 0.299;
  const double kb = matrix == TYuvMatrix::BT709 ? 0.0722 : matrix == TYuvMatrix::BT2020 ? 0.0593 : 0.114;
  const double y = kr * c.R + (1 - kr - kb) * c.G + kb * c.B;
  // Chroma is scaled so each lands in ±127.5: pure blue under BT.601 gives y = 29.07 and cb = (255
  // − 29.07) / 1.772 = 127.5.
  const double cb = (c.B - y) / (2 * (1 - kb)), cr = (c.R - y) / (2 * (1 - kr));
  const auto clamp = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
  if (full) return {clamp(y), clamp(128 + cb), clamp(128 + cr)};
  // Limited range squeezes luma into 16..235 and chroma into 16..240 around 128, so white's y =
  // 255 becomes 16 + 219 = 235.
  return {clamp(16 + y * 219 / 255), clamp(128 + cb * 224 / 255), clamp(128 + cr * 224 / 255)};
}

// Picture is any callable (x, y) → TRgb, so tests can pass Blocks or a lambda over a random
// picture.
template <typename Picture>
TTestFrame MakeFrame(TPixelFormat pixel, TYuvMatrix matrix, bool full, int W, int H, Picture at) {
  TTestFrame f;
  TFrameFormat& F = f.Format;
  F.Width = W;
  F.Height = H;
  F.Pixel = pixel;
  F.Matrix = matrix;
  F.FullRange = full;
  // Rounded up so odd sizes keep a last lone chroma column or row: W = 38, H = 27 give cw = 19, ch
  // = 14.
  const int cw = (W + 1) / 2, ch = (H + 1) / 2;
  const auto yuv = [&](int x, int y) { return Encode(at(x, y), matrix, full); };
  // Chroma of a 2×2 (or 2×1) block: its top-left pixel (the test pictures are flat there).
  switch (pixel) {
    case TPixelFormat::BGR:
    case TPixelFormat::RGB:
    case TPixelFormat::BGRx: {
      const int bpp = pixel == TPixelFormat::BGRx ? 4 : 3;
      // Eight bytes of padding per row, so a converter that assumed W × bpp instead of Stride
      // would read the wrong rows.
      F.Stride = W * bpp + 8;
      f.Bytes.assign(static_cast<size_t>(F.Stride) * H, 0);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const TRgb c = at(x, y);
          uint8_t* p = &f.Bytes[static_cast<size_t>(y) * F.Stride + x * bpp];
          // RGB differs from BGR only in swapping bytes 0 and 2.
          p[0] = static_cast<uint8_t>(pixel == TPixelFormat::RGB ? c.R : c.B);
          p[1] = static_cast<uint8_t>(c.G);
          p[2] = static_cast<uint8_t>(pixel == TPixelFormat::RGB ? c.B : c.R);
          if (bpp == 4) p[3] = 255;
        }
      return f;
    }
    case TPixelFormat::YUY2:
    case TPixelFormat::UYVY: {
      // Each pixel pair takes four bytes; with odd W the last pair is partly off the picture.
      F.Stride = cw * 4 + 8;
      f.Bytes.assign(static_cast<size_t>(F.Stride) * H, 0);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; x += 2) {
          // The second pixel is clamped to W − 1, so an odd width repeats its last pixel.
          const TYuv a = yuv(x, y), b = yuv(std::min(x + 1, W - 1), y);
          uint8_t* p = &f.Bytes[static_cast<size_t>(y) * F.Stride + x * 2];
          // YUY2 order is Y0 U Y1 V, with the pair's chroma taken from its first pixel.
          const uint8_t packed[4] = {static_cast<uint8_t>(a.Y), static_cast<uint8_t>(a.U), static_cast<uint8_t>(b.Y),
                                     static_cast<uint8_t>(a.V)};
          if (pixel == TPixelFormat::YUY2) {
            std::copy(packed, packed + 4, p);
          } else {
            // UYVY is the same four bytes reordered as U Y0 V Y1.
            p[0] = packed[1], p[1] = packed[0], p[2] = packed[3], p[3] = packed[2];
          }
        }
      return f;
    }
    default: break;
  }
  // 4:2:0 layouts halve chroma rows; halfCols is false only for I444, so I422 keeps full rows but
  // half the columns.
  const bool halfRows = pixel == TPixelFormat::I420 || pixel == TPixelFormat::YV12 || pixel == TPixelFormat::NV12 ||
                        pixel == TPixelFormat::NV21;
  const bool halfCols = pixel != TPixelFormat::I444;
  const bool interleaved = pixel == TPixelFormat::NV12 || pixel == TPixelFormat::NV21;
  const int rows = halfRows ? ch : H, cols = halfCols ? cw : W;
  // Luma rows get 8 padding bytes, chroma rows 4, and each plane starts 16 bytes past the previous
  // one, so only Stride1, Stride2 and the offsets can find the chroma.
  F.Stride = W + 8;
  F.Stride1 = (interleaved ? 2 * cols : cols) + 4;
  F.Stride2 = interleaved ? 0 : cols + 4;
  F.Offset1 = static_cast<size_t>(F.Stride) * H + 16;
  F.Offset2 = interleaved ? 0 : F.Offset1 + static_cast<size_t>(F.Stride1) * rows + 16;
  // The buffer ends 8 bytes after the last plane's last row: I420 at 16 × 10 gives Offset1 = 256,
  // Offset2 = 332 and 400 bytes, which leaves room for AShortBufferDoesNotFit to cut below the
  // full size.
  f.Bytes.assign((interleaved ? F.Offset1 + static_cast<size_t>(F.Stride1) * rows : F.Offset2 + F.Stride2 * rows) + 8, 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) f.Bytes[static_cast<size_t>(y) * F.Stride + x] = static_cast<uint8_t>(yuv(x, y).Y);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // Chroma is sampled at each block's top-left pixel.
      const TYuv v = yuv(halfCols ? 2 * c : c, halfRows ? 2 * r : r);
      // YV12 and NV21 store V before U.
      const bool swap = pixel == TPixelFormat::YV12 || pixel == TPixelFormat::NV21;
      const uint8_t first = static_cast<uint8_t>(swap ? v.V : v.U), second = static_cast<uint8_t>(swap ? v.U : v.V);
      if (interleaved) {
        f.Bytes[F.Offset1 + static_cast<size_t>(r) * F.Stride1 + 2 * c] = first;
        f.Bytes[F.Offset1 + static_cast<size_t>(r) * F.Stride1 + 2 * c + 1] = second;
      } else {
        f.Bytes[F.Offset1 + static_cast<size_t>(r) * F.Stride1 + c] = first;
        f.Bytes[F.Offset2 + static_cast<size_t>(r) * F.Stride2 + c] = second;
      }
    }
  return f;
}

// Flat 8×8 blocks of saturated and grey colours: subsampled chroma loses nothing.
TRgb Blocks(int x, int y) {
  static const TRgb colours[] = {{0, 0, 255}, {0, 255, 0},   {255, 0, 0},     {255, 255, 255}, {0, 0, 0},
                                 {128, 128, 128}, {40, 200, 90}, {200, 60, 180}, {30, 30, 30}};
  return colours[(x / 8 + 3 * (y / 8)) % 9];
}

// Converts the whole frame into tightly packed BGR rows, starting at row 0 with a stride of
// exactly W × 3.
std::vector<uint8_t> Convert(const TTestFrame& f) {
  std::vector<uint8_t> out(static_cast<size_t>(f.Format.Width) * 3 * f.Format.Height, 0);
  ConvertFrameRows(f.Bytes.data(), f.Format, 0, f.Format.Height, out.data(), f.Format.Width * 3);
  return out;
}

// Name becomes each instance's test name through the generator at the end of the instantiation.
struct TLayoutCase {
  const char* Name;
  TPixelFormat Pixel;
  TYuvMatrix Matrix;
  bool Full;
  // libyuv keeps its coefficients in 8-bit fixed point: for BT.709 and BT.2020 at limited
  // range the blue one is clamped to fit, and saturated blues come out up to 16 levels off.
  int Tolerance = 4;
};

class FrameConvertTest : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(FrameConvertTest, ColoursComeOutAsTheMatrixAndRangeSay) {
  const TLayoutCase& c = GetParam();
  constexpr int W = 48, H = 32;
  const TTestFrame f = MakeFrame(c.Pixel, c.Matrix, c.Full, W, H, Blocks);
  // The built buffer has to pass FrameFits first, so a fault in MakeFrame's layout fails here
  // rather than inside the conversion.
  ASSERT_TRUE(FrameFits(f.Bytes.data(), f.Bytes.size(), f.Format));
  const std::vector<uint8_t> bgr = Convert(f);
  int worst = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const TRgb want = Blocks(x, y);
      const uint8_t* got = &bgr[(static_cast<size_t>(y) * W + x) * 3];
      // Only the largest error over every channel and pixel is kept and checked against the case's
      // Tolerance.
      worst = std::max({worst, std::abs(got[0] - want.B), std::abs(got[1] - want.G), std::abs(got[2] - want.R)});
    }
  EXPECT_LE(worst, c.Tolerance) << "largest channel error";
}

TEST_P(FrameConvertTest, BandsFromAnyRowComeOutAsTheWholeFrame) {
  const TLayoutCase& c = GetParam();
  constexpr int W = 38, H = 27;  // odd sizes: half-sized chroma has a last lone row
  std::mt19937 rng(7);
  std::vector<TRgb> picture(W * H);
  // The pixels are random, so subsampling loses colour detail; that does not matter here, since
  // banded output is compared with whole output rather than with the picture.
  for (TRgb& p : picture) p = {static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)};
  const TTestFrame f = MakeFrame(c.Pixel, c.Matrix, c.Full, W, H, [&](int x, int y) { return picture[y * W + x]; });
  const std::vector<uint8_t> whole = Convert(f);
  // Band heights of 1, 3 and 5 make bands start on odd rows, where a 4:2:0 chroma row is shared
  // with the row above.
  for (int band : {1, 2, 3, 5, 8}) {
    std::vector<uint8_t> banded(whole.size(), 0);
    for (int y = 0; y < H; y += band)
      ConvertFrameRows(f.Bytes.data(), f.Format, y, std::min(band, H - y), &banded[static_cast<size_t>(y) * W * 3], W * 3);
    EXPECT_EQ(banded, whole) << "bands of " << band << " rows";
  }
}

TEST_P(FrameConvertTest, ThirtyTwoBitRowsHoldTheSameColoursOpaque) {
  const TLayoutCase& c = GetParam();
  constexpr int W = 38, H = 27, Stride = W * 4 + 8;  // padded rows: the padding stays as it was
  std::mt19937 rng(11);
  std::vector<TRgb> picture(W * H);
  for (TRgb& p : picture) p = {static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)};
  const TTestFrame f = MakeFrame(c.Pixel, c.Matrix, c.Full, W, H, [&](int x, int y) { return picture[y * W + x]; });
  const std::vector<uint8_t> bgr = Convert(f);
  // Filled with 0x5A so any byte the conversion touches, padding included, shows up.
  std::vector<uint8_t> bgra(static_cast<size_t>(Stride) * H, 0x5A);
  ConvertFrameRows(f.Bytes.data(), f.Format, 0, H, bgra.data(), Stride, TRgbLayout::BGRA32);
  int mismatches = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const uint8_t* three = &bgr[(static_cast<size_t>(y) * W + x) * 3];
      const uint8_t* four = &bgra[static_cast<size_t>(y) * Stride + 4 * x];
      // The colour must match the 24-bit conversion byte for byte and alpha must be 0xFF.
      mismatches += four[0] != three[0] || four[1] != three[1] || four[2] != three[2] || four[3] != 0xFF;
    }
    // Bytes past W × 4 in each row must still be 0x5A.
    for (int p = W * 4; p < Stride; ++p) mismatches += bgra[static_cast<size_t>(y) * Stride + p] != 0x5A;
  }
  EXPECT_EQ(mismatches, 0);
}

// The preview converts a frame straight at the size it is shown, nearest pixel: each
// output row is the whole conversion's row under its middle, each pixel one of the
// pixels under its middle (within one column), and the rows' padding stays as it was.
TEST_P(FrameConvertTest, APictureOfAnotherSizeShowsThePixelsUnderIt) {
  const TLayoutCase& c = GetParam();
  constexpr int W = 38, H = 27;
  std::mt19937 rng(13);
  std::vector<TRgb> picture(W * H);
  for (TRgb& p : picture) p = {static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)};
  const TTestFrame f = MakeFrame(c.Pixel, c.Matrix, c.Full, W, H, [&](int x, int y) { return picture[y * W + x]; });
  std::vector<uint32_t> whole(static_cast<size_t>(W) * H);
  // Converted to BGRA32 so that a whole pixel compares as one uint32_t.
  ConvertFrameRows(f.Bytes.data(), f.Format, 0, H, reinterpret_cast<uint8_t*>(whole.data()), W * 4, TRgbLayout::BGRA32);
  struct TSize {
    int W, H;
  };
  // Smaller both ways, as wide, larger both ways, the frame's own size, one pixel.
  for (const TSize s : {TSize{17, 11}, TSize{W, 13}, TSize{61, 50}, TSize{W, H}, TSize{1, 1}}) {
    const int stride = s.W + 3;  // in pixels; the padding is 0x5A5A5A5A
    std::vector<uint32_t> shown(static_cast<size_t>(stride) * s.H, 0x5A5A5A5Au);
    std::vector<uint8_t> row;
    // row is a scratch buffer handed to the scaler.
    ConvertFrameScaled(f.Bytes.data(), f.Format, reinterpret_cast<uint8_t*>(shown.data()), stride * 4, s.W, s.H, row);
    int misplaced = 0, padding = 0;
    for (int y = 0; y < s.H; ++y) {
      // The source row under the middle of output row y: for 11 rows out of 27, row 0 reads (1 ×
      // 27) / 22 = 1.
      const int sy = (2 * y + 1) * H / (2 * s.H);
      for (int x = 0; x < s.W; ++x) {
        const uint32_t got = shown[static_cast<size_t>(y) * stride + x];
        const int centre = (2 * x + 1) * W / (2 * s.W);
        bool found = false;
        // Any of the three source columns around the centre is accepted, clamped to the frame's
        // edges.
        for (int sx = std::max(centre - 1, 0); sx <= std::min(centre + 1, W - 1); ++sx)
          found |= got == whole[static_cast<size_t>(sy) * W + sx];
        misplaced += !found;
      }
      for (int x = s.W; x < stride; ++x) padding += shown[static_cast<size_t>(y) * stride + x] != 0x5A5A5A5Au;
    }
    EXPECT_EQ(misplaced, 0) << s.W << "x" << s.H;
    EXPECT_EQ(padding, 0) << s.W << "x" << s.H;
  }
}

TEST_P(FrameConvertTest, AShortBufferDoesNotFit) {
  const TLayoutCase& c = GetParam();
  const TTestFrame f = MakeFrame(c.Pixel, c.Matrix, c.Full, 16, 10, Blocks);
  // The last plane's last row may end before the buffer does (padding): cut just past it.
  size_t needed = 0;
  // n shrinks while the frame still fits, so needed ends as the smallest size that fits; the loop
  // stops at the first size that does not.
  for (size_t n = f.Bytes.size(); n > 0 && FrameFits(f.Bytes.data(), n, f.Format); --n) needed = n;
  EXPECT_GT(needed, 0u);
  // One byte short of that must fail, and so must a null buffer of full size.
  EXPECT_FALSE(FrameFits(f.Bytes.data(), needed - 1, f.Format));
  EXPECT_FALSE(FrameFits(nullptr, f.Bytes.size(), f.Format));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FrameConvertTest,
    ::testing::Values(TLayoutCase{"BGR", TPixelFormat::BGR, TYuvMatrix::BT601, false},
                      TLayoutCase{"RGB", TPixelFormat::RGB, TYuvMatrix::BT601, false},
                      TLayoutCase{"BGRx", TPixelFormat::BGRx, TYuvMatrix::BT601, false},
                      TLayoutCase{"I420_BT601_Limited", TPixelFormat::I420, TYuvMatrix::BT601, false},
                      TLayoutCase{"I420_BT601_Full", TPixelFormat::I420, TYuvMatrix::BT601, true},
                      TLayoutCase{"I420_BT709_Limited", TPixelFormat::I420, TYuvMatrix::BT709, false, 16},
                      TLayoutCase{"I420_BT709_Full", TPixelFormat::I420, TYuvMatrix::BT709, true},
                      TLayoutCase{"I420_BT2020_Limited", TPixelFormat::I420, TYuvMatrix::BT2020, false, 16},
                      TLayoutCase{"YV12_BT601_Limited", TPixelFormat::YV12, TYuvMatrix::BT601, false},
                      TLayoutCase{"Y42B_BT709_Limited", TPixelFormat::I422, TYuvMatrix::BT709, false, 16},
                      TLayoutCase{"Y444_BT601_Full", TPixelFormat::I444, TYuvMatrix::BT601, true},
                      TLayoutCase{"NV12_BT709_Limited", TPixelFormat::NV12, TYuvMatrix::BT709, false, 16},
                      TLayoutCase{"NV21_BT601_Limited", TPixelFormat::NV21, TYuvMatrix::BT601, false},
                      TLayoutCase{"YUY2_BT601_Limited", TPixelFormat::YUY2, TYuvMatrix::BT601, false},
                      TLayoutCase{"YUY2_BT709_Full", TPixelFormat::YUY2, TYuvMatrix::BT709, true},
                      TLayoutCase{"UYVY_BT601_Limited", TPixelFormat::UYVY, TYuvMatrix::BT601, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FrameConvert, TheWrongMatrixShowsInSaturatedColours) {
  // A saturated red encoded with BT.709 at limited range, where the two matrices disagree most.
  const TTestFrame f = MakeFrame(TPixelFormat::I420, TYuvMatrix::BT709, false, 16, 16, [](int, int) {
    return TRgb{0, 0, 255};
  });
  TTestFrame asIf601 = f;
  // The bytes are left the same; only the matrix the format states changes.
  asIf601.Format.Matrix = TYuvMatrix::BT601;
  const std::vector<uint8_t> right = Convert(f), wrong = Convert(asIf601);
  // Output is BGR, so index 2 is red and index 1 is green.
  EXPECT_NEAR(right[2], 255, 4);
  EXPECT_NEAR(right[1], 0, 4);
  // Reading the bytes with BT.601 moves green and red by more than 20 levels between them.
  EXPECT_GT(std::abs(wrong[1] - right[1]) + std::abs(wrong[2] - right[2]), 20) << "BT.601 read as such differs";
}

// The analysis of a YUV frame converts it band by band while it compares: the result is
// that of the BGR frame the whole conversion gives, rate and learning map alike.
TEST(FrameConvert, AnalysingAYuvFrameIsAnalysingItsConversion) {
  constexpr int W = 64, H = 40;
  std::mt19937 rng(11);
  // Each call builds a fresh core and reseeds its own frame generator with 5, so both passes
  // analyse the same eight pictures.
  const auto analyse = [&](bool yuv, std::vector<double>& rates) {
    TDetectionCore core;
    core.SetWatchState(wsWatch);
    core.SetEnabledWatch(true);
    core.SetSamplingFrameDistance(1);
    core.SetSamplingDistanceX(3);
    core.SetSamplingDistanceY(3);  // bands that start on odd rows
    core.SetSamplingColorFluctuate(5);
    // The reset is requested before the first frame so each pass starts from the same state.
    core.RequestReset();
    std::mt19937 frames(5);
    for (int n = 0; n < 8; ++n) {
      std::vector<TRgb> picture(W * H);
      for (TRgb& p : picture)
        p = {static_cast<int>(frames() % 256), static_cast<int>(frames() % 256), static_cast<int>(frames() % 256)};
      const TTestFrame f = MakeFrame(TPixelFormat::I420, TYuvMatrix::BT709, false, W, H,
                                     [&](int x, int y) { return picture[y * W + x]; });
      if (yuv) {
        // The YUV pass hands over the raw buffer and its format, leaving the banded conversion to
        // the core.
        core.AnalyseFrame(0, f.Bytes.data(), f.Bytes.size(), f.Format);
      } else {
        const std::vector<uint8_t> bgr = Convert(f);
        // The BGR pass hands over the full conversion with a packed format of stride W × 3.
        core.AnalyseFrame(0, bgr.data(), bgr.size(), {W, H, W * 3});
      }
      // One rate is recorded per frame, so the passes are compared frame by frame.
      rates.push_back(core.FrameDifference());
    }
    return core.LearnMap().Pixels();
  };
  std::vector<double> yuvRates, bgrRates;
  const auto yuvMap = analyse(true, yuvRates);
  const auto bgrMap = analyse(false, bgrRates);
  // The rates must match exactly, not just within a tolerance, and so must the learning maps
  // below.
  EXPECT_EQ(yuvRates, bgrRates);
  EXPECT_EQ(yuvMap, bgrMap);
  // A last rate above zero shows the comparison covered frames that really differed.
  EXPECT_GT(yuvRates.back(), 0.0);
}

}  // namespace
}  // namespace qelvane

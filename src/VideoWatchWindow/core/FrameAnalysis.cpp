// Frame change analysis: the alternating frame pair, the learning map, the sampling grid
// and the smoothed change rate.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DetectionCore.h"

namespace qelvane {

namespace {

// The per-sample test and learning rule for the samples of one row from pixel `firstX` on.
template <bool kLearn>
long long CompareSamples(const uint8_t* a, const uint8_t* b, uint8_t* m, int firstX, int W, int X, int F) {
  long long count = 0;
  for (int x = firstX; x <= W - 1; x += X) {
    const int i = x * 3;
    const int d0 = std::abs(a[i] - b[i]);
    const int d1 = std::abs(a[i + 1] - b[i + 1]);
    const int d2 = std::abs(a[i + 2] - b[i + 2]);
    const int m0 = m[i], m1 = m[i + 1], m2 = m[i + 2];
    if (d0 > m0 + F && d1 > m1 + F && d2 > m2 + F) ++count;
    if (kLearn) {
      m[i] = static_cast<uint8_t>((2 * m0 + d0) / 3);
      m[i + 1] = static_cast<uint8_t>((2 * m1 + d1) / 3);
      m[i + 2] = static_cast<uint8_t>((2 * m2 + d2) / 3);
    }
  }
  return count;
}

#if defined(__SSE2__)
inline __m128i LoadSample(const uint8_t* p) {
  int v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

inline void StoreSample(uint8_t* p, __m128i v) {
  const int bytes = _mm_cvtsi128_si32(v);
  std::memcpy(p, &bytes, 4);
}

// Four samples `step` bytes apart, 4 bytes each, in one register.
inline __m128i LoadFourSamples(const uint8_t* p, int step) {
  const __m128i lo = _mm_unpacklo_epi32(LoadSample(p), LoadSample(p + step));
  const __m128i hi = _mm_unpacklo_epi32(LoadSample(p + 2 * step), LoadSample(p + 3 * step));
  return _mm_unpacklo_epi64(lo, hi);
}

inline void StoreFourSamples(uint8_t* p, int step, __m128i v) {
  StoreSample(p, v);
  StoreSample(p + step, _mm_srli_si128(v, 4));
  StoreSample(p + 2 * step, _mm_srli_si128(v, 8));
  StoreSample(p + 3 * step, _mm_srli_si128(v, 12));
}

// The same rule, four samples at a time: the per-sample scalar work is what the analysis
// spends its time on. Each sample travels as 4 bytes, its blue, green and red plus the next
// pixel's blue, which is carried along and written back to the map exactly as it was read.
// That needs a next pixel in the same row. Samples of adjacent pixels would overlap in those
// bytes and stall on store forwarding, and a negative noise floor does not fit a byte: such
// rows, and the samples left over at the end of a row, go through CompareSamples.
template <bool kLearn>
long long CompareRow(const uint8_t* a, const uint8_t* b, uint8_t* m, int W, int X, int F) {
  const int groups = X >= 2 && X < W && F >= 0 ? ((W - 2) / X + 1) / 4 : 0;
  const int step = groups > 0 ? 3 * X : 0;
  // m + F saturates at 255, where no difference can exceed it, as in the scalar test.
  const __m128i floor = _mm_set1_epi8(static_cast<char>(std::min(F, 255)));
  const __m128i zero = _mm_setzero_si128();
  const __m128i third = _mm_set1_epi16(static_cast<short>(0xAAAB));  // (s * 0xAAAB) >> 17 == s / 3
  const __m128i carried = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  long long count = 0;
  for (int g = 0; g < groups; ++g) {
    const int o = g * 4 * step;
    const __m128i va = LoadFourSamples(a + o, step);
    const __m128i vb = LoadFourSamples(b + o, step);
    const __m128i vm = LoadFourSamples(m + o, step);
    const __m128i d = _mm_or_si128(_mm_subs_epu8(va, vb), _mm_subs_epu8(vb, va));
    const __m128i limit = _mm_adds_epu8(vm, floor);
    const unsigned notAbove = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, limit), limit)));
    const unsigned above = ~notAbove;
    // Bit 4k: all three channels of sample k are above their limits; then sum the four bits.
    const unsigned changed = above & (above >> 1) & (above >> 2) & 0x1111u;
    count += ((changed * 0x1111u) >> 12) & 0xFu;
    if (kLearn) {
      const __m128i mlo = _mm_unpacklo_epi8(vm, zero), mhi = _mm_unpackhi_epi8(vm, zero);
      const __m128i slo = _mm_add_epi16(_mm_add_epi16(mlo, mlo), _mm_unpacklo_epi8(d, zero));
      const __m128i shi = _mm_add_epi16(_mm_add_epi16(mhi, mhi), _mm_unpackhi_epi8(d, zero));
      const __m128i learned = _mm_packus_epi16(_mm_srli_epi16(_mm_mulhi_epu16(slo, third), 1),
                                               _mm_srli_epi16(_mm_mulhi_epu16(shi, third), 1));
      StoreFourSamples(m + o, step, _mm_or_si128(_mm_andnot_si128(carried, learned), _mm_and_si128(carried, vm)));
    }
  }
  return count + CompareSamples<kLearn>(a, b, m, groups * 4 * X, W, X, F);
}
#else
template <bool kLearn>
long long CompareRow(const uint8_t* a, const uint8_t* b, uint8_t* m, int W, int X, int F) {
  return CompareSamples<kLearn>(a, b, m, 0, W, X, F);
}
#endif

}  // namespace

const char* WatchStateName(TWatchState s) {
  static const char* const names[] = {"wsStop", "wsPause", "wsWatch", "wsRecord", "wsPlayFile", "wsTake"};
  return s <= wsTake ? names[s] : "?";
}

void TDetectionCore::TakeSnapshot(TBitmap&) { FDoTake = false; }

void TDetectionCore::AnalyseFrame(double, const uint8_t* Buffer, size_t BufferLen, const TFrameFormat& Format) {
  if (!FEnabledWatch && !FDoTake) return;
  if (FSamplingDistanceX < 1) FSamplingDistanceX = 1;
  if (FSamplingDistanceY < 1) FSamplingDistanceY = 1;

  const TWatchState state = FWatchState;
  if ((state == wsWatch || state == wsTake) && Interval >= FSamplingFrameDistance) {
    Interval = 0;
    const bool intoEven = ODDComp;
    TBitmap& newest = intoEven ? EVEBitmaps : ODDBitmaps;
    TBitmap& reference = intoEven ? ODDBitmaps : EVEBitmaps;
    ODDComp = !intoEven;

    std::lock_guard<std::mutex> canvas(newest.CanvasLock());
    const auto sized = [&](const TBitmap& bmp) { return bmp.Width() == Format.Width && bmp.Height() == Format.Height; };
    if (!FDoTake && FFrameDifference != -1.0 && sized(newest) && sized(reference) && sized(MRKBitmap) &&
        FrameFits(Buffer, BufferLen, Format)) {
      // The usual frame: no snapshot, no reset. Converting it into the bitmap while
      // comparing keeps each sampled row in the cache between the two.
      CompareWithReference(newest, reference, Buffer, &Format);
    } else {
      newest.CopyFrame(Buffer, BufferLen, Format);
      if (FDoTake) TakeSnapshot(newest);

      // A reset, or a frame whose size no longer matches the reference, rebuilds the
      // reference from this frame and clears every learned level.
      if (FFrameDifference == -1.0 || reference.Width() != newest.Width() ||
          reference.Height() != newest.Height()) {
        reference.CopyFrom(newest);
        MRKBitmap.CopyFrom(newest);
        MRKBitmap.Fill(0);
        FFrameDifference = 0.0;
      }
      CompareWithReference(newest, reference);
    }
    ++FAnalysedFrames;
    UpdateAlterState();
  }
  ++Interval;
}

void TDetectionCore::CompareWithReference(TBitmap& newest, const TBitmap& reference, const uint8_t* frame,
                                          const TFrameFormat* format) {
  const int W = newest.Width();
  const int H = newest.Height();
  const int X = FSamplingDistanceX;
  const int Y = FSamplingDistanceY;
  const int F = FSamplingColorFluctuate;
  const bool learn = LearnEnabled;

  long long count = 0;
  for (int y = 0; y < H; y += Y) {
    if (frame) newest.ConvertRows(frame, *format, y, std::min(Y, H - y));
    const uint8_t* a = newest.Row(y);
    const uint8_t* b = reference.Row(y);
    uint8_t* m = MRKBitmap.Row(y);
    count += learn ? CompareRow<true>(a, b, m, W, X, F) : CompareRow<false>(a, b, m, W, X, F);
  }

  // An empty frame (nothing ever copied) has no area: it counts as no change.
  const long long area = static_cast<long long>(W) * H;
  const double raw = area > 0 ? static_cast<double>(X * count * Y * 100) / static_cast<double>(area) : 0.0;
  FOldFrameDifference = (FOldFrameDifference + raw) / 2;
  FFrameDifference = FOldFrameDifference;
}

}  // namespace qelvane

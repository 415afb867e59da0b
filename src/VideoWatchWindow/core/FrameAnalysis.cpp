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

// One grid row: `a` is the newest frame's pixel row from the first sampled column on; `b`,
// `m` and `n` are the grid row's samples (4 bytes each) of the reference, of the learned
// levels and, written here, of the newest frame; `f` has a byte per sample of the row, set
// to 1 here where the sample changed (and left alone elsewhere: it comes cleared). Samples
// lie at x = 0, X, 2X ... while x <= W - 1; `avail` pixels of the row can be read from `a`
// (W, or more with a zone).

// The per-sample test and learning rule for the samples of one row from sample `first` on.
// With kTrack the indexes of the changed samples in the row are added up into `sumK`.
template <bool kLearn, bool kTrack>
long long CompareSamples(const uint8_t* a, const uint8_t* b, uint8_t* m, uint8_t* n, uint8_t* f, int first, int W,
                         int X, int F, long long& sumK) {
  long long count = 0;
  for (int k = first, x = first * X; x <= W - 1; ++k, x += X) {
    const int i = x * 3, j = k * 4;
    const int d0 = std::abs(a[i] - b[j]);
    const int d1 = std::abs(a[i + 1] - b[j + 1]);
    const int d2 = std::abs(a[i + 2] - b[j + 2]);
    const int m0 = m[j], m1 = m[j + 1], m2 = m[j + 2];
    if (d0 > m0 + F && d1 > m1 + F && d2 > m2 + F) {
      ++count;
      f[k] = 1;
      if (kTrack) sumK += k;
    }
    if (kLearn) {
      m[j] = static_cast<uint8_t>((2 * m0 + d0) / 3);
      m[j + 1] = static_cast<uint8_t>((2 * m1 + d1) / 3);
      m[j + 2] = static_cast<uint8_t>((2 * m2 + d2) / 3);
    }
    n[j] = a[i], n[j + 1] = a[i + 1], n[j + 2] = a[i + 2], n[j + 3] = 0;
  }
  return count;
}

#if defined(__SSE2__)
inline __m128i LoadSample(const uint8_t* p) {
  int v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

// Four samples `step` bytes apart, 4 bytes each, in one register.
inline __m128i LoadFourSamples(const uint8_t* p, int step) {
  const __m128i lo = _mm_unpacklo_epi32(LoadSample(p), LoadSample(p + step));
  const __m128i hi = _mm_unpacklo_epi32(LoadSample(p + 2 * step), LoadSample(p + 3 * step));
  return _mm_unpacklo_epi64(lo, hi);
}

// The same rule, four samples at a time: the per-sample scalar work is what the analysis
// spends its time on. A sample of the newest frame travels as 4 bytes, its blue, green and
// red plus the next pixel's blue, which no result depends on; that needs a next pixel in
// the same row. The samples left over at the end of a row, and every row when a negative
// noise floor does not fit a byte, go through CompareSamples.
template <bool kLearn, bool kTrack>
long long CompareRow(const uint8_t* a, const uint8_t* b, uint8_t* m, uint8_t* n, uint8_t* f, int W, int avail, int X,
                     int F, long long& sumK) {
  const int withNext = std::min(W, avail - 1);  // samples x < withNext have a next pixel
  const int groups = withNext >= 1 && F >= 0 ? ((withNext - 1) / X + 1) / 4 : 0;
  const int step = 3 * X;
  // m + F saturates at 255, where no difference can exceed it, as in the scalar test.
  const __m128i floor = _mm_set1_epi8(static_cast<char>(std::min(F, 255)));
  const __m128i zero = _mm_setzero_si128();
  const __m128i third = _mm_set1_epi16(static_cast<short>(0xAAAB));  // (s * 0xAAAB) >> 17 == s / 3
  long long count = 0;
  for (int g = 0; g < groups; ++g) {
    const __m128i va = LoadFourSamples(a + g * 4 * step, step);
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * g));
    const __m128i vm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * g));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(n + 16 * g), va);
    const __m128i d = _mm_or_si128(_mm_subs_epu8(va, vb), _mm_subs_epu8(vb, va));
    const __m128i limit = _mm_adds_epu8(vm, floor);
    const unsigned notAbove = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, limit), limit)));
    const unsigned above = ~notAbove;
    // Bit 4k: all three channels of sample k are above their limits; then sum the four bits.
    const unsigned changed = above & (above >> 1) & (above >> 2) & 0x1111u;
    const unsigned inGroup = ((changed * 0x1111u) >> 12) & 0xFu;
    count += inGroup;
    if (changed) {
      // Bits 0, 4, 8 and 12 to bytes 0 to 3.
      const uint32_t flags = (changed & 1u) | ((changed & 0x10u) << 4) | ((changed & 0x100u) << 8) |
                             ((changed & 0x1000u) << 12);
      std::memcpy(f + 4 * g, &flags, 4);
      if (kTrack)
        sumK += inGroup * 4LL * g + ((changed >> 4) & 1u) + 2 * ((changed >> 8) & 1u) + 3 * ((changed >> 12) & 1u);
    }
    if (kLearn) {
      const __m128i mlo = _mm_unpacklo_epi8(vm, zero), mhi = _mm_unpackhi_epi8(vm, zero);
      const __m128i slo = _mm_add_epi16(_mm_add_epi16(mlo, mlo), _mm_unpacklo_epi8(d, zero));
      const __m128i shi = _mm_add_epi16(_mm_add_epi16(mhi, mhi), _mm_unpackhi_epi8(d, zero));
      const __m128i learned = _mm_packus_epi16(_mm_srli_epi16(_mm_mulhi_epu16(slo, third), 1),
                                               _mm_srli_epi16(_mm_mulhi_epu16(shi, third), 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(m + 16 * g), learned);
    }
  }
  return count + CompareSamples<kLearn, kTrack>(a, b, m, n, f, groups * 4, W, X, F, sumK);
}
#else
template <bool kLearn, bool kTrack>
long long CompareRow(const uint8_t* a, const uint8_t* b, uint8_t* m, uint8_t* n, uint8_t* f, int W, int, int X, int F,
                     long long& sumK) {
  return CompareSamples<kLearn, kTrack>(a, b, m, n, f, 0, W, X, F, sumK);
}
#endif

using TCompareRow = long long (*)(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, uint8_t*, int, int, int, int,
                                  long long&);
TCompareRow CompareRowFor(bool learn, bool track) {
  if (learn) return track ? CompareRow<true, true> : CompareRow<true, false>;
  return track ? CompareRow<false, true> : CompareRow<false, false>;
}

}  // namespace

const char* WatchStateName(TWatchState s) {
  static const char* const names[] = {"wsStop", "wsPause", "wsWatch", "wsRecord", "wsPlayFile", "wsTake"};
  return s <= wsTake ? names[s] : "?";
}

void TDetectionCore::TakeSnapshot(TBitmap&) { FDoTake = false; }

void TDetectionCore::AnalyseFrame(double SampleTime, const uint8_t* Buffer, size_t BufferLen, const TFrameFormat& Format) {
  if (!FEnabledWatch && !FDoTake) return;
  if (FSamplingDistanceX < 1) FSamplingDistanceX = 1;
  if (FSamplingDistanceY < 1) FSamplingDistanceY = 1;

  const TWatchState state = FWatchState;
  if ((state == wsWatch || state == wsTake) && Interval >= FSamplingFrameDistance) {
    Interval = 0;
    const bool zoneChanged = TakePendingZone();
    const bool intoEven = ODDComp;
    TBitmap& newest = intoEven ? EVEBitmaps : ODDBitmaps;
    TBitmap& reference = intoEven ? ODDBitmaps : EVEBitmaps;
    ODDComp = !intoEven;

    std::lock_guard<std::mutex> canvas(newest.CanvasLock());
    const auto sized = [&](const TBitmap& bmp) { return bmp.Width() == Format.Width && bmp.Height() == Format.Height; };
    double raw = 0.0;
    bool rebuilt = false;
    if (!FDoTake && !zoneChanged && FFrameDifference != -1.0 && sized(newest) && sized(reference) &&
        sized(MRKBitmap) && FrameFits(Buffer, BufferLen, Format)) {
      // The usual frame: no snapshot, no reset. Converting it into the bitmap while
      // comparing keeps each sampled row in the cache between the two.
      raw = CompareWithReference(newest, reference, Buffer, &Format);
    } else {
      newest.CopyFrame(Buffer, BufferLen, Format);
      if (FDoTake) TakeSnapshot(newest);

      // A reset, a new zone, or a frame whose size no longer matches the reference,
      // rebuilds the reference from this frame and clears every learned level.
      rebuilt = zoneChanged || FFrameDifference == -1.0 || reference.Width() != newest.Width() ||
                reference.Height() != newest.Height();
      if (rebuilt) {
        RebuildReference(reference, newest);
        ClearLearnMap(newest);
        FFrameDifference = 0.0;
        FZoneCheckDue = true;
      }
      raw = CompareWithReference(newest, reference);
    }
    // While a change is being timed the reference is held, so the raw rate adds up all the
    // change since it began: what this frame brought is its rise since the frame before.
    const double previousRaw = FLastRawRate;
    const double ownRate = FReferenceHeld && !rebuilt ? raw - previousRaw : raw;
    FLastRawRate = raw;
    ++FAnalysedFrames;
    if (!GuardLight(ownRate, raw, newest, reference)) {
      FOldFrameDifference = (FOldFrameDifference + raw) / 2;
      FFrameDifference = FOldFrameDifference;
      UpdateAlterState();
      if (!rebuilt) AddToHeat(SampleTime, raw);
    }
    // The step holds the reference by sending the next frame into the same bitmap again.
    FReferenceHeld = ODDComp == intoEven;
  }
  ++Interval;
}

bool TDetectionCore::GuardLight(double ownRate, double raw, TBitmap& newest, TBitmap& reference) {
  const int guard = FLightGuard;
  const bool light = guard > 0 && ownRate >= guard;
  FLastFrameWasLightChange = light;
  const int since = FLightSettleCount;
  if (!light) {
    // The tick only counts up; a store that meets its increment loses nothing that matters.
    if (since > kLightSettleTicks) FLightSettleCount = -1;
    return false;
  }
  FLightSettleCount = 0;
  // The new light is the scene from now on. The learned levels stay: this frame's learning
  // has just raised them where the light changed, so the frames after it, while the camera
  // settles to the new light, are not taken for changes (nor for more light changes) and
  // the levels fall back by a third at each frame. Cleared, every settling frame would be
  // compared against a level of 0.
  RebuildReference(reference, newest);
  if (since < 0 || since > kLightSettleTicks) {
    ++FLightChanges;
    if (FLightChangeEvent) FLightChangeEvent(raw);
  }
  return true;
}

void TDetectionCore::RebuildReference(TBitmap& reference, const TBitmap& newest) {
  // The preview reads ODDBitmaps under its canvas lock; EVEBitmaps is the frame thread's
  // alone. Locking only the former, while the newest frame's lock is held, keeps one order.
  std::unique_lock<std::mutex> canvas(reference.CanvasLock(), std::defer_lock);
  if (&reference == &ODDBitmaps) canvas.lock();
  reference.CopyFrom(newest);
}

void TDetectionCore::ClearLearnMap(const TBitmap& like) {
  MRKBitmap.SetSize(like.Width(), like.Height());
  MRKBitmap.Fill(0);
  FMapSamples.Valid = false;
  FMapAhead = false;
}

void TDetectionCore::SetDetectionZone(const TDetectionZone& zone) {
  {
    std::lock_guard<std::mutex> lock(FZoneLock);
    FZoneRequested = zone;
    FZonePending = true;
  }
  RequestReset();
}

void TDetectionCore::ClearDetectionZone() {
  {
    std::lock_guard<std::mutex> lock(FZoneLock);
    FZoneRequested.reset();
    FZonePending = true;
  }
  RequestReset();
}

std::optional<TDetectionZone> TDetectionCore::DetectionZone() const {
  std::lock_guard<std::mutex> lock(FZoneLock);
  return FZoneRequested;
}

bool TDetectionCore::TakePendingZone() {
  if (!FZonePending.exchange(false)) return false;
  std::lock_guard<std::mutex> lock(FZoneLock);
  FZone = FZoneRequested;
  return true;
}

TDetectionCore::TGrid TDetectionCore::GridOf(int W, int H, int X, int Y) const {
  TGrid grid{W, H, X, Y, 0, 0, W, H};
  if (FZone) {
    const TZonePixels px = ZonePixels(*FZone, W, H);
    grid.X0 = FirstGridPoint(px.Left, X);
    grid.Y0 = FirstGridPoint(px.Top, Y);
    grid.Right = px.Right;
    grid.Bottom = px.Bottom;
  }
  return grid;
}

// A zone is checked where it is drawn, on the frames coming then; a stored zone, another
// frame size (a new format, a camera back in another one) or a wider spacing can leave it
// without a point, and its rate at 0 for good. So it is checked again at each run's first
// frame and whenever the grid changes, and said so each time it holds none.
void TDetectionCore::CheckZoneGrid(const TGrid& grid) {
  if (!FZone) {
    FZoneWithoutPoint = false;
    return;
  }
  if (!FZoneCheckDue && grid == FCheckedGrid) return;
  FZoneCheckDue = false;
  FCheckedGrid = grid;
  FZoneWithoutPoint = grid.PerRow() == 0 || grid.Rows() == 0;
  if (FZoneWithoutPoint && FZoneWithoutPointEvent) FZoneWithoutPointEvent(grid.W, grid.H, grid.X, grid.Y);
}

// Room for one 16-byte load or store past the last sample of a grid row.
constexpr size_t kSampleSlack = 16;

void TDetectionCore::Gather(const TBitmap& from, const TGrid& grid, std::vector<uint8_t>& into) {
  into.resize(static_cast<size_t>(grid.PerRow()) * grid.Rows() * 4 + kSampleSlack);
  uint8_t* out = into.data();
  if (grid.PerRow() == 0) return;
  for (int y = grid.Y0; y < grid.Bottom; y += grid.Y) {
    const uint8_t* row = from.Row(y);
    for (int x = grid.X0; x < grid.Right; x += grid.X, out += 4) {
      std::memcpy(out, row + 3 * x, 3);
      out[3] = 0;
    }
  }
}

void TDetectionCore::SyncLearnMap() const {
  if (!FMapAhead) return;
  const TGrid& grid = FMapSamples.Grid;
  const uint8_t* in = FMapSamples.Bytes.data();
  if (MRKBitmap.Width() == grid.W && MRKBitmap.Height() == grid.H && grid.PerRow() > 0)
    for (int y = grid.Y0; y < grid.Bottom; y += grid.Y) {
      uint8_t* row = MRKBitmap.Row(y);
      for (int x = grid.X0; x < grid.Right; x += grid.X, in += 4) std::memcpy(row + 3 * x, in, 3);
    }
  FMapAhead = false;
}

const TBitmap& TDetectionCore::LearnMap() const {
  SyncLearnMap();
  return MRKBitmap;
}

TBitmap& TDetectionCore::EditLearnMap() {
  SyncLearnMap();
  FMapSamples.Valid = false;  // taken afresh from the map at the next analysed frame
  return MRKBitmap;
}

double TDetectionCore::CompareWithReference(TBitmap& newest, const TBitmap& reference, const uint8_t* frame,
                                            const TFrameFormat* format) {
  const int W = newest.Width();
  const int H = newest.Height();
  const int X = FSamplingDistanceX;
  const int Y = FSamplingDistanceY;
  const int F = FSamplingColorFluctuate;
  const bool learn = LearnEnabled;
  const TGrid grid = GridOf(W, H, X, Y);
  CheckZoneGrid(grid);

  // The samples of the reference and of the map, taken afresh only when the grid changed
  // or the bitmap was changed since (a reset, the back picture).
  if (!FMapSamples.Valid || !(FMapSamples.Grid == grid)) {
    SyncLearnMap();
    Gather(MRKBitmap, grid, FMapSamples.Bytes);
    FMapSamples.Grid = grid;
    FMapSamples.Valid = true;
  }
  const bool referenceIsOdd = &reference == &ODDBitmaps;
  TSamples& old = referenceIsOdd ? FOddSamples : FEveSamples;
  TSamples& now = referenceIsOdd ? FEveSamples : FOddSamples;
  if (!old.Valid || !(old.Grid == grid) || old.Generation != reference.Generation()) {
    Gather(reference, grid, old.Bytes);
    old.Grid = grid;
    old.Generation = reference.Generation();
    old.Valid = true;
  }
  now.Bytes.resize(old.Bytes.size());

  // Without a zone the sampled window is the whole frame and every band of the frame is
  // converted as its sample row comes; the rows a zone leaves out are converted around it,
  // since snapshots and the preview show the whole picture.
  const bool sampled = grid.PerRow() > 0 && grid.Rows() > 0;
  const size_t rowSamples = static_cast<size_t>(grid.PerRow()) * 4;
  const int span = grid.Right - grid.X0, avail = W - grid.X0;
  // With a door direction the centre of the changed points is followed (sums of their grid
  // columns and rows); otherwise the rows go through the comparison alone.
  const bool track = FZone && FEntryDirection != TEntryDirection::None;
  const TCompareRow compareRow = CompareRowFor(learn, track);
  long long count = 0, sumK = 0, sumR = 0;
  int converted = 0;  // rows of `frame` in `newest` so far
  const size_t points = sampled ? static_cast<size_t>(grid.PerRow()) * grid.Rows() : 0;
  FChanged.assign(points, 0);
  for (int y = grid.Y0, r = 0; sampled && y < grid.Bottom; y += Y, ++r) {
    if (frame) {
      const int end = std::min(y + Y, H);
      newest.ConvertRows(frame, *format, converted, end - converted);
      converted = end;
    }
    const uint8_t* a = newest.Row(y) + 3 * grid.X0;
    const uint8_t* b = old.Bytes.data() + r * rowSamples;
    uint8_t* m = FMapSamples.Bytes.data() + r * rowSamples;
    uint8_t* n = now.Bytes.data() + r * rowSamples;
    uint8_t* f = FChanged.data() + static_cast<size_t>(r) * grid.PerRow();
    const long long changed = compareRow(a, b, m, n, f, span, avail, X, F, sumK);
    count += changed;
    sumR += changed * r;
  }
  if (frame && converted < H) newest.ConvertRows(frame, *format, converted, H - converted);
  now.Grid = grid;
  now.Generation = newest.Generation();
  now.Valid = true;
  if (learn && sampled) FMapAhead = true;
  FChangedCount = count;
  const THeatGrid heatGrid{W, H, X, Y, grid.X0, grid.Y0, sampled ? grid.PerRow() : 0, sampled ? grid.Rows() : 0};
  {
    // Under the lock: ClearChangeHeat empties it from another thread.
    std::lock_guard<std::mutex> lock(FHeatLock);
    if (!(FHeat.Grid() == heatGrid)) {
      FHeat.Reset(heatGrid);
      FLastHeatWasChange = false;
    }
  }
  FChange = {};
  if (track && count > 0) {
    const TZonePixels px = ZonePixels(*FZone, W, H);
    const double x = grid.X0 + static_cast<double>(sumK) / static_cast<double>(count) * X;
    const double y = grid.Y0 + static_cast<double>(sumR) / static_cast<double>(count) * Y;
    FChange = {(x - px.Left) / std::max(px.Width(), 1), (y - px.Top) / std::max(px.Height(), 1), count};
  }

  // With a zone, the share of its sample points that changed. As a share of its area, in
  // blocks of X x Y pixels, a zone that changed wholly would read anything from a half to
  // twice 100 % by where it sits against the grid. A zone without a point reads no change.
  if (FZone) return points > 0 ? 100.0 * static_cast<double>(count) / static_cast<double>(points) : 0.0;
  // The share of the frame's area covered by changed blocks. An empty frame (nothing ever
  // copied) has no area: it counts as no change.
  const long long area = static_cast<long long>(W) * H;
  return area > 0 ? static_cast<double>(X * count * Y * 100) / static_cast<double>(area) : 0.0;
}

void TDetectionCore::AddToHeat(double SampleTime, double raw) {
  const bool armed = FAlterDistanceEnabledWatch && FAlterLockedTimeCount < 0;
  if (!FStepTimed && !armed) {
    FLastHeatWasChange = false;  // held or locked after an alarm: the visitor may still be there
    return;
  }
  // Its sums are read under the lock too: ClearChangeHeat may have emptied it since the
  // comparison (then it has no points, and takes the frame as nothing).
  std::lock_guard<std::mutex> lock(FHeatLock);
  const bool change = FStepTimed || (raw > 0.0 && raw >= FVideoAlterLimen / 2.0) ||
                      FHeat.SteadyChanged(FChanged.data(), FChangedCount > 0) >= FHeat.LeastSteadyChange();
  FHeat.Add(change ? THeatKind::Change : THeatKind::Quiet, SampleTime, FChanged.data(), FChangedCount > 0,
            change && !FLastHeatWasChange);
  FLastHeatWasChange = change;
}

THeatPicture TDetectionCore::ChangeHeatPicture() const {
  std::lock_guard<std::mutex> lock(FHeatLock);
  return FHeat.Picture();
}

TChangeHeat TDetectionCore::ChangeHeat() const {
  std::lock_guard<std::mutex> lock(FHeatLock);
  return FHeat;
}

void TDetectionCore::ClearChangeHeat() {
  std::lock_guard<std::mutex> lock(FHeatLock);
  FHeat.Reset(THeatGrid{});
}

}  // namespace qelvane

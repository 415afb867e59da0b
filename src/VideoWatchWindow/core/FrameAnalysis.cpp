// Frame change analysis: the alternating frame pair, the learning map, the sampling grid
// and the smoothed change rate.
#include <cstdlib>

#include "DetectionCore.h"

namespace qelvane {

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
    newest.CopyFrom(Buffer, BufferLen, Format.Width, Format.Height, Format.Stride);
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
    ++FAnalysedFrames;
    UpdateAlterState();
  }
  ++Interval;
}

void TDetectionCore::CompareWithReference(const TBitmap& newest, const TBitmap& reference) {
  const int W = newest.Width();
  const int H = newest.Height();
  const int X = FSamplingDistanceX;
  const int Y = FSamplingDistanceY;
  const int F = FSamplingColorFluctuate;
  const bool learn = LearnEnabled;

  long long count = 0;
  for (int y = 0; y < H; y += Y) {
    const uint8_t* a = newest.Row(y);
    const uint8_t* b = reference.Row(y);
    uint8_t* m = MRKBitmap.Row(y);
    for (int x = 0; x <= W - 1; x += X) {
      const int i = x * 3;
      const int d0 = std::abs(a[i] - b[i]);
      const int d1 = std::abs(a[i + 1] - b[i + 1]);
      const int d2 = std::abs(a[i + 2] - b[i + 2]);
      const int m0 = m[i], m1 = m[i + 1], m2 = m[i + 2];
      if (d0 > m0 + F && d1 > m1 + F && d2 > m2 + F) ++count;
      if (learn) {
        m[i] = static_cast<uint8_t>((2 * m0 + d0) / 3);
        m[i + 1] = static_cast<uint8_t>((2 * m1 + d1) / 3);
        m[i + 2] = static_cast<uint8_t>((2 * m2 + d2) / 3);
      }
    }
  }

  // An empty frame (nothing ever copied) has no area: it counts as no change.
  const long long area = static_cast<long long>(W) * H;
  const double raw = area > 0 ? static_cast<double>(X * count * Y * 100) / static_cast<double>(area) : 0.0;
  FOldFrameDifference = (FOldFrameDifference + raw) / 2;
  FFrameDifference = FOldFrameDifference;
}

}  // namespace qelvane

// Frame change analysis driven with synthetic BGR frames straight into AnalyseFrame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DetectionCore.h"
#include "detection_core_probe.h"

namespace qelvane {
namespace {

// A delivered frame: rows `format.Stride` bytes apart, pixels blue, green, red.
struct TestFrame {
  // Width and Height are in pixels and Stride is the byte distance from one row to the next;
  // MakeFrame sets Stride to three bytes per pixel plus any padding, so for 31 pixels and 7
  // padding bytes it is 100.
  TFrameFormat format;
  std::vector<uint8_t> bytes;
  const uint8_t* data() const { return bytes.data(); }
  size_t size() const { return bytes.size(); }
  // The frame's pixels packed row after row, as a bitmap holds them.
  std::vector<uint8_t> Packed() const {
    std::vector<uint8_t> out;
    for (int y = 0; y < format.Height; ++y) {
      // Each row begins Stride bytes after the previous one, but only Width * 3 bytes of it are
      // copied, so padding is dropped and the result can be compared byte for byte with a bitmap's
      // Pixels().
      const auto row = bytes.begin() + static_cast<std::ptrdiff_t>(y) * format.Stride;
      out.insert(out.end(), row, row + format.Width * 3);
    }
    return out;
  }
};

// value(x, y, c) gives channel c (0 blue, 1 green, 2 red) of pixel (x, y).
using PixelFn = std::function<uint8_t(int x, int y, int c)>;

// The whole buffer is first filled with padByte and then every pixel is overwritten, so only the
// tail of each row keeps padByte; RowPadding relies on this to put a recognisable value where no
// pixel lives.
TestFrame MakeFrame(int w, int h, const PixelFn& value, int padding = 0, uint8_t padByte = 0) {
  TestFrame f;
  f.format = {w, h, w * 3 + padding};
  f.bytes.assign(static_cast<size_t>(f.format.Stride) * h, padByte);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) f.bytes[static_cast<size_t>(y) * f.format.Stride + x * 3 + c] = value(x, y, c);
  return f;
}

// A frame where every pixel has the same blue, green and red.
TestFrame Uniform(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  const uint8_t bgr[3] = {b, g, r};
  // The lambda reads bgr by reference; it is only called inside MakeFrame, before this function
  // returns.
  return MakeFrame(w, h, [&](int, int, int c) { return bgr[c]; });
}

// Grey frame: all three channels set to v.
TestFrame Uniform(int w, int h, uint8_t v) { return Uniform(w, h, v, v, v); }

// Serves snapshot requests like the control does and remembers what it was given.
class ProbeCore : public TDetectionCore {
 public:
  // The packed pixels handed to each TakeSnapshot call, in call order, so a test can see which
  // delivered frame was captured.
  std::vector<std::vector<uint8_t>> snapshots;
  // FrameDifference at each snapshot; a reading of -1 or of the previous rate tells whether the
  // snapshot came before a pending reset or before the frame's comparison.
  std::vector<double> rateAtSnapshot;

 protected:
  // Clearing FDoTake marks the request as served; the Snapshot tests expect frames to be ignored
  // again afterwards when watching is off.
  void TakeSnapshot(TBitmap& newest) override {
    snapshots.push_back(newest.Pixels());
    rateAtSnapshot.push_back(FrameDifference());
    FDoTake = false;
  }
};

// Puts a core into a state where frames are analysed: watch state, watching enabled, and every
// counted frame eligible for analysis.
void Watch(TDetectionCore& core) {
  core.SetWatchState(wsWatch);
  core.SetEnabledWatch(true);
  // With distance 1 each delivery can be analysed, though from creation the very first one is only
  // counted (see FrameSkipping).
  core.SetSamplingFrameDistance(1);
  // The alter state machine would hold the reference frame once the rate reaches the
  // threshold; keep it out of the way so every analysed frame alternates.
  core.SetVideoAlterLimen(1000);
}

// Fixture for tests that feed frames one at a time into a watching ProbeCore and inspect its rate,
// bitmaps and learning map.
class FrameAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    Watch(core);
    // With Interval at its initial 0 the first delivered frame is only counted; start as
    // if it had passed, so every frame below is analysed.
    TDetectionCoreProbe(core).Interval = 1;
  }

  // Delivers a frame; true when it was analysed.
  bool Feed(const TestFrame& f) {
    // Analysis is detected by the AnalysedFrames counter moving by exactly one; skipped or merely
    // counted frames leave it unchanged.
    const uint64_t before = core.AnalysedFrames();
    core.AnalyseFrame(0.0, f.data(), f.size(), f.format);
    return core.AnalysedFrames() == before + 1;
  }

  // Starts over from `base`: a reset makes it the reference and clears the learning map.
  void ResetWith(const TestFrame& base) {
    // After RequestReset the rate reads -1 until a frame arrives; that frame becomes the reference
    // and the learning map is cleared.
    core.RequestReset();
    ASSERT_TRUE(Feed(base));
  }

  // The raw rate of one analysed frame: with the running average at 0 the smoothed rate is raw / 2.
  double RawOf(const TestFrame& f) {
    // Zeroing the stored average makes the new smoothed rate (0 + raw) / 2, so doubling it
    // recovers the raw rate; for example raw 100 gives FrameDifference 50 and RawOf returns 100.
    TDetectionCoreProbe(core).OldFrameDifference = 0.0;
    EXPECT_TRUE(Feed(f));
    return 2 * core.FrameDifference();
  }

  // Writes every byte of each row up to Stride, so padding bytes inside the map are set as well;
  // the colour is chosen by byte index modulo 3, which assumes each row starts on a blue byte.
  void FillMap(uint8_t b, uint8_t g, uint8_t r) {
    const uint8_t bgr[3] = {b, g, r};
    TBitmap& map = core.EditLearnMap();
    for (int y = 0; y < map.Height(); ++y)
      for (int i = 0; i < map.Stride(); ++i) map.Row(y)[i] = bgr[i % 3];
  }

  // A ProbeCore rather than a plain core, so snapshot tests can read what TakeSnapshot received.
  ProbeCore core;
};

// True when every byte of the bitmap, padding included if Pixels() returns it, equals v.
bool AllBytes(const TBitmap& bmp, uint8_t v) {
  return std::all_of(bmp.Pixels().begin(), bmp.Pixels().end(), [v](uint8_t b) { return b == v; });
}

TEST_F(FrameAnalysis, ResetComparesTheFrameWithItselfAndClearsTheLearningMap) {
  const TestFrame dark = Uniform(32, 24, 0), bright = Uniform(32, 24, 200);
  ResetWith(dark);
  // Dark to bright and back changes every sample point, which gives a positive rate and raises the
  // learned levels.
  ASSERT_TRUE(Feed(bright));
  ASSERT_TRUE(Feed(dark));
  const double before = core.FrameDifference();
  ASSERT_GT(before, 0.0);
  ASSERT_FALSE(AllBytes(core.LearnMap(), 0)) << "the map should have learned something";

  core.RequestReset();
  // The pending reset shows as -1 before any frame has been delivered.
  EXPECT_EQ(core.FrameDifference(), -1.0);
  const TestFrame other = MakeFrame(32, 24, [](int x, int y, int c) { return uint8_t(x * 7 + y * 3 + c * 50); });
  ASSERT_TRUE(Feed(other));

  // The reset frame is compared with itself, so raw is 0 and the smoothed rate is half the rate
  // before the reset.
  EXPECT_DOUBLE_EQ(core.FrameDifference(), before / 2) << "raw 0: the smoothed rate halves";
  EXPECT_DOUBLE_EQ(core.View().OldFrameDifference, before / 2);
  // Even bytes between sample points were zero already, but this check also covers sample points
  // that had learned levels.
  EXPECT_TRUE(AllBytes(core.LearnMap(), 0)) << "every byte of the map is cleared, not only sample points";
  EXPECT_EQ(core.View().OddBitmap.Pixels(), other.Packed());
  EXPECT_EQ(core.View().EvenBitmap.Pixels(), other.Packed()) << "the reference is rebuilt from the same frame";
}

// A reset frame of a different size must resize both comparison bitmaps and the learning map to
// the new width and height.
TEST_F(FrameAnalysis, ResetTakesTheGeometryOfTheNewFrame) {
  ResetWith(Uniform(32, 24, 10));
  core.RequestReset();
  const TestFrame small = Uniform(16, 8, 90);
  ASSERT_TRUE(Feed(small));
  const TBitmap* bitmaps[] = {&core.View().OddBitmap, &core.View().EvenBitmap, &core.LearnMap()};
  for (const TBitmap* bmp : bitmaps) {
    EXPECT_EQ(bmp->Width(), 16);
    EXPECT_EQ(bmp->Height(), 8);
  }
  // The 16x8 frame compared with itself gives raw 0, and the average was already 0 from the
  // earlier reset of a uniform frame.
  EXPECT_EQ(core.FrameDifference(), 0.0);
  // Every sample changes by 160, above the default floor of 20 on a cleared map, so the raw rate
  // is exactly 100.
  EXPECT_EQ(RawOf(Uniform(16, 8, 250)), 100.0);
}

TEST_F(FrameAnalysis, ASampleChangesOnlyWhenEveryChannelExceedsItsLevelPlusTheFloor) {
  struct Case {
    const char* name;
    uint8_t level[3];  // learned level, blue green red
    int floor;
    int diff[3];  // signed change of the second frame, blue green red
    bool changed;
  };
  // A sample counts only when every channel's absolute change is strictly greater than that
  // channel's own learned level plus the floor; a single channel at or under its limit vetoes the
  // sample.
  const Case cases[] = {
      {"all three one above the floor", {0, 0, 0}, 10, {11, 11, 11}, true},
      {"blue exactly at the floor", {0, 0, 0}, 10, {10, 11, 11}, false},
      {"green exactly at the floor", {0, 0, 0}, 10, {11, 10, 11}, false},
      {"red exactly at the floor", {0, 0, 0}, 10, {11, 11, 10}, false},
      {"two channels far above, one unchanged", {0, 0, 0}, 10, {0, 150, 150}, false},
      {"darker counts like brighter", {0, 0, 0}, 10, {-11, -60, 11}, true},
      {"floor 0, any change", {0, 0, 0}, 0, {1, 1, 1}, true},
      {"floor 0, one channel still", {0, 0, 0}, 0, {1, 0, 1}, false},
      {"learned levels one below", {5, 7, 9}, 10, {16, 18, 20}, true},
      {"blue at its learned level plus floor", {5, 7, 9}, 10, {15, 18, 20}, false},
      {"red at its learned level plus floor", {5, 7, 9}, 10, {16, 18, 19}, false},
      {"levels of other channels do not count", {0, 0, 40}, 10, {30, 30, 30}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core.SetSamplingDistanceX(8);
    core.SetSamplingDistanceY(8);
    core.SetSamplingColorFluctuate(c.floor);
    // The reset comes before FillMap because a reset clears the map; the levels written here are
    // then the ones the second frame is judged against.
    ResetWith(Uniform(32, 24, 100));
    FillMap(c.level[0], c.level[1], c.level[2]);
    const TestFrame second = Uniform(32, 24, uint8_t(100 + c.diff[0]), uint8_t(100 + c.diff[1]), uint8_t(100 + c.diff[2]));
    // With uniform frames every sample point is judged alike, so the raw rate is either all (100)
    // or nothing (0).
    EXPECT_EQ(RawOf(second), c.changed ? 100.0 : 0.0);
  }
}

TEST_F(FrameAnalysis, RawRateIsTheAreaOfChangedSampleBlocks) {
  struct Case {
    const char* name;
    int w, h, x, y;
    std::function<bool(int x, int y)> changes;
    double raw;
  };
  const auto all = [](int, int) { return true; };
  // Each changed sample stands for a full spacing-by-spacing block. For 300x240 at 16: samples at
  // x 0..288 give 19 columns and at y 0..224 give 15 rows, 285 blocks of 256 pixels, 72960 of
  // 72000 pixels, so raw 101.33. For 30x20 at 7x6, x == 28 hits 4 samples and y == 18 hits 5, one
  // shared, so 8 blocks of 42 pixels give 56.
  const Case cases[] = {
      {"300x240 sampled 16x16: 19 x 15 samples overhang the edges", 300, 240, 16, 16, all, 100.0 * 16 * 16 * 285 / (300 * 240)},
      {"grid divides the frame", 32, 24, 8, 8, all, 100.0},
      {"uneven grid divides the frame", 32, 24, 4, 6, all, 100.0},
      {"33 wide: a fifth column of samples at x = 32", 33, 24, 8, 8, all, 100.0 * 8 * 8 * 15 / (33 * 24)},
      {"top sample row only", 32, 24, 8, 8, [](int, int y) { return y == 0; }, 100.0 * 8 * 8 * 4 / (32 * 24)},
      {"first sample column of an uneven grid", 32, 24, 4, 6, [](int x, int) { return x == 0; }, 100.0 * 4 * 6 * 4 / (32 * 24)},
      {"one pixel sampled 1x1", 32, 24, 1, 1, [](int x, int y) { return x == 5 && y == 7; }, 100.0 / (32 * 24)},
      {"changes between sample points are not seen", 32, 24, 8, 8, [](int x, int y) { return x % 8 != 0 || y % 8 != 0; }, 0.0},
      {"last row and column of samples", 30, 20, 7, 6, [](int x, int y) { return x == 28 || y == 18; }, 100.0 * 7 * 6 * (5 + 4 - 1) / (30 * 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core.SetSamplingDistanceX(c.x);
    core.SetSamplingDistanceY(c.y);
    ResetWith(Uniform(c.w, c.h, 100));
    // Pixels change from 100 to 200 only where the case's predicate holds; with a cleared map and
    // the default floor of 20 that change always counts.
    const TestFrame second = MakeFrame(c.w, c.h, [&](int x, int y, int) { return uint8_t(c.changes(x, y) ? 200 : 100); });
    EXPECT_DOUBLE_EQ(RawOf(second), c.raw);
  }
}

// Exact equality: the largest possible change on every sample must give 100.0 with no rounding
// error.
TEST_F(FrameAnalysis, ExactlyFullChangeGivesExactly100) {
  ResetWith(Uniform(32, 24, 0));
  EXPECT_EQ(RawOf(Uniform(32, 24, 255)), 100.0);
}

TEST_F(FrameAnalysis, RateIsTheRunningAverageOfRawRates) {
  const TestFrame a = Uniform(32, 24, 0), b = Uniform(32, 24, 200);
  // Learning is off so the map stays zero and each raw rate is simply 0 or 100.
  core.SetEnabledLearn(false);
  ResetWith(a);
  EXPECT_EQ(core.FrameDifference(), 0.0);
  const TestFrame* sequence[] = {&b, &b, &a, &a, &a};
  // Each value is (previous + raw) / 2: b against a is raw 100, giving 50; b against b is 0,
  // giving 25; a against b is 100, giving 62.5; then a against a halves it to 31.25 and 15.625.
  const double expected[] = {50.0, 25.0, 62.5, 31.25, 15.625};
  for (size_t i = 0; i < std::size(sequence); ++i) {
    ASSERT_TRUE(Feed(*sequence[i]));
    EXPECT_EQ(core.FrameDifference(), expected[i]) << "frame " << i;
  }
}

TEST_F(FrameAnalysis, EverySamplePointLearnsChangedOrNot) {
  struct Case {
    const char* name;
    uint8_t level[3];
    uint8_t diff[3];
    uint8_t learned[3];
    bool changed;
  };
  // At each sample point every channel learns (2 * level + difference) / 3, rounded down. For
  // "each channel from its own difference": (510 + 0) / 3 = 170, (180 + 100) / 3 = 93, (60 + 200)
  // / 3 = 86, and blue's zero change keeps the sample unchanged.
  const Case cases[] = {
      {"from zero, rounding down", {0, 0, 0}, {2, 2, 3}, {0, 0, 1}, false},
      {"changed sample", {0, 0, 0}, {60, 90, 120}, {20, 30, 40}, true},
      {"mixed levels", {10, 1, 255}, {5, 0, 255}, {8, 0, 255}, false},
      {"each channel from its own difference", {255, 90, 30}, {0, 100, 200}, {170, 93, 86}, false},
      {"a still point decays", {2, 1, 3}, {0, 0, 0}, {1, 0, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core.SetSamplingDistanceX(8);
    core.SetSamplingDistanceY(8);
    core.SetSamplingColorFluctuate(20);
    ResetWith(Uniform(32, 24, 0));
    FillMap(c.level[0], c.level[1], c.level[2]);
    EXPECT_EQ(RawOf(Uniform(32, 24, c.diff[0], c.diff[1], c.diff[2])), c.changed ? 100.0 : 0.0);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const bool sample = x % 8 == 0 && y % 8 == 0;
          // Only sample points learn; every other pixel keeps the level FillMap wrote.
          const uint8_t want = sample ? c.learned[ch] : c.level[ch];
          ASSERT_EQ(core.LearnMap().Row(y)[x * 3 + ch], want) << "x " << x << " y " << y << " channel " << ch;
        }
  }
}

TEST_F(FrameAnalysis, LearnedLevelsAbsorbARepeatedChangeAndStayWhenLearningIsOff) {
  // Every sample point flickers by 60 in every channel from frame to frame.
  const auto flicker = [](uint8_t on) {
    // Sample points lie at even x and even y, where x + y is even, so every sample flickers while
    // odd-sum pixels stay at 50.
    return MakeFrame(32, 24, [on](int x, int y, int) { return uint8_t((x + y) % 2 == 0 ? 50 + on : 50); });
  };
  const TestFrame a = flicker(0), b = flicker(60);
  core.SetSamplingDistanceX(2);
  core.SetSamplingDistanceY(2);
  core.SetSamplingColorFluctuate(2);
  ResetWith(a);
  EXPECT_EQ(RawOf(b), 100.0) << "before learning every sample counts";
  // Alternating a and b repeats a change of 60; the level L settles where (2L + 60) / 3 rounds
  // down to L, which holds for 58, 59 and 60.
  for (int i = 0; i < 20; ++i) Feed(i % 2 ? b : a);
  for (int y = 0; y < 24; y += 2)
    for (int x = 0; x < 32; x += 2)
      for (int c = 0; c < 3; ++c) {
        ASSERT_GE(core.LearnMap().Row(y)[x * 3 + c], 58);
        ASSERT_LE(core.LearnMap().Row(y)[x * 3 + c], 60);
      }
  // A change of 60 is not greater than a level of at least 58 plus the floor of 2.
  EXPECT_EQ(RawOf(a), 0.0) << "the learned level plus the floor covers the flicker";

  // Still frames would let the levels decay; with learning off they stay.
  core.SetEnabledLearn(false);
  EXPECT_FALSE(core.EnabledLearn());
  const std::vector<uint8_t> frozen = core.LearnMap().Pixels();
  // Repeating a gives zero change, which with learning on would pull the levels down by a third
  // each frame.
  for (int i = 0; i < 4; ++i) Feed(a);
  EXPECT_EQ(core.LearnMap().Pixels(), frozen);
  EXPECT_EQ(RawOf(b), 0.0) << "frozen levels still raise the threshold";
  EXPECT_EQ(core.LearnMap().Pixels(), frozen);
}

// A fresh core starts with Interval 0, so delivery i is analysed only when i is a positive
// multiple of the distance; even at distance 1 the first delivery is only counted.
TEST(FrameSkipping, EveryNthDeliveredFrameIsAnalysed) {
  struct Case {
    int distance;
    std::vector<int> analysed;  // indices among 20 delivered frames
  };
  const Case cases[] = {
      {4, {4, 8, 12, 16}},
      {3, {3, 6, 9, 12, 15, 18}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
  };
  const TestFrame f = Uniform(32, 24, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    TDetectionCore core;
    Watch(core);
    core.SetSamplingFrameDistance(c.distance);
    std::vector<int> analysed;
    for (int i = 0; i < 20; ++i) {
      const uint64_t before = core.AnalysedFrames();
      core.AnalyseFrame(0.0, f.data(), f.size(), f.format);
      if (core.AnalysedFrames() != before) analysed.push_back(i);
    }
    EXPECT_EQ(analysed, c.analysed);
  }
}

TEST(FrameSkipping, AnyTwelveFramesAtDistanceFourHoldThreeAnalysed) {
  const TestFrame f = Uniform(32, 24, 30);
  TDetectionCore core;
  Watch(core);
  core.SetSamplingFrameDistance(4);
  std::vector<int> analysed;
  for (int i = 0; i < 40; ++i) {
    const uint64_t before = core.AnalysedFrames();
    core.AnalyseFrame(0.0, f.data(), f.size(), f.format);
    // One entry per delivery: 1 when that frame was analysed, 0 when it was only counted.
    analysed.push_back(int(core.AnalysedFrames() - before));
  }
  // From creation the counter starts at 0, so the first window is one frame short.
  for (int start = 1; start + 12 <= 40; ++start)
    EXPECT_EQ(std::count(analysed.begin() + start, analysed.begin() + start + 12, 1), 3) << "from frame " << start;
}

TEST(FrameSkipping, FramesAreNotCountedWhileWatchingIsOff) {
  const TestFrame f = Uniform(32, 24, 30);
  TDetectionCore core;
  Watch(core);
  core.SetSamplingFrameDistance(3);
  core.SetEnabledWatch(false);
  for (int i = 0; i < 10; ++i) core.AnalyseFrame(0.0, f.data(), f.size(), f.format);
  // While watching is off delivered frames do not even advance the interval counter.
  EXPECT_EQ(core.View().Interval, 0);
  EXPECT_EQ(core.AnalysedFrames(), 0u);

  core.SetEnabledWatch(true);
  for (int i = 0; i < 3; ++i) core.AnalyseFrame(0.0, f.data(), f.size(), f.format);
  EXPECT_EQ(core.AnalysedFrames(), 0u);
  // As from creation, at distance 3 the fourth delivery after enabling is the first one analysed.
  core.AnalyseFrame(0.0, f.data(), f.size(), f.format);
  EXPECT_EQ(core.AnalysedFrames(), 1u);
}

TEST(FrameSkipping, OnlyWatchAndTakeStatesAnalyseButAllStatesCount) {
  struct Case {
    TWatchState state;
    bool analysed;
  };
  // States other than wsWatch and wsTake still advance the interval but never analyse.
  const Case cases[] = {{wsStop, false}, {wsPause, false}, {wsRecord, false}, {wsPlayFile, false}, {wsWatch, true}, {wsTake, true}};
  const TestFrame a = Uniform(32, 24, 0), b = Uniform(32, 24, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(WatchStateName(c.state));
    TDetectionCore core;
    Watch(core);
    core.SetSamplingFrameDistance(2);
    // With the interval already at the distance, the next delivery is analysed in wsWatch and
    // becomes the reference.
    TDetectionCoreProbe(core).Interval = 2;
    core.AnalyseFrame(0.0, a.data(), a.size(), a.format);  // analysed in wsWatch: the reference
    ASSERT_EQ(core.AnalysedFrames(), 1u);
    core.SetWatchState(c.state);
    // A marker value on the rate shows whether the third delivery's analysis replaced it.
    TDetectionCoreProbe(core).FrameDifference = 37.5;
    core.AnalyseFrame(0.0, b.data(), b.size(), b.format);  // counted only: Interval 1 -> 2
    EXPECT_EQ(core.View().Interval, 2);
    core.AnalyseFrame(0.0, b.data(), b.size(), b.format);
    EXPECT_EQ(core.AnalysedFrames(), c.analysed ? 2u : 1u);
    if (c.analysed)
      EXPECT_NE(core.FrameDifference(), 37.5);
    else
      EXPECT_EQ(core.FrameDifference(), 37.5) << "the rate keeps its last value";
    // An analysed frame starts the interval over at 1; otherwise it keeps counting past the
    // distance, here to 3.
    EXPECT_EQ(core.View().Interval, c.analysed ? 1 : 3);
  }
}

TEST_F(FrameAnalysis, SamplingDistanceFieldsBelowOneAreCorrected) {
  struct Case {
    int x, y;  // written to the fields directly, bypassing the setters
    std::function<bool(int x, int y)> changes;
    int wantX, wantY;
    double raw;
  };
  const auto oddX = [](int x, int) { return x % 2 == 1; };
  const auto oddY = [](int, int y) { return y % 2 == 1; };
  // Fields below one are treated as 1 and stored back, as the getters show. At x spacing 1 and y
  // spacing 8 every column is sampled and half of them change, giving 50; 1x1 with odd x and odd y
  // gives a quarter of the points, 25.
  const Case cases[] = {
      {0, 8, oddX, 1, 8, 50.0},
      {-3, 8, oddX, 1, 8, 50.0},
      {8, 0, oddY, 8, 1, 50.0},
      {8, -1, oddY, 8, 1, 50.0},
      {0, -5, [](int x, int y) { return x % 2 == 1 && y % 2 == 1; }, 1, 1, 25.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "x" + std::to_string(c.y));
    core.SetSamplingDistanceX(8);
    core.SetSamplingDistanceY(8);
    ResetWith(Uniform(32, 24, 100));
    // Written through the probe so the setters' own correction cannot hide how the analysis reacts
    // to the raw field.
    TDetectionCoreProbe(core).SamplingDistanceX = c.x;
    TDetectionCoreProbe(core).SamplingDistanceY = c.y;
    const TestFrame second = MakeFrame(32, 24, [&](int x, int y, int) { return uint8_t(c.changes(x, y) ? 200 : 100); });
    EXPECT_EQ(RawOf(second), c.raw);
    EXPECT_EQ(core.SamplingDistanceX(), c.wantX);
    EXPECT_EQ(core.SamplingDistanceY(), c.wantY);
  }
}

TEST_F(FrameAnalysis, EachAnalysedFrameIsComparedWithThePreviousAnalysedOne) {
  const TestFrame a = Uniform(32, 24, 0), b = Uniform(32, 24, 200), c = Uniform(32, 24, 100);
  core.SetEnabledLearn(false);
  core.SetSamplingColorFluctuate(10);
  ResetWith(a);
  // After a reset OddComp is true and OddBitmap holds the newest frame; each analysed frame then
  // goes into the other bitmap and flips the flag.
  EXPECT_TRUE(core.View().OddComp);
  EXPECT_EQ(core.View().OddBitmap.Pixels(), a.Packed());

  EXPECT_EQ(RawOf(b), 100.0);
  EXPECT_FALSE(core.View().OddComp);
  EXPECT_EQ(core.View().EvenBitmap.Pixels(), b.Packed());
  // b against b: the reference is always the previous analysed frame, never the reset frame.
  EXPECT_EQ(RawOf(b), 0.0) << "compared with b, not with a";
  EXPECT_TRUE(core.View().OddComp);
  EXPECT_EQ(core.View().OddBitmap.Pixels(), b.Packed());
  EXPECT_EQ(RawOf(c), 100.0);
  EXPECT_EQ(core.View().EvenBitmap.Pixels(), c.Packed());

  // Switching watching off and on resets nothing: the next analysed frame meets the last one.
  core.SetEnabledWatch(false);
  Feed(a);
  Feed(b);
  core.SetEnabledWatch(true);
  EXPECT_EQ(RawOf(c), 0.0);
  EXPECT_EQ(core.View().OddBitmap.Pixels(), c.Packed());
}

TEST(RowPadding, PaddingBytesAreNeverRead) {
  for (int padding : {1, 7, 64}) {
    SCOPED_TRACE(padding);
    ProbeCore packed, padded;
    for (TDetectionCore* core : {static_cast<TDetectionCore*>(&packed), static_cast<TDetectionCore*>(&padded)}) {
      Watch(*core);
      core->SetSamplingDistanceX(3);
      core->SetSamplingDistanceY(2);
      core->SetSamplingColorFluctuate(5);
      // Both cores start with Interval 1 so every one of the eight frames is analysed and
      // compared.
      TDetectionCoreProbe(*core).Interval = 1;
    }
    std::mt19937 rng(padding);
    bool sawChange = false;
    for (int i = 0; i < 8; ++i) {
      const uint32_t seed = rng();
      // Content varies with the seed, so consecutive frames differ at some sample points and at
      // least one comparison shows change.
      const auto content = [seed](int x, int y, int c) { return uint8_t((x * 13 + y * 29 + c * 7) ^ (seed >> ((x + y) % 24))); };
      const TestFrame tight = MakeFrame(31, 17, content);
      // Padding bytes are filled with a seed-dependent value; any read of them would make the
      // padded core's rate, bitmaps or map differ from the packed one's.
      const TestFrame loose = MakeFrame(31, 17, content, padding, uint8_t(seed));
      packed.AnalyseFrame(0.0, tight.data(), tight.size(), tight.format);
      padded.AnalyseFrame(0.0, loose.data(), loose.size(), loose.format);
      ASSERT_EQ(padded.FrameDifference(), packed.FrameDifference()) << "frame " << i;
      ASSERT_EQ(padded.View().OddBitmap.Pixels(), packed.View().OddBitmap.Pixels());
      ASSERT_EQ(padded.View().EvenBitmap.Pixels(), packed.View().EvenBitmap.Pixels());
      ASSERT_EQ(padded.LearnMap().Pixels(), packed.LearnMap().Pixels());
      sawChange |= packed.FrameDifference() > 0;
    }
    EXPECT_EQ(padded.AnalysedFrames(), 8u);
    EXPECT_TRUE(sawChange);
  }
}

TEST_F(FrameAnalysis, AFrameThatCannotBeCopiedLeavesTheReceivingBitmapAsItWas) {
  const TestFrame a = Uniform(32, 24, 0), b = Uniform(32, 24, 200), c = Uniform(32, 24, 90);
  struct Case {
    const char* name;
    const uint8_t* buffer;
    size_t length;
    TFrameFormat format;
  };
  // Three inputs the copy must refuse: no buffer, a buffer shorter than Stride * Height, and a
  // Stride that cannot hold Width * 3 bytes.
  const Case cases[] = {
      {"missing buffer", nullptr, c.size(), c.format},
      {"one byte short", c.data(), c.size() - 1, c.format},
      {"rows shorter than the width", c.data(), c.size(), {32, 24, 32 * 3 - 1}},
  };
  core.SetEnabledLearn(false);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ResetWith(a);
    ASSERT_TRUE(Feed(b));
    // The next frame goes into the bitmap that still holds a; b is the reference.
    const TBitmap& receiving = core.View().OddComp ? core.View().EvenBitmap : core.View().OddBitmap;
    const TBitmap& reference = core.View().OddComp ? core.View().OddBitmap : core.View().EvenBitmap;
    ASSERT_EQ(receiving.Pixels(), a.Packed());
    const uint64_t before = core.AnalysedFrames();
    // With the average at zero, the doubled rate below equals the raw rate of this analysis.
    TDetectionCoreProbe(core).OldFrameDifference = 0.0;
    core.AnalyseFrame(0.0, k.buffer, k.length, k.format);
    EXPECT_EQ(core.AnalysedFrames(), before + 1) << "the analysis still runs";
    EXPECT_EQ(receiving.Pixels(), a.Packed());
    EXPECT_EQ(reference.Pixels(), b.Packed());
    // The refused frame leaves a in the receiving bitmap, so the analysis compares a with b: a
    // change of 200 on every sample with learning off, raw 100.
    EXPECT_EQ(2 * core.FrameDifference(), 100.0) << "a compared with b";
  }
}

// The analysis as its rules read, one sample point at a time, with every analysed frame
// compared with the one before.
struct PlainAnalysis {
  int w = 0, h = 0;
  std::vector<uint8_t> reference, map;
  double rate = 0.0;

  // x0 and y0 are the sample spacings and floor is added to each learned level; reset makes the
  // frame its own reference and zeroes the map, as RequestReset does in the core.
  void Analyse(const std::vector<uint8_t>& frame, int x0, int y0, int floor, bool learn, bool reset) {
    if (reset) {
      reference = frame;
      map.assign(frame.size(), 0);
    }
    long long count = 0;
    for (int y = 0; y < h; y += y0)
      for (int x = 0; x < w; x += x0) {
        const size_t i = (static_cast<size_t>(y) * w + x) * 3;
        bool changed = true;
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(frame[i + c] - reference[i + c]);
          // The comparison uses the level from before this frame's learning; only the comparison
          // is cut short by &&, so all three channels still learn after one has vetoed the sample.
          changed = changed && d > map[i + c] + floor;
          if (learn) map[i + c] = uint8_t((2 * map[i + c] + d) / 3);
        }
        count += changed;
      }
    // count is a long long, so the integer product is formed in 64 bits before the division;
    // ASSERT_EQ below needs the core's rate to equal this value exactly, not just approximately.
    rate = (rate + double(x0 * count * y0 * 100) / double(w * h)) / 2;
    // The reference moves to every analysed frame, not only after a reset.
    reference = frame;
  }
};

TEST(FrameAnalysisModel, RandomFramesAndSettingsGiveTheRatesAndLevelsOfThePlainRules) {
  std::mt19937 rng(20240611);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 300; ++trial) {
    PlainAnalysis model;
    model.w = pick(1, 90);
    model.h = pick(1, 24);
    // About half the trials use padded rows, so the model's packed pixels are also checked against
    // padded delivery.
    const int padding = pick(0, 1) ? pick(1, 9) : 0;
    TDetectionCore core;
    Watch(core);
    TDetectionCoreProbe(core).Interval = 1;
    // The first frame of each trial goes through the reset, matching the model's reset at frame 0.
    core.RequestReset();
    std::vector<uint8_t> pixels(static_cast<size_t>(model.w) * model.h * 3);
    for (auto& p : pixels) p = uint8_t(pick(0, 255));
    for (int frame = 0; frame < 8; ++frame) {
      // Sample spacing, floor and learning may change from frame to frame.
      const int x0 = pick(0, 9) ? pick(1, 12) : pick(13, 200), y0 = pick(1, 6);
      // Occasionally a floor above 255, which no change can exceed.
      int floor = pick(0, 9) ? pick(0, 40) : pick(200, 400);
      const bool learn = pick(0, 3) != 0;
      core.SetSamplingDistanceX(x0);
      core.SetSamplingDistanceY(y0);
      core.SetSamplingColorFluctuate(floor);
      // A negative floor written straight into the field; the model receives the same value, so
      // the core is expected to use the field as written.
      if (pick(0, 15) == 0) floor = TDetectionCoreProbe(core).SamplingColorFluctuate = -pick(1, 30);  // the field itself, unchecked
      core.SetEnabledLearn(learn);
      if (frame > 0)
        for (auto& p : pixels) {
          const int kind = pick(0, 9);
          if (kind < 4) continue;  // still
          // About four pixels in ten stay still, four move by up to 25 within 0..255, and two take
          // a new random value.
          p = uint8_t(kind < 8 ? std::clamp(p + pick(-25, 25), 0, 255) : pick(0, 255));
        }
      const TestFrame f = MakeFrame(model.w, model.h, [&](int x, int y, int c) { return pixels[(static_cast<size_t>(y) * model.w + x) * 3 + c]; },
                                    padding, uint8_t(pick(0, 255)));
      model.Analyse(pixels, x0, y0, floor, learn, frame == 0);
      core.AnalyseFrame(0.0, f.data(), f.size(), f.format);
      ASSERT_EQ(core.FrameDifference(), model.rate) << "trial " << trial << " frame " << frame << ", " << model.w << "x"
                                                    << model.h << " sampled " << x0 << "x" << y0 << " floor " << floor;
      ASSERT_EQ(core.LearnMap().Pixels(), model.map) << "trial " << trial << " frame " << frame;
    }
  }
}

TEST(Snapshot, ARequestWhileWatchingIsOffHasItsFrameAnalysed) {
  ProbeCore core;
  Watch(core);
  core.SetEnabledWatch(false);
  core.SetWatchState(wsTake);
  core.SetSamplingFrameDistance(2);
  TDetectionCoreProbe(core).Interval = 1;
  // A reset and a snapshot are both pending while watching is off; the wsTake state allows the
  // analysis once a frame is due.
  core.RequestReset();
  core.RequestTake();
  const TestFrame frames[] = {Uniform(32, 24, 10), Uniform(32, 24, 20), Uniform(32, 24, 30)};

  core.AnalyseFrame(0.0, frames[0].data(), frames[0].size(), frames[0].format);
  // A pending request lets deliveries advance the interval; at distance 2 this frame is counted
  // but not yet analysed.
  EXPECT_EQ(core.View().Interval, 2) << "a pending request lets frames be counted";
  EXPECT_EQ(core.AnalysedFrames(), 0u);
  EXPECT_TRUE(core.snapshots.empty());

  core.AnalyseFrame(0.0, frames[1].data(), frames[1].size(), frames[1].format);
  EXPECT_EQ(core.AnalysedFrames(), 1u);
  ASSERT_EQ(core.snapshots.size(), 1u);
  EXPECT_EQ(core.snapshots[0], frames[1].Packed());
  // The snapshot sees the rate of -1 left by RequestReset, so it happens before the frame is used
  // for the reset.
  EXPECT_EQ(core.rateAtSnapshot[0], -1.0) << "the snapshot is taken before the reset";
  EXPECT_EQ(core.FrameDifference(), 0.0) << "and the frame then went through the reset";
  EXPECT_EQ(core.View().Interval, 1);

  core.AnalyseFrame(0.0, frames[2].data(), frames[2].size(), frames[2].format);
  EXPECT_EQ(core.View().Interval, 1) << "served: frames are ignored again";
  EXPECT_EQ(core.AnalysedFrames(), 1u);
  EXPECT_EQ(core.snapshots.size(), 1u);
}

TEST_F(FrameAnalysis, ASnapshotWhileWatchingGetsTheFrameJustDelivered) {
  const TestFrame a = Uniform(32, 24, 10), b = MakeFrame(32, 24, [](int x, int y, int c) { return uint8_t(x + y + c); });
  ResetWith(a);
  // a against a sets the rate to 0, so a snapshot reading of 0 proves it came before b's
  // comparison.
  Feed(a);
  core.RequestTake();
  ASSERT_TRUE(Feed(b));
  ASSERT_EQ(core.snapshots.size(), 1u);
  EXPECT_EQ(core.snapshots[0], b.Packed());
  EXPECT_EQ(core.rateAtSnapshot[0], 0.0) << "taken before the comparison";
  EXPECT_GT(core.FrameDifference(), 0.0);
  Feed(a);
  EXPECT_EQ(core.snapshots.size(), 1u);
}

// Distances are clamped to at least 1 and the colour floor to at least 0; values inside the range
// are stored unchanged.
TEST(Setters, ApplyTheirBounds) {
  struct Case {
    void (TDetectionCore::*set)(int);
    int (TDetectionCore::*get)() const;
    int given, stored;
  };
  const Case cases[] = {
      {&TDetectionCore::SetSamplingFrameDistance, &TDetectionCore::SamplingFrameDistance, 0, 1},
      {&TDetectionCore::SetSamplingFrameDistance, &TDetectionCore::SamplingFrameDistance, -7, 1},
      {&TDetectionCore::SetSamplingFrameDistance, &TDetectionCore::SamplingFrameDistance, 6, 6},
      {&TDetectionCore::SetSamplingDistanceX, &TDetectionCore::SamplingDistanceX, 0, 1},
      {&TDetectionCore::SetSamplingDistanceX, &TDetectionCore::SamplingDistanceX, -2, 1},
      {&TDetectionCore::SetSamplingDistanceX, &TDetectionCore::SamplingDistanceX, 1, 1},
      {&TDetectionCore::SetSamplingDistanceX, &TDetectionCore::SamplingDistanceX, 13, 13},
      {&TDetectionCore::SetSamplingDistanceY, &TDetectionCore::SamplingDistanceY, 0, 1},
      {&TDetectionCore::SetSamplingDistanceY, &TDetectionCore::SamplingDistanceY, -1, 1},
      {&TDetectionCore::SetSamplingDistanceY, &TDetectionCore::SamplingDistanceY, 5, 5},
      {&TDetectionCore::SetSamplingColorFluctuate, &TDetectionCore::SamplingColorFluctuate, -1, 0},
      {&TDetectionCore::SetSamplingColorFluctuate, &TDetectionCore::SamplingColorFluctuate, 0, 0},
      {&TDetectionCore::SetSamplingColorFluctuate, &TDetectionCore::SamplingColorFluctuate, 255, 255},
  };
  for (const Case& c : cases) {
    TDetectionCore core;
    (core.*c.set)(c.given);
    EXPECT_EQ((core.*c.get)(), c.stored) << "given " << c.given;
  }
}

// A new core samples every fourth frame on an 8x8 grid with floor 20, learns but does not watch,
// and has compared nothing yet.
TEST(Setters, CreationDefaults) {
  TDetectionCore core;
  EXPECT_EQ(core.SamplingFrameDistance(), 4);
  EXPECT_EQ(core.SamplingDistanceX(), 8);
  EXPECT_EQ(core.SamplingDistanceY(), 8);
  EXPECT_EQ(core.SamplingColorFluctuate(), 20);
  EXPECT_TRUE(core.EnabledLearn());
  EXPECT_FALSE(core.EnabledWatch());
  EXPECT_EQ(core.FrameDifference(), 0.0);
  EXPECT_EQ(core.View().Interval, 0);
  EXPECT_FALSE(core.View().OddComp);
}

}  // namespace
}  // namespace qelvane

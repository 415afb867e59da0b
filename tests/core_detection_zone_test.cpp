// The door zone and the light-switch guard of the frame analysis, driven with synthetic
// BGR frames straight into AnalyseFrame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DetectionCore.h"
#include "detection_core_probe.h"
#include "DetectionZone.h"

namespace qelvane {
namespace {

// A packed W x H BGR frame.
struct Frame {
  int w = 0, h = 0;
  std::vector<uint8_t> bytes;
  TFrameFormat Format() const { return {w, h, w * 3}; }
  uint8_t* At(int x, int y) { return bytes.data() + (static_cast<size_t>(y) * w + x) * 3; }
  const uint8_t* At(int x, int y) const { return bytes.data() + (static_cast<size_t>(y) * w + x) * 3; }
};

using PixelFn = std::function<uint8_t(int x, int y, int c)>;

Frame MakeFrame(int w, int h, const PixelFn& value) {
  Frame f{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) f.At(x, y)[c] = value(x, y, c);
  return f;
}

Frame Uniform(int w, int h, uint8_t v) {
  return MakeFrame(w, h, [v](int, int, int) { return v; });
}

// `f` inside [x0, x1) x [y0, y1).
Frame Crop(const Frame& f, const TZonePixels& px) {
  return MakeFrame(px.Width(), px.Height(), [&](int x, int y, int c) { return f.At(px.Left + x, px.Top + y)[c]; });
}

// Watching with every delivered frame analysed and the state machine out of the way.
void Watch(TDetectionCore& core, int X, int Y, int floor = 10) {
  core.SetWatchState(wsWatch);
  core.SetEnabledWatch(true);
  core.SetSamplingFrameDistance(1);
  core.SetSamplingDistanceX(X);
  core.SetSamplingDistanceY(Y);
  core.SetSamplingColorFluctuate(floor);
  core.SetVideoAlterLimen(1000);
  TDetectionCoreProbe(core).Interval = 1;
  core.RequestReset();
}

bool Feed(TDetectionCore& core, const Frame& f) {
  const uint64_t before = core.AnalysedFrames();
  core.AnalyseFrame(0.0, f.bytes.data(), f.bytes.size(), f.Format());
  return core.AnalysedFrames() == before + 1;
}

// A scene with texture, sensor noise and a few moving blocks, frame after frame.
std::vector<Frame> Scene(int w, int h, uint32_t seed, int frames) {
  std::mt19937 rng(seed);
  std::vector<Frame> out;
  for (int i = 0; i < frames; ++i) {
    const int bx = static_cast<int>(rng() % w), by = static_cast<int>(rng() % h);
    const int bw = 1 + static_cast<int>(rng() % (w / 2 + 1)), bh = 1 + static_cast<int>(rng() % (h / 2 + 1));
    const uint32_t noiseSeed = rng();
    out.push_back(MakeFrame(w, h, [&](int x, int y, int c) {
      const uint32_t n = (static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663) ^ noiseSeed) >> (c * 3);
      const int base = 60 + (x * 5 + y * 3) % 90 + static_cast<int>(n % 9);
      const bool block = x >= bx && x < bx + bw && y >= by && y < by + bh;
      return static_cast<uint8_t>(block ? 230 - 40 * c : base);
    }));
  }
  return out;
}

bool AllZero(const std::vector<uint8_t>& v) {
  return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 0; });
}

TEST(ZoneCheck, ZonesAreCheckedForFormAndForASamplePoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    TDetectionZone zone;
    int w, h, x, y;
    TZoneCheck want;
    long long points;  // of a zone that is not malformed
  };
  const Case cases[] = {
      {"the whole picture", {0, 0, 1, 1}, 64, 48, 8, 6, TZoneCheck::Ok, 8 * 8},
      {"the right bottom quarter", {0.5, 0.5, 0.5, 0.5}, 64, 48, 8, 6, TZoneCheck::Ok, 4 * 4},
      {"one sample point: [16,20) x [12,15)", {0.25, 0.25, 0.0625, 0.0625}, 64, 48, 8, 6, TZoneCheck::Ok, 1},
      {"between the points: [17,20) x [12,15)", {0.26, 0.25, 0.05, 0.0625}, 64, 48, 8, 6, TZoneCheck::NoSamplePoint, 0},
      {"between the rows: [16,20) x [13,17)", {0.25, 0.27, 0.0625, 0.08}, 64, 48, 8, 6, TZoneCheck::NoSamplePoint, 0},
      {"narrower than a pixel", {0.5, 0.5, 0.001, 0.001}, 64, 48, 8, 6, TZoneCheck::NoSamplePoint, 0},
      {"the same zone sampled every pixel", {0.26, 0.27, 0.05, 0.08}, 64, 48, 1, 1, TZoneCheck::Ok, 3 * 4},
      {"spacings below 1 count as 1", {0.26, 0.27, 0.05, 0.08}, 64, 48, 0, -2, TZoneCheck::Ok, 3 * 4},
      {"the last column of points only", {0.9, 0, 0.1, 1}, 64, 48, 8, 6, TZoneCheck::NoSamplePoint, 0},
      {"a rounding overshoot of four decimals", {0.3333, 0.6667, 0.6668, 0.3334}, 64, 48, 8, 6, TZoneCheck::Ok, 5 * 2},
      {"24 x 24 px off the grid: [17,41) x [17,41)", {17 / 640.0, 17 / 480.0, 24 / 640.0, 24 / 480.0}, 640, 480, 16, 16,
       TZoneCheck::Ok, 1},
      {"24 x 24 px on a grid column: [16,40) x [17,41)", {16 / 640.0, 17 / 480.0, 24 / 640.0, 24 / 480.0}, 640, 480, 16,
       16, TZoneCheck::Ok, 2},
      {"24 x 24 px on a grid point: [16,40) x [16,40)", {16 / 640.0, 16 / 480.0, 24 / 640.0, 24 / 480.0}, 640, 480, 16,
       16, TZoneCheck::Ok, 4},
      {"width 0", {0.2, 0.2, 0, 0.5}, 64, 48, 8, 6, TZoneCheck::Malformed, -1},
      {"negative height", {0.2, 0.6, 0.5, -0.2}, 64, 48, 8, 6, TZoneCheck::Malformed, -1},
      {"negative left", {-0.1, 0, 0.5, 0.5}, 64, 48, 8, 6, TZoneCheck::Malformed, -1},
      {"beyond the right edge", {0.6, 0, 0.5, 0.5}, 64, 48, 8, 6, TZoneCheck::Malformed, -1},
      {"beyond the bottom edge", {0, 0.6, 0.5, 0.41}, 64, 48, 8, 6, TZoneCheck::Malformed, -1},
      {"a fraction above 1", {0, 0, 1.5, 0.5}, 64, 48, 8, 6, TZoneCheck::Malformed, -1},
      {"not a number", {nan, 0, 0.5, 0.5}, 64, 48, 8, 6, TZoneCheck::Malformed, -1},
      {"infinite", {0, 0, inf, 0.5}, 64, 48, 8, 6, TZoneCheck::Malformed, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckZone(c.zone, c.w, c.h, c.x, c.y), c.want);
    if (c.want != TZoneCheck::Malformed) {
      EXPECT_EQ(ZoneSamplePoints(c.zone, c.w, c.h, c.x, c.y), c.points);
    }
  }
  EXPECT_STRNE(ZoneCheckText(TZoneCheck::Malformed), ZoneCheckText(TZoneCheck::NoSamplePoint));
}

TEST(ZoneText, FourNumbersWithAPointWhateverTheLocale) {
  struct Case {
    const char* text;
    bool ok;
    TDetectionZone zone;
  };
  const Case cases[] = {
      {"0.25,0.1,0.5,0.8", true, {0.25, 0.1, 0.5, 0.8}},
      {" 0.25 , 0.1,0.5 ,0.8 ", true, {0.25, 0.1, 0.5, 0.8}},
      {"0,0,1,1", true, {0, 0, 1, 1}},
      {"1e-1,0.2,.3,0.4", true, {0.1, 0.2, 0.3, 0.4}},
      {"-0.1,0,0.5,0.5", true, {-0.1, 0, 0.5, 0.5}},  // a number still; CheckZone refuses it
      {"0,25,0,1,0,5,0,8", false, {}},
      {"0.25;0.1;0.5;0.8", false, {}},
      {"0.25,0.1,0.5", false, {}},
      {"0.25,0.1,0.5,0.8,", false, {}},
      {"0.25,0.1,0.5,0.8,0.1", false, {}},
      {"0.25,,0.5,0.8", false, {}},
      {"+0.25,0.1,0.5,0.8", false, {}},
      {"a,b,c,d", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    TDetectionZone zone{9, 9, 9, 9};
    EXPECT_EQ(ParseZoneText(c.text, zone), c.ok);
    EXPECT_EQ(zone, (c.ok ? c.zone : TDetectionZone{9, 9, 9, 9}));
  }
  EXPECT_EQ(ZoneText({0.25, 0.1, 0.5, 0.8}), "0.25,0.1,0.5,0.8");
  EXPECT_EQ(ZoneText({0, 0, 1, 1}), "0,0,1,1");
  EXPECT_EQ(ZoneText({1.0 / 3, 2.0 / 3, 0.123456, 0.99999}), "0.3333,0.6667,0.1235,1");
  TDetectionZone back;
  ASSERT_TRUE(ParseZoneText(ZoneText({0.1234, 0.5, 0.25, 0.3}), back));
  EXPECT_EQ(back, (TDetectionZone{0.1234, 0.5, 0.25, 0.3}));
}

TEST(ZonePixels, FractionsRoundToTheNearestPixelInsideTheFrame) {
  struct Case {
    const char* name;
    TDetectionZone zone;
    int w, h;
    TZonePixels want;
  };
  const Case cases[] = {
      {"whole", {0, 0, 1, 1}, 640, 480, {0, 0, 640, 480}},
      {"quarter in the middle", {0.25, 0.25, 0.5, 0.5}, 640, 480, {160, 120, 480, 360}},
      {"rounded to the nearest", {0.1, 0.1, 0.333, 0.333}, 70, 50, {7, 5, 30, 22}},
      {"an overshoot is clamped", {0.5, 0.5, 0.50004, 0.50004}, 640, 480, {320, 240, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TZonePixels px = ZonePixels(c.zone, c.w, c.h);
    EXPECT_EQ(px.Left, c.want.Left);
    EXPECT_EQ(px.Top, c.want.Top);
    EXPECT_EQ(px.Right, c.want.Right);
    EXPECT_EQ(px.Bottom, c.want.Bottom);
  }
}

// Where the zone's left and top edges fall on the grid, the zone's sample points are the
// grid of the cropped frame: rates and learned levels must be those of the crop watched
// whole as a zone, and the bitmaps still hold the whole picture.
TEST(ZoneAnalysis, EqualsTheAnalysisOfTheCroppedFrameWhereTheGridLinesUp) {
  struct Case {
    const char* name;
    int w, h, x, y;
    TDetectionZone zone;
  };
  const Case cases[] = {
      {"whole picture", 64, 48, 8, 6, {0, 0, 1, 1}},
      {"left top corner", 64, 48, 8, 6, {0, 0, 0.5, 0.5}},
      {"right bottom corner", 64, 48, 8, 6, {0.5, 0.5, 0.5, 0.5}},
      {"middle", 64, 48, 8, 6, {0.25, 0.25, 0.5, 0.5}},
      {"right edge, width off the grid", 64, 48, 8, 6, {0.125, 0, 0.875, 0.7}},
      {"full height strip", 64, 48, 4, 3, {0.5, 0, 0.25, 1}},
      {"one sample point", 64, 48, 8, 6, {0.25, 0.25, 0.0625, 0.0625}},
      {"every pixel sampled", 70, 50, 1, 1, {0.1, 0.2, 0.5, 0.4}},
      {"odd frame, spacing 7x5", 70, 50, 7, 5, {0.1, 0.2, 0.8, 0.8}},
      {"two pixels apart, to the right edge", 70, 50, 2, 2, {0.4, 0.4, 0.6, 0.6}},
      {"every pixel to the last one of the frame", 70, 50, 1, 1, {0.5, 0.5, 0.5, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TZonePixels px = ZonePixels(c.zone, c.w, c.h);
    ASSERT_EQ(px.Left % c.x, 0);
    ASSERT_EQ(px.Top % c.y, 0);
    ASSERT_EQ(CheckZone(c.zone, c.w, c.h, c.x, c.y), TZoneCheck::Ok);
    TDetectionCore zoned, cropped;
    Watch(zoned, c.x, c.y);
    Watch(cropped, c.x, c.y);
    zoned.SetDetectionZone(c.zone);
    cropped.SetDetectionZone({0, 0, 1, 1});
    ASSERT_EQ(zoned.DetectionZone(), c.zone);
    bool sawChange = false;
    const std::vector<Frame> frames = Scene(c.w, c.h, static_cast<uint32_t>(c.w * 31 + c.x), 12);
    for (size_t i = 0; i < frames.size(); ++i) {
      zoned.SetEnabledLearn(i % 5 != 3);
      cropped.SetEnabledLearn(i % 5 != 3);
      ASSERT_TRUE(Feed(zoned, frames[i]));
      ASSERT_TRUE(Feed(cropped, Crop(frames[i], px)));
      ASSERT_EQ(zoned.LastRawRate(), cropped.LastRawRate()) << "frame " << i;
      ASSERT_EQ(zoned.FrameDifference(), cropped.FrameDifference()) << "frame " << i;
      sawChange |= zoned.LastRawRate() > 0;
      // The learned levels inside the zone are the crop's; outside it nothing learns.
      const TBitmap& map = zoned.LearnMap();
      const TBitmap& cropMap = cropped.LearnMap();
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
          for (int ch = 0; ch < 3; ++ch) {
            const bool inside = x >= px.Left && x < px.Right && y >= px.Top && y < px.Bottom;
            const uint8_t want = inside ? cropMap.Row(y - px.Top)[(x - px.Left) * 3 + ch] : 0;
            ASSERT_EQ(map.Row(y)[x * 3 + ch], want) << "frame " << i << " x " << x << " y " << y;
          }
    }
    EXPECT_TRUE(sawChange);
    const TBitmap& newest = zoned.View().OddComp ? zoned.View().OddBitmap : zoned.View().EvenBitmap;
    EXPECT_EQ(newest.Pixels(), frames.back().bytes) << "the picture stays whole";
  }
}

// The whole picture as a zone samples and learns as no zone does; only its rate is a share
// of the points rather than of the area, which differ where the last blocks overhang the
// frame's edge.
TEST(ZoneAnalysis, TheWholePictureAsAZoneLearnsAndCountsLikeNoZone) {
  struct Case {
    int w, h, x, y;
  };
  for (const Case& c : {Case{64, 48, 3, 2}, Case{67, 41, 3, 2}, Case{66, 48, 3, 2}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const bool blocksFit = c.w % c.x == 0 && c.h % c.y == 0;
    const long long points = ZoneSamplePoints({0, 0, 1, 1}, c.w, c.h, c.x, c.y);
    TDetectionCore zoned, plain;
    Watch(zoned, c.x, c.y);
    Watch(plain, c.x, c.y);
    zoned.SetDetectionZone({0, 0, 1, 1});
    bool sawChange = false;
    for (const Frame& f : Scene(c.w, c.h, 7, 10)) {
      ASSERT_TRUE(Feed(zoned, f));
      ASSERT_TRUE(Feed(plain, f));
      ASSERT_EQ(zoned.LearnMap().Pixels(), plain.LearnMap().Pixels());
      const long long changed = std::llround(zoned.LastRawRate() * points / 100);
      ASSERT_EQ(changed, std::llround(plain.LastRawRate() * c.w * c.h / (c.x * c.y * 100)));
      ASSERT_LE(zoned.LastRawRate(), 100.0);
      if (blocksFit) {
        ASSERT_EQ(zoned.LastRawRate(), plain.LastRawRate());
      }
      sawChange |= changed > 0;
    }
    EXPECT_TRUE(sawChange);
  }
}

TEST(ZoneAnalysis, RawRateIsTheShareOfTheZonesPointsThatChanged) {
  // 320 x 240 sampled 8 x 8; the zone [80, 240) x [60, 180) holds columns 80 .. 232 and
  // rows 64 .. 176 of the grid: 20 x 15 points.
  const TDetectionZone door{0.25, 0.25, 0.5, 0.5};
  struct Case {
    const char* name;
    bool zone;
    int x0, y0, x1, y1;  // the visitor
    double raw;
  };
  const Case cases[] = {
      {"a visitor filling the zone's left half", true, 80, 60, 160, 180, 100.0 * (10 * 15) / (20 * 15)},
      {"the same visitor without a zone: blocks of the frame's area", false, 80, 60, 160, 180,
       100.0 * 8 * 8 * (10 * 15) / (320 * 240)},
      {"a visitor filling the whole zone", true, 80, 60, 240, 180, 100.0},
      {"a visitor beside the zone", true, 0, 0, 80, 240, 0.0},
      {"a visitor on the zone's edge: the column at 240 is outside", true, 240, 0, 320, 240, 0.0},
      {"a visitor across the zone's top: rows 64 and 72", true, 0, 0, 320, 80, 100.0 * (20 * 2) / (20 * 15)},
  };
  const Frame still = Uniform(320, 240, 90);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDetectionCore core;
    Watch(core, 8, 8);
    if (c.zone) core.SetDetectionZone(door);
    ASSERT_TRUE(Feed(core, still));
    const Frame visit = MakeFrame(320, 240, [&](int x, int y, int) {
      return uint8_t(x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1 ? 200 : 90);
    });
    ASSERT_TRUE(Feed(core, visit));
    EXPECT_DOUBLE_EQ(core.LastRawRate(), c.raw);
    EXPECT_DOUBLE_EQ(core.FrameDifference(), c.raw / 2);
  }
}

// The points a zone holds depend on where it sits against the grid: 640 x 480 sampled every
// 16 px, a 24 x 24 px zone holds one, two or four. As blocks of the zone's area the same
// zone, changed wholly, read 44 %, 89 % or 178 %.
TEST(ZoneAnalysis, AZoneReadsTheSameShareWhereverItSitsAgainstTheGrid) {
  struct Case {
    const char* name;
    int left, top, width, height;  // the zone in pixels
    int changedRight;              // the change covers x < changedRight
    double raw;
  };
  const Case cases[] = {
      {"24 x 24 px holding one point, changed wholly", 17, 17, 24, 24, 640, 100.0},
      {"24 x 24 px holding two points, changed wholly", 16, 17, 24, 24, 640, 100.0},
      {"24 x 24 px holding four points, changed wholly", 16, 16, 24, 24, 640, 100.0},
      {"24 x 24 px holding four points, its left column changed", 16, 16, 24, 24, 20, 50.0},
      {"24 x 24 px holding two points, the one on the left changed", 16, 17, 24, 24, 20, 50.0},
      {"30 x 30 px in the right bottom corner, one point", 610, 450, 30, 30, 640, 100.0},
      {"the whole picture, changed wholly", 0, 0, 640, 480, 640, 100.0},
  };
  const Frame still = Uniform(640, 480, 90);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TDetectionZone zone{c.left / 640.0, c.top / 480.0, c.width / 640.0, c.height / 480.0};
    ASSERT_EQ(CheckZone(zone, 640, 480, 16, 16), TZoneCheck::Ok);
    TDetectionCore core;
    Watch(core, 16, 16);
    core.SetDetectionZone(zone);
    ASSERT_TRUE(Feed(core, still));
    ASSERT_TRUE(Feed(core, MakeFrame(640, 480, [&](int x, int, int) { return uint8_t(x < c.changedRight ? 200 : 90); })));
    EXPECT_DOUBLE_EQ(core.LastRawRate(), c.raw);
  }
}

TEST(ZoneAnalysis, AZoneWithoutASamplePointReadsZeroAndKeepsThePictureWhole) {
  struct Case {
    const char* name;
    TDetectionZone zone;
  };
  const Case cases[] = {
      {"between the grid points", {0.26, 0.26, 0.05, 0.05}},
      {"narrower than a pixel", {0.5, 0.5, 0.001, 0.001}},
      {"below the last row of points", {0, 0.95, 1, 0.05}},
  };
  const Frame a = Uniform(64, 48, 0), b = Uniform(64, 48, 250);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(CheckZone(c.zone, 64, 48, 8, 8), TZoneCheck::NoSamplePoint);
    TDetectionCore core;
    Watch(core, 8, 8);
    core.SetDetectionZone(c.zone);
    for (const Frame* f : {&a, &b, &a, &b}) {
      ASSERT_TRUE(Feed(core, *f));
      EXPECT_EQ(core.LastRawRate(), 0.0);
      EXPECT_EQ(core.FrameDifference(), 0.0);
      const TBitmap& newest = core.View().OddComp ? core.View().OddBitmap : core.View().EvenBitmap;
      EXPECT_EQ(newest.Pixels(), f->bytes);
    }
    EXPECT_TRUE(AllZero(core.LearnMap().Pixels()));
  }
}

// A zone is checked where it is drawn; what comes later (a stored zone on the first
// frames, another frame size, a wider spacing) can leave it without a point. The core says
// so at each run's first frame and at each change of the grid that leaves it none.
TEST(ZoneAnalysis, AZoneLeftWithoutAPointIsToldAtARunsFirstFrameAndAtEachGridChange) {
  struct Step {
    int w, h, x, y;
    bool newRun = false;
  };
  struct Case {
    const char* name;
    std::optional<TDetectionZone> zone;
    std::vector<Step> steps;
    std::vector<std::string> told;  // "WxH XxY" of each report
  };
  // [17,20) x [12,15) on 64 x 48: 9 points sampled every pixel, none every 4 or 8.
  const TDetectionZone small{0.26, 0.26, 0.05, 0.05};
  // [32,38) x [24,29) on 64 x 48 holds the point (32, 24); [36,43) x [27,32) on 72 x 54 none.
  const TDetectionZone centre{0.5, 0.5, 0.1, 0.1};
  const Case cases[] = {
      {"a stored zone without a point from the first frame", small, {{64, 48, 8, 8}, {64, 48, 8, 8}, {64, 48, 8, 8}},
       {"64x48 8x8"}},
      {"a wider spacing leaves it none", small,
       {{64, 48, 1, 1}, {64, 48, 1, 1}, {64, 48, 8, 8}, {64, 48, 8, 8}, {64, 48, 1, 1}, {64, 48, 1, 1}},
       {"64x48 8x8"}},
      {"each change of spacing that leaves none is told", small, {{64, 48, 8, 8}, {64, 48, 4, 4}, {64, 48, 4, 4}},
       {"64x48 8x8", "64x48 4x4"}},
      {"another frame size, as a new format brings", centre, {{64, 48, 8, 8}, {72, 54, 8, 8}, {72, 54, 8, 8}},
       {"72x54 8x8"}},
      {"each new run", small, {{64, 48, 8, 8}, {64, 48, 8, 8}, {64, 48, 8, 8, true}, {64, 48, 8, 8}},
       {"64x48 8x8", "64x48 8x8"}},
      {"a zone that keeps its points", centre, {{64, 48, 8, 8}, {64, 48, 4, 4}, {64, 48, 8, 8, true}}, {}},
      {"no zone", std::nullopt, {{64, 48, 8, 8}, {72, 54, 100, 100}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDetectionCore core;
    Watch(core, 8, 8);
    std::vector<std::string> told;
    core.FZoneWithoutPointEvent = [&](int W, int H, int X, int Y) {
      told.push_back(std::to_string(W) + "x" + std::to_string(H) + " " + std::to_string(X) + "x" + std::to_string(Y));
    };
    if (c.zone) core.SetDetectionZone(*c.zone);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      core.SetSamplingDistanceX(step.x);
      core.SetSamplingDistanceY(step.y);
      if (step.newRun) core.RequestReset();
      ASSERT_TRUE(Feed(core, Uniform(step.w, step.h, static_cast<uint8_t>(40 + 20 * (i % 2)))));
      EXPECT_EQ(core.ZoneWithoutPoint(),
                c.zone && CheckZone(*c.zone, step.w, step.h, step.x, step.y) == TZoneCheck::NoSamplePoint)
          << "step " << i;
    }
    EXPECT_EQ(told, c.told);
  }
}

TEST(ZoneAnalysis, OnlyThePointsInsideTheZoneLearn) {
  // Everything flickers; the zone is the right half.
  const Frame a = Uniform(64, 48, 50), b = Uniform(64, 48, 110);
  TDetectionCore core;
  Watch(core, 4, 4);
  core.SetDetectionZone({0.5, 0, 0.5, 1});
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Feed(core, i % 2 ? b : a));
  const TBitmap& map = core.LearnMap();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool learning = x >= 32 && x % 4 == 0 && y % 4 == 0;
      for (int c = 0; c < 3; ++c)
        if (learning)
          ASSERT_GT(map.Row(y)[x * 3 + c], 0) << x << "," << y;
        else
          ASSERT_EQ(map.Row(y)[x * 3 + c], 0) << x << "," << y;
    }
}

TEST(ZoneAnalysis, SettingOrClearingTheZoneRestartsLearning) {
  const Frame a = Uniform(64, 48, 50), b = Uniform(64, 48, 110);
  const TDetectionZone zone{0.25, 0.25, 0.5, 0.5};
  struct Case {
    const char* name;
    std::function<void(TDetectionCore&)> change;
    std::optional<TDetectionZone> after;
  };
  const Case cases[] = {
      {"set", [&](TDetectionCore& core) { core.SetDetectionZone(zone); }, zone},
      {"cleared", [](TDetectionCore& core) { core.ClearDetectionZone(); }, std::nullopt},
      {"set again to another", [](TDetectionCore& core) { core.SetDetectionZone({0, 0, 0.5, 1}); }, TDetectionZone{0, 0, 0.5, 1}},
  };
  TDetectionCore core;
  Watch(core, 4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Feed(core, i % 2 ? b : a));  // ends on b
    ASSERT_FALSE(AllZero(core.LearnMap().Pixels()));
    const double before = core.FrameDifference();
    ASSERT_GT(before, 0.0);

    c.change(core);
    EXPECT_EQ(core.DetectionZone(), c.after);
    EXPECT_EQ(core.FrameDifference(), -1.0) << "the reset marker, as a start sets it";
    ASSERT_TRUE(Feed(core, a));
    EXPECT_EQ(core.LastRawRate(), 0.0) << "compared with itself";
    EXPECT_DOUBLE_EQ(core.FrameDifference(), before / 2);
    EXPECT_TRUE(AllZero(core.LearnMap().Pixels()));
    EXPECT_EQ(core.View().OddBitmap.Pixels(), a.bytes);
    EXPECT_EQ(core.View().EvenBitmap.Pixels(), a.bytes) << "the reference is rebuilt from the same frame";
  }
}

// The light-switch guard on a 64 x 48 scene sampled 8 x 8 with trigger time 0, so that
// every frame reaching the threshold of 10 % raises an alarm at once.
struct GuardedCore {
  GuardedCore() {
    Watch(core, 8, 8);
    core.SetVideoAlterLimen(10);
    core.SetAlterTriggerTime(0);
    core.FAlterChangeEvent = [this](TAlterState s) { events.push_back(s); };
    core.FLightChangeEvent = [this](double raw) { lights.push_back(raw); };
  }
  int Alarms() const { return static_cast<int>(std::count(events.begin(), events.end(), asAlter)); }

  TDetectionCore core;
  std::vector<TAlterState> events;
  std::vector<double> lights;
};

Frame Room(uint8_t light) { return Uniform(64, 48, light); }
// A visitor over the first `columns` of the 8 sample columns, in a room lit at `light`.
Frame Visit(uint8_t light, int columns) {
  return MakeFrame(64, 48, [=](int x, int, int) { return uint8_t(x < columns * 8 ? 230 : light); });
}

class LightGuard : public ::testing::Test, protected GuardedCore {};

TEST_F(LightGuard, ALampSwitchedOnIsOneEventNoAlarmAndANewReference) {
  core.SetLightGuard(60);
  ASSERT_TRUE(Feed(core, Room(60)));
  ASSERT_TRUE(Feed(core, Room(60)));
  const double rate = core.FrameDifference();
  const Frame lit = Room(140);
  ASSERT_TRUE(Feed(core, lit));

  EXPECT_TRUE(core.LastFrameWasLightChange());
  EXPECT_EQ(core.LastRawRate(), 100.0);
  EXPECT_EQ(core.FrameDifference(), rate) << "the smoothed rate keeps its value";
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0], 100.0);
  EXPECT_EQ(core.LightChanges(), 1u);
  EXPECT_TRUE(events.empty()) << "the alarm cycle did not step";
  EXPECT_EQ(core.View().OddBitmap.Pixels(), lit.bytes);
  EXPECT_EQ(core.View().EvenBitmap.Pixels(), lit.bytes) << "the reference is rebuilt from the lit frame";
  // The learned levels stay, raised by this frame's own learning: (2 x 0 + 80) / 3.
  EXPECT_EQ(core.LearnMap().Row(0)[0], 26);
  EXPECT_EQ(core.LearnMap().Row(40)[56 * 3 + 2], 26);

  ASSERT_TRUE(Feed(core, lit));
  EXPECT_FALSE(core.LastFrameWasLightChange());
  EXPECT_EQ(core.LastRawRate(), 0.0) << "the lit room is the scene now";
  EXPECT_EQ(Alarms(), 0);
  EXPECT_EQ(core.LightChanges(), 1u);
}

// What one light change is: the frames the guard takes within half a second of each other,
// and the camera settling to the new light after them is no change at all; a visitor who
// fills the zone while the change is being timed is none either. The scene: 8 sample
// columns, threshold 10 %, noise floor 10.
TEST(LightGuardStreaks, OneLightChangeIsOneEvent) {
  struct Step {
    uint8_t light;
    int visitorColumns = 0;
    int ticksBefore = 0;
    bool guarded = false;
  };
  struct Case {
    const char* name;
    int guard, triggerTicks;
    std::vector<Step> steps;
    size_t lights;
    int alarms;
  };
  const Case cases[] = {
      {"a lamp switched on, the camera settling to it 0.6 s later",
       50, 0, {{60}, {60}, {160, 0, 0, true}, {160}, {135, 0, 6}, {135}, {135}}, 1, 0},
      {"a lamp warming up over two frames, off again a second later",
       60, 0, {{60}, {60}, {120, 0, 0, true}, {180, 0, 0, true}, {180}, {180, 0, 10}, {60, 0, 0, true}, {60}}, 2, 0},
      {"a lamp flickering on over half a second",
       50, 0, {{60}, {60}, {160, 0, 0, true}, {160, 0, 1}, {60, 0, 1, true}, {60, 0, 1}, {160, 0, 1, true}, {160}}, 1, 0},
      {"switched on and off again 0.5 s later: one change", 50, 0, {{60}, {60}, {160, 0, 0, true}, {160}, {60, 0, 5, true}}, 1,
       0},
      {"switched on and off again 0.6 s later: two", 50, 0, {{60}, {60}, {160, 0, 0, true}, {160}, {60, 0, 6, true}}, 2, 0},
      {"a visitor filling the zone while the change is timed is no light",
       50, 10, {{60}, {60, 2}, {60, 4}, {60, 6}, {60, 8}, {60, 8, 10}}, 0, 1},
      {"a light switched on while a change is timed is a light", 50, 10, {{60}, {60, 2}, {160, 2, 0, true}, {160, 2, 10}}, 1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedCore guarded;
    guarded.core.SetLightGuard(c.guard);
    guarded.core.SetAlterTriggerTime(c.triggerTicks);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      for (int t = 0; t < step.ticksBefore; ++t) guarded.core.TickAlterCounts();
      ASSERT_TRUE(Feed(guarded.core, Visit(step.light, step.visitorColumns)));
      EXPECT_EQ(guarded.core.LastFrameWasLightChange(), step.guarded) << "frame " << i;
    }
    EXPECT_EQ(guarded.lights.size(), c.lights);
    EXPECT_EQ(guarded.core.LightChanges(), c.lights);
    EXPECT_EQ(guarded.Alarms(), c.alarms);
  }
}

TEST_F(LightGuard, BelowTheGuardOrWithTheGuardOffTheAlarmCycleRunsAsBefore) {
  struct Case {
    const char* name;
    int guard;
    int columns;  // of the 8 sample columns the visitor covers
    int alarms;
    size_t lights;
  };
  const Case cases[] = {
      {"a visitor of 50 % under a guard of 60", 60, 4, 1, 0},
      {"a visitor of 75 % reaches a guard of 75, coming and going at once: one light change", 75, 6, 0, 1},
      {"guard 0 is off: a lamp raises the alarm", 0, 8, 1, 0},
      {"a guard above any rate", 101, 8, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedCore guarded, plain;
    guarded.core.SetLightGuard(c.guard);
    EXPECT_EQ(guarded.core.LightGuard(), c.guard);
    const Frame frames[] = {Room(60), Room(60), Visit(60, c.columns), Visit(60, c.columns), Room(60), Room(60)};
    for (const Frame& f : frames) {
      ASSERT_TRUE(Feed(guarded.core, f));
      ASSERT_TRUE(Feed(plain.core, f));
      if (c.lights == 0) {
        EXPECT_FALSE(guarded.core.LastFrameWasLightChange());
        EXPECT_EQ(guarded.core.FrameDifference(), plain.core.FrameDifference());
      }
    }
    EXPECT_EQ(guarded.Alarms(), c.alarms);
    EXPECT_EQ(guarded.lights.size(), c.lights);
    EXPECT_EQ(guarded.core.LightChanges(), c.lights);
    if (c.lights == 0) {
      EXPECT_EQ(guarded.events, plain.events) << "every event as without a guard";
    }
  }
}

TEST_F(LightGuard, AGuardedFrameNeitherCancelsNorAdvancesAPendingTrigger) {
  core.SetAlterTriggerTime(10);
  core.SetLightGuard(60);
  ASSERT_TRUE(Feed(core, Room(60)));
  ASSERT_TRUE(Feed(core, Visit(60, 8)));  // raw 100 > guard: a light change, not a visit
  ASSERT_EQ(lights.size(), 1u);
  ASSERT_TRUE(Feed(core, Room(140)));  // the lit room minus the visitor: guarded again, same change
  ASSERT_TRUE(core.LastFrameWasLightChange());
  for (int t = 0; t < 6; ++t) core.TickAlterCounts();  // the light has settled

  ASSERT_TRUE(Feed(core, Visit(140, 3)));  // 37.5 %: smoothed 18.75, trigger starts
  ASSERT_EQ(events, std::vector<TAlterState>{asBegin});
  const int count = core.View().AlterTriggerTimerCount;
  ASSERT_TRUE(Feed(core, Room(10)));  // the room goes dark: 100 % against the held reference, 62.5 more: guarded
  EXPECT_TRUE(core.LastFrameWasLightChange());
  EXPECT_EQ(events, std::vector<TAlterState>{asBegin}) << "no asCancel from a guarded frame";
  EXPECT_EQ(core.View().AlterTriggerTimerCount, count);
  EXPECT_EQ(lights.size(), 2u);
}

TEST_F(LightGuard, WithAZoneTheGuardReadsTheZonesRate) {
  core.SetLightGuard(60);
  core.SetDetectionZone({0, 0, 0.5, 1});
  ASSERT_TRUE(Feed(core, Room(60)));
  ASSERT_TRUE(Feed(core, Visit(60, 3)));  // 3 of the zone's 4 sample columns: 75 %
  EXPECT_EQ(core.LastRawRate(), 75.0);
  EXPECT_TRUE(core.LastFrameWasLightChange());
  EXPECT_EQ(lights.size(), 1u);
}

}  // namespace
}  // namespace qelvane

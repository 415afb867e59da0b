// The change heat and the zone it suggests: shares per point and kind, their ageing, the
// rates a rectangle saw, and the suggestion on synthetic heat (a door area, a corner that
// changes all the time left out, too little seen, nothing gathered).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ChangeHeat.h"
#include "DetectionZone.h"
#include "ZoneSuggestion.h"

namespace qelvane {
namespace {

// A 320 x 240 picture sampled every 8 px: 40 x 30 points.
constexpr THeatGrid kGrid{320, 240, 8, 8, 0, 0, 40, 30};

// One frame's changed points, built by rectangles of points and random shares.
struct TFrame {
  std::vector<uint8_t> Changed = std::vector<uint8_t>(kGrid.Points(), 0);
  TFrame& Set(const TGridRect& rect, double share, std::mt19937& random) {
    std::bernoulli_distribution pick(share);
    for (int r = rect.R0; r < rect.R1; ++r)
      for (int c = rect.C0; c < rect.C1; ++c)
        if (pick(random)) Changed[r * kGrid.Columns + c] = 1;
    return *this;
  }
  bool Any() const {
    for (uint8_t c : Changed)
      if (c) return true;
    return false;
  }
};

// Feeds the heat a scene at 7.5 analysed frames a second: quiet stretches and change runs.
class THeatScene {
 public:
  explicit THeatScene(THeatGrid grid = kGrid) { Heat.Reset(grid); }
  // `seconds` of quiet, in which `busy` changes in `busyShare` of the frames and a few
  // random points flicker with noise.
  void Quiet(double seconds, const TGridRect& busy = {}, double busyShare = 0.0) {
    for (double end = Now + seconds; Now < end; Now += kFrame) {
      TFrame frame;
      frame.Set({0, 0, kGrid.Columns, kGrid.Rows}, 0.002, Random).Set(busy, busyShare, Random);
      Heat.Add(THeatKind::Quiet, Now, frame.Changed.data(), frame.Any(), false);
    }
  }
  // A person in `where` for `frames` frames, most of their points changed (the reference is
  // the scene from before them), with `busy` going on as in the quiet.
  void Run(const TGridRect& where, int frames = 8, const TGridRect& busy = {}, double busyShare = 0.0) {
    for (int i = 0; i < frames; ++i, Now += kFrame) {
      TFrame frame;
      frame.Set(where, 0.7, Random).Set(busy, busyShare, Random);
      Heat.Add(THeatKind::Change, Now, frame.Changed.data(), frame.Any(), i == 0);
    }
  }
  static constexpr double kFrame = 1.0 / 7.5;
  TChangeHeat Heat;
  double Now = 0;
  std::mt19937 Random{7};
};

// The grid points of a zone on the heat's grid, as the analysis would sample them.
TGridRect PointsOf(const TDetectionZone& zone) {
  const TZonePixels px = ZonePixels(zone, kGrid.W, kGrid.H);
  const int c0 = FirstGridPoint(px.Left, kGrid.X) / kGrid.X, r0 = FirstGridPoint(px.Top, kGrid.Y) / kGrid.Y;
  return {c0, r0, c0 + GridPointsBefore(c0 * kGrid.X, px.Right, kGrid.X),
          r0 + GridPointsBefore(r0 * kGrid.Y, px.Bottom, kGrid.Y)};
}

bool Inside(const TGridRect& outer, const TGridRect& inner) {
  return outer.C0 <= inner.C0 && outer.R0 <= inner.R0 && outer.C1 >= inner.C1 && outer.R1 >= inner.R1;
}
bool Apart(const TGridRect& a, const TGridRect& b) {
  return a.C1 <= b.C0 || b.C1 <= a.C0 || a.R1 <= b.R0 || b.R1 <= a.R0;
}

TEST(ChangeHeat, EachKindCountsTheShareOfItsFramesAPointChangedIn) {
  TChangeHeat heat;
  heat.Reset({64, 8, 8, 8, 0, 0, 8, 1});
  const std::vector<uint8_t> first{1, 1, 0, 0, 0, 0, 0, 0}, none(8, 0), second{0, 1, 0, 0, 0, 0, 0, 1};
  heat.Add(THeatKind::Quiet, 0.0, first.data(), true, false);
  heat.Add(THeatKind::Quiet, 0.5, none.data(), false, false);
  heat.Add(THeatKind::Change, 1.0, second.data(), true, true);
  heat.Add(THeatKind::Change, 1.5, second.data(), true, false);
  const THeatPicture picture = heat.Picture();
  ASSERT_EQ(picture.Quiet.size(), 8u);
  // Half a second apart, the weights differ by far less than the tolerance.
  EXPECT_NEAR(picture.Quiet[0], 0.5, 1e-3);
  EXPECT_NEAR(picture.Quiet[1], 0.5, 1e-3);
  EXPECT_EQ(picture.Quiet[7], 0.0f);
  EXPECT_NEAR(picture.Change[1], 1.0, 1e-6);
  EXPECT_NEAR(picture.Change[7], 1.0, 1e-6);
  EXPECT_EQ(picture.Change[0], 0.0f);
  EXPECT_EQ(heat.Runs(), 1);
  EXPECT_NEAR(heat.Seconds(THeatKind::Quiet), 0.5, 1e-9);
  EXPECT_NEAR(heat.Seconds(THeatKind::Change), 1.0, 1e-9);
}

// An hour later a frame weighs 1/e of a new one; days of frames stay finite numbers, and a
// stream that starts again at 0 goes on with what was seen.
TEST(ChangeHeat, OldFramesFadeWithAnHoursMemory) {
  TChangeHeat heat;
  heat.Reset({16, 8, 8, 8, 0, 0, 2, 1});
  const std::vector<uint8_t> left{1, 0}, right{0, 1};
  heat.Add(THeatKind::Quiet, 0.0, left.data(), true, false);
  heat.Add(THeatKind::Quiet, TChangeHeat::kMemorySeconds, right.data(), true, false);
  THeatPicture picture = heat.Picture();
  const double e = std::exp(1.0);
  EXPECT_NEAR(picture.Quiet[0], 1.0 / (1.0 + e), 1e-6);
  EXPECT_NEAR(picture.Quiet[1], e / (1.0 + e), 1e-6);

  for (double t = 2 * 3600.0; t < 3 * 86400.0; t += 600.0) heat.Add(THeatKind::Quiet, t, right.data(), true, false);
  picture = heat.Picture();
  EXPECT_TRUE(std::isfinite(picture.Quiet[1]));
  EXPECT_NEAR(picture.Quiet[1], 1.0, 1e-6);
  EXPECT_LT(picture.Quiet[0], 1e-9);
  heat.Add(THeatKind::Quiet, 0.0, left.data(), true, false);  // the camera's stream began again
  picture = heat.Picture();
  EXPECT_GT(picture.Quiet[0], 0.0f);
  EXPECT_GT(picture.Quiet[1], 0.8f);
}

TEST(ChangeHeat, ARectangleReadsTheRatesOfTheKeptFramesAndEachRunsMedian) {
  TChangeHeat heat;
  heat.Reset({32, 8, 8, 8, 0, 0, 4, 1});
  const std::vector<uint8_t> a{1, 1, 0, 0}, b{1, 0, 0, 0}, c{0, 0, 1, 1}, none(4, 0);
  // Run 1: a, a, b; run 2: c, c, c; in between and after, quiet frames.
  heat.Add(THeatKind::Change, 0.0, a.data(), true, true);
  heat.Add(THeatKind::Change, 0.1, a.data(), true, false);
  heat.Add(THeatKind::Change, 0.2, b.data(), true, false);
  heat.Add(THeatKind::Quiet, 1.0, b.data(), true, false);
  heat.Add(THeatKind::Change, 2.0, c.data(), true, true);
  heat.Add(THeatKind::Change, 2.1, c.data(), true, false);
  heat.Add(THeatKind::Change, 2.2, c.data(), true, false);
  heat.Add(THeatKind::Quiet, 3.0, none.data(), false, false);
  heat.Add(THeatKind::Quiet, 3.1, a.data(), true, false);  // too soon after the last kept: not kept
  EXPECT_EQ(heat.Runs(), 2);
  const TGridRect leftHalf{0, 0, 2, 1};
  EXPECT_EQ(heat.RunLevels(leftHalf), (std::vector<double>{100.0, 0.0}));
  EXPECT_EQ(heat.QuietRates(leftHalf), (std::vector<double>{50.0, 0.0}));
  EXPECT_EQ(heat.RunLevels({1, 0, 4, 1}), (std::vector<double>{100.0 / 3, 200.0 / 3}));
  EXPECT_TRUE(heat.RunLevels({2, 0, 2, 1}).empty()) << "a rectangle of no point reads nothing";
}

TEST(ChangeHeat, AnotherGridStartsAfresh) {
  THeatScene scene;
  scene.Quiet(10);
  scene.Run({10, 10, 20, 20});
  scene.Heat.Reset({640, 480, 8, 8, 0, 0, 80, 60});
  EXPECT_EQ(scene.Heat.Runs(), 0);
  EXPECT_EQ(scene.Heat.Seconds(THeatKind::Quiet), 0.0);
  EXPECT_EQ(scene.Heat.Picture().Change.size(), 80u * 60u);
  EXPECT_TRUE(scene.Heat.QuietRates({0, 0, 80, 60}).empty());
}

// The kept frames of a fine grid over a large picture stay within their memory (at 1 px on
// 1920 x 1080 all 1500 of each kind would take 780 MB), still enough of the quiet scene for
// a suggestion; a usual grid keeps them all.
TEST(ChangeHeat, AFineGridOnALargePictureKeepsFewerFramesInBoundedMemory) {
  const struct {
    const char* Name;
    THeatGrid Grid;
    bool AllKept;
  } cases[] = {{"320 x 240 every 8 px", kGrid, true},
               {"1920 x 1080 every 16 px", {1920, 1080, 16, 16, 0, 0, 120, 68}, true},
               {"1920 x 1080 every 1 px", {1920, 1080, 1, 1, 0, 0, 1920, 1080}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TChangeHeat heat;
    heat.Reset(c.Grid);
    EXPECT_LE(heat.KeptBytes(), 2 * TChangeHeat::kKeptBytes);
    std::vector<uint8_t> changed(static_cast<size_t>(c.Grid.Points()), 0);
    const size_t frames = TChangeHeat::kKeptQuietFrames + 100;
    // A quiet frame kept every quarter of a second.
    constexpr double kEvery = 0.25;
    double time = 0;
    for (size_t i = 0; i + 1 < frames; ++i, time += kEvery) heat.Add(THeatKind::Quiet, time, changed.data(), false, false);
    // The newest frame, and it alone, reads its point changed at the far corner of the grid.
    const TGridRect corner{c.Grid.Columns - 1, c.Grid.Rows - 1, c.Grid.Columns, c.Grid.Rows};
    changed.back() = 1;
    heat.Add(THeatKind::Quiet, time, changed.data(), true, false);
    const std::vector<double> rates = heat.QuietRates(corner);
    if (c.AllKept) EXPECT_EQ(rates.size(), TChangeHeat::kKeptQuietFrames);
    else EXPECT_LT(rates.size(), TChangeHeat::kKeptQuietFrames);
    EXPECT_GE(static_cast<double>(rates.size()) * kEvery, 2 * kSuggestLeastQuietSeconds) << "of quiet kept";
    EXPECT_EQ(std::count(rates.begin(), rates.end(), 100.0), 1);
  }
}

// People come through a door on the right; a screen in the top left corner flickers all
// the time. The zone takes the door with a margin and leaves the screen out; the threshold
// lies between the zone's quiet rate and what the people held in it.
TEST(ZoneSuggestion, ADoorAreaWithAMarginAndNotTheCornerThatChangesAllTheTime) {
  const TGridRect door{28, 6, 36, 26}, screen{0, 0, 6, 5};
  THeatScene scene;
  for (int visit = 0; visit < 6; ++visit) {
    scene.Quiet(20, screen, 0.4);
    scene.Run(door, 8, screen, 0.4);
  }
  const TZoneSuggestion s = SuggestZone(scene.Heat);
  ASSERT_EQ(s.Status, TZoneSuggestion::TStatus::Ready);
  const TGridRect zone = PointsOf(s.Zone);
  EXPECT_TRUE(Inside(zone, door)) << ZoneText(s.Zone);
  EXPECT_TRUE(Apart(zone, screen)) << ZoneText(s.Zone);
  EXPECT_GT(zone.C0, door.C0 - 3) << "a margin, not the picture: " << ZoneText(s.Zone);
  EXPECT_LT(zone.R0, door.R0) << "a margin round the door: " << ZoneText(s.Zone);
  EXPECT_EQ(CheckZone(s.Zone, kGrid.W, kGrid.H, kGrid.X, kGrid.Y), TZoneCheck::Ok);
  EXPECT_EQ(s.BusyPoints, screen.Points());
  EXPECT_EQ(s.Visits, 6);
  EXPECT_TRUE(s.Separated);
  EXPECT_GT(s.Threshold, s.QuietRate);
  EXPECT_LT(s.Threshold, s.VisitRate);
}

// The busy corner touches the door area: the margin stops short of it.
TEST(ZoneSuggestion, TheMarginStopsAtPointsThatChangeAllTheTime) {
  const TGridRect door{10, 8, 20, 24}, plant{20, 8, 24, 24};
  THeatScene scene;
  for (int visit = 0; visit < 4; ++visit) {
    scene.Quiet(20, plant, 0.3);
    scene.Run(door, 8, plant, 0.3);
  }
  const TZoneSuggestion s = SuggestZone(scene.Heat);
  ASSERT_EQ(s.Status, TZoneSuggestion::TStatus::Ready);
  const TGridRect zone = PointsOf(s.Zone);
  EXPECT_TRUE(Apart(zone, plant)) << ZoneText(s.Zone);
  EXPECT_EQ(zone.C1, door.C1) << ZoneText(s.Zone);
  EXPECT_LT(zone.C0, door.C0) << "the free side still gets its margin: " << ZoneText(s.Zone);
}

TEST(ZoneSuggestion, TooLittleSeenSaysWhatIsStillNeeded) {
  THeatScene nothing;
  TZoneSuggestion s = SuggestZone(nothing.Heat);
  EXPECT_EQ(s.Status, TZoneSuggestion::TStatus::TooLittleSeen);
  EXPECT_EQ(s.RunsNeeded, kSuggestLeastRuns);
  EXPECT_EQ(s.QuietSecondsNeeded, kSuggestLeastQuietSeconds);

  THeatScene some;
  some.Quiet(kSuggestLeastQuietSeconds / 2);
  some.Run({5, 5, 10, 10});
  s = SuggestZone(some.Heat);
  EXPECT_EQ(s.Status, TZoneSuggestion::TStatus::TooLittleSeen);
  EXPECT_EQ(s.RunsNeeded, kSuggestLeastRuns - 1);
  EXPECT_NEAR(s.QuietSecondsNeeded, kSuggestLeastQuietSeconds / 2, 0.5);

  some.Run({5, 5, 10, 10});
  some.Run({5, 5, 10, 10});
  some.Quiet(kSuggestLeastQuietSeconds / 2 + 1);
  EXPECT_EQ(SuggestZone(some.Heat).Status, TZoneSuggestion::TStatus::Ready);
}

// Changes timed but none of their points changed more than in the quiet (a whole-picture
// flicker, say): there is no place to propose.
TEST(ZoneSuggestion, ChangesThatGatherNowhereProposeNothing) {
  THeatScene scene;
  const TGridRect all{0, 0, kGrid.Columns, kGrid.Rows};
  for (int i = 0; i < 4; ++i) {
    scene.Quiet(20);
    scene.Run({0, 0, 0, 0});
  }
  EXPECT_EQ(SuggestZone(scene.Heat).Status, TZoneSuggestion::TStatus::NothingGathered);

  THeatScene flicker;  // the whole picture changes all the time
  for (int i = 0; i < 4; ++i) {
    flicker.Quiet(20, all, 0.5);
    flicker.Run(all, 8, all, 0.5);
  }
  const TZoneSuggestion s = SuggestZone(flicker.Heat);
  EXPECT_EQ(s.Status, TZoneSuggestion::TStatus::NothingGathered);
  EXPECT_EQ(s.BusyPoints, kGrid.Points());
}

}  // namespace
}  // namespace qelvane

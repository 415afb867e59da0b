// The door's direction: the centre of the zone's changed points, followed from the frame a
// change is found on to the alarm, tells a visitor coming in from one going out. Synthetic
// crossings of a textured scene with sensor noise, straight into AnalyseFrame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "DetectionCore.h"
#include "DoorCount.h"
#include "DoorPassage.h"
#include "detection_core_probe.h"

namespace qelvane {
namespace {

constexpr int kW = 160, kH = 120;
const TDetectionZone kZone{0.25, 0.2, 0.5, 0.6};  // [40, 120) x [24, 96)

// A packed kW x kH BGR frame of the still scene, with a little sensor noise that changes
// with `seed`, and a person: a block of `pw` x `ph` pixels centred at (cx, cy), given in
// shares of the zone as the tracker gives its centres.
std::vector<uint8_t> SceneFrame(uint32_t seed, double cx = -1, double cy = -1, int pw = 24, int ph = 32) {
  const TZonePixels zone = ZonePixels(kZone, kW, kH);
  const int left = static_cast<int>(std::lround(zone.Left + cx * zone.Width() - pw / 2.0));
  const int top = static_cast<int>(std::lround(zone.Top + cy * zone.Height() - ph / 2.0));
  std::vector<uint8_t> bytes(static_cast<size_t>(kW) * kH * 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool person = cx >= 0 && x >= left && x < left + pw && y >= top && y < top + ph;
      const uint32_t n = (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u) * (seed | 1);
      for (int c = 0; c < 3; ++c) {
        const int texture = 70 + (x * 7 + y * 3) % 60 + static_cast<int>((n >> (8 + 4 * c)) % 5);
        bytes[(static_cast<size_t>(y) * kW + x) * 3 + c] = static_cast<uint8_t>(person ? (c == 1 ? 240 : 10) : texture);
      }
    }
  return bytes;
}

// A core watching the zone with every frame analysed, a trigger, hold and lock time of
// 6, 8 and 8 ticks and a limen of 5 %; one tick is given per frame, so that the alarm
// comes while the person still walks (a person standing still fades into the learned
// levels within a few frames).
struct Door {
  TDetectionCore core;
  std::vector<TDoorPassage> alarms;  // the passage read in each alarm's event
  std::vector<double> rates;         // every analysed frame's rate
  std::vector<TAlterState> events;
  uint32_t frame = 0;

  explicit Door(TEntryDirection direction) {
    core.SetWatchState(wsWatch);
    core.SetEnabledWatch(true);
    core.SetSamplingFrameDistance(1);
    core.SetSamplingDistanceX(4);
    core.SetSamplingDistanceY(4);
    core.SetVideoAlterLimen(5);
    core.SetAlterTriggerTime(6);
    core.SetAlterDistanceTime(8);
    core.SetAlterLockedTime(8);
    core.SetDetectionZone(kZone);
    core.SetEntryDirection(direction);
    TDetectionCoreProbe(core).Interval = 1;
    core.FAlterChangeEvent = [this](TAlterState s) {
      events.push_back(s);
      if (s == asAlter) alarms.push_back(core.Passage());
    };
    core.FVideoAlterEvent = [](TDetectionCore&) {};
    Empty(6);  // the reference and the noise levels
  }
  void Show(const std::vector<uint8_t>& bytes) {
    core.AnalyseFrame(0.0, bytes.data(), bytes.size(), {kW, kH, kW * 3});
    rates.push_back(core.FrameDifference());
    core.TickAlterCounts();
    ++frame;
  }
  void Empty(int frames) {
    for (int i = 0; i < frames; ++i) Show(SceneFrame(frame));
  }
  // A person walking in a straight line through the points given (shares of the zone), one
  // leg after the other, `perLeg` frames each, then leaving the picture.
  void Walk(const std::vector<std::pair<double, double>>& points, int perLeg = 5) {
    for (size_t leg = 0; leg + 1 < points.size(); ++leg)
      for (int i = 0; i < perLeg; ++i) {
        const double t = static_cast<double>(i) / perLeg;
        const auto [x0, y0] = points[leg];
        const auto [x1, y1] = points[leg + 1];
        Show(SceneFrame(frame, x0 + t * (x1 - x0), y0 + t * (y1 - y0)));
      }
    for (int i = 0; i < 6; ++i) Show(SceneFrame(frame, points.back().first, points.back().second));
    Empty(40);  // the cycle ends: hold, lock, and the quiet it needs
  }
};

TEST(DoorPassage, NamesAreReadBack) {
  for (TEntryDirection d : {TEntryDirection::None, TEntryDirection::Up, TEntryDirection::Down, TEntryDirection::Left,
                            TEntryDirection::Right}) {
    TEntryDirection back = d == TEntryDirection::Up ? TEntryDirection::Down : TEntryDirection::Up;
    EXPECT_TRUE(ParseEntryDirection(EntryDirectionName(d), back));
    EXPECT_EQ(back, d);
  }
  for (TDoorPassage p : {TDoorPassage::Unknown, TDoorPassage::In, TDoorPassage::Out}) {
    TDoorPassage back = p == TDoorPassage::In ? TDoorPassage::Out : TDoorPassage::In;
    EXPECT_TRUE(ParseDoorPassage(DoorPassageName(p), back));
    EXPECT_EQ(back, p);
  }
  TEntryDirection d = TEntryDirection::Left;
  TDoorPassage p = TDoorPassage::In;
  EXPECT_FALSE(ParseEntryDirection("Up", d));
  EXPECT_FALSE(ParseDoorPassage("", p));
  EXPECT_EQ(d, TEntryDirection::Left);
  EXPECT_EQ(p, TDoorPassage::In);
}

// The centre is the mean place of the changed sample points inside the zone, whether a
// row's points go through the four-at-a-time comparison or the one-at-a-time rest.
TEST(DoorPassage, TheCentreIsThatOfTheZonesChangedPoints) {
  struct Case {
    const char* name;
    int spacing;
    int left, top, w, h;  // the changed block, in pixels
  };
  const Case cases[] = {
      {"inside the zone", 4, 60, 40, 20, 24},
      {"across the zone's left edge", 4, 30, 40, 20, 20},
      {"across the bottom right corner", 4, 100, 80, 40, 30},
      {"one point", 4, 64, 48, 1, 1},
      {"every pixel sampled", 1, 45, 30, 13, 7},
      {"spacing 3: a row's last points one at a time", 3, 90, 25, 30, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDetectionCore core;
    core.SetWatchState(wsWatch);
    core.SetEnabledWatch(true);
    core.SetSamplingFrameDistance(1);
    core.SetSamplingDistanceX(c.spacing);
    core.SetSamplingDistanceY(c.spacing);
    core.SetVideoAlterLimen(1000);
    core.SetDetectionZone(kZone);
    core.SetEntryDirection(TEntryDirection::Right);
    TDetectionCoreProbe(core).Interval = 1;
    std::vector<uint8_t> still(static_cast<size_t>(kW) * kH * 3, 100), changed = still;
    const TZonePixels zone = ZonePixels(kZone, kW, kH);
    double sumX = 0, sumY = 0;
    long long points = 0;
    for (int y = c.top; y < c.top + c.h; ++y)
      for (int x = c.left; x < c.left + c.w; ++x) {
        for (int ch = 0; ch < 3; ++ch) changed[(static_cast<size_t>(y) * kW + x) * 3 + ch] = 220;
        const int gx = (x + c.spacing - 1) / c.spacing * c.spacing, gy = (y + c.spacing - 1) / c.spacing * c.spacing;
        if (x != gx || y != gy || x < zone.Left || x >= zone.Right || y < zone.Top || y >= zone.Bottom) continue;
        sumX += (x - zone.Left) / static_cast<double>(zone.Width());
        sumY += (y - zone.Top) / static_cast<double>(zone.Height());
        ++points;
      }
    ASSERT_GT(points, 0);
    for (const auto* frame : {&still, &still, &changed}) core.AnalyseFrame(0, frame->data(), frame->size(), {kW, kH, kW * 3});
    const auto& centre = TDetectionCoreProbe(core).Change;
    EXPECT_EQ(centre.Points, points);
    EXPECT_NEAR(centre.X, sumX / points, 1e-9);
    EXPECT_NEAR(centre.Y, sumY / points, 1e-9);
  }
}

TEST(DoorPassage, TheWayAPersonCrossesTheZoneDecidesThePassage) {
  using P = std::vector<std::pair<double, double>>;
  using D = TEntryDirection;
  struct Case {
    const char* name;
    D door;
    P path;  // the person's centre, in shares of the zone
    TDoorPassage want;
    int perLeg = 8;  // frames from one point of the path to the next
  };
  const P down{{0.5, 0.0}, {0.5, 0.75}}, up{{0.5, 1.0}, {0.5, 0.25}};
  const P right{{0.0, 0.5}, {0.75, 0.5}}, left{{1.0, 0.5}, {0.25, 0.5}};
  const Case cases[] = {
      {"coming down a door that opens downwards", D::Down, down, TDoorPassage::In},
      {"going up it", D::Down, up, TDoorPassage::Out},
      {"coming up a door that opens upwards", D::Up, up, TDoorPassage::In},
      {"going down it", D::Up, down, TDoorPassage::Out},
      {"coming to the right", D::Right, right, TDoorPassage::In},
      {"going to the left", D::Right, left, TDoorPassage::Out},
      {"coming to the left", D::Left, left, TDoorPassage::In},
      {"going to the right", D::Left, right, TDoorPassage::Out},
      {"a diagonal, told by its part along the door", D::Down, {{0.1, 0.1}, {0.9, 0.6}}, TDoorPassage::In},
      {"the same diagonal for a door to the left", D::Left, {{0.1, 0.1}, {0.9, 0.6}}, TDoorPassage::Out},
      {"across the door only", D::Down, right, TDoorPassage::Unknown},
      {"a U-turn", D::Down, {{0.25, 0.0}, {0.5, 0.6}, {0.75, 0.0}}, TDoorPassage::Unknown, 4},
      {"to and fro, little along the door", D::Down, {{0.2, 0.45}, {0.8, 0.5}, {0.2, 0.55}}, TDoorPassage::Unknown, 4},
      {"no direction", D::None, down, TDoorPassage::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door door(c.door);
    door.Walk(c.path, c.perLeg);
    EXPECT_EQ(door.alarms, std::vector<TDoorPassage>{c.want});
  }
}

// Someone coming in and someone going out one after the other are two cycles with a
// passage each; so are two people leaving one after the other.
TEST(DoorPassage, PeopleOneAfterTheOtherAreCyclesOfTheirOwn) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<double, double>>> walks;
    std::vector<TDoorPassage> want;
  };
  const Case cases[] = {
      {"in, then out", {{{0.5, 0.0}, {0.5, 0.8}}, {{0.5, 1.0}, {0.5, 0.2}}}, {TDoorPassage::In, TDoorPassage::Out}},
      {"out, then out", {{{0.4, 1.0}, {0.4, 0.2}}, {{0.6, 1.0}, {0.6, 0.2}}}, {TDoorPassage::Out, TDoorPassage::Out}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door door(TEntryDirection::Down);
    for (const auto& walk : c.walks) door.Walk(walk, 8);
    EXPECT_EQ(door.alarms, c.want);
  }
}

// Without a direction nothing of the analysis changes: the same frames give the same rates
// and the same cycle as with one, and no passage.
TEST(DoorPassage, ADirectionChangesNoRateNorTheCycle) {
  Door none(TEntryDirection::None), down(TEntryDirection::Down);
  for (Door* door : {&none, &down}) {
    door->Walk({{0.5, 0.0}, {0.5, 0.8}}, 8);
    door->Walk({{0.2, 0.9}, {0.9, 0.1}}, 5);
  }
  EXPECT_EQ(none.rates, down.rates);
  EXPECT_EQ(none.events, down.events);
  EXPECT_EQ(none.alarms, (std::vector<TDoorPassage>{TDoorPassage::Unknown, TDoorPassage::Unknown}));
  EXPECT_EQ(down.alarms, (std::vector<TDoorPassage>{TDoorPassage::In, TDoorPassage::Out}));
}

// A direction without a zone decides nothing: the whole picture has no door.
TEST(DoorPassage, WithoutAZoneEveryPassageIsUnknown) {
  Door door(TEntryDirection::Down);
  door.core.ClearDetectionZone();
  door.core.SetVideoAlterLimen(2);  // the person is a smaller share of the whole picture
  door.Empty(4);
  door.Walk({{0.5, -0.2}, {0.5, 1.2}}, 8);
  ASSERT_EQ(door.alarms.size(), 1u);
  EXPECT_EQ(door.alarms[0], TDoorPassage::Unknown);
}

// The people inside never go below 0, count only from the opening, and a new local day
// starts from nothing; an unknown way counts as coming in.
TEST(DoorCount, InsideCountsFromTheOpeningNeverBelowZeroAndEachDayAnew) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  const std::time_t midnight = 1'797'782'400;  // 2026-12-21 00:00 in Shanghai
  const auto at = [&](int hour, int minute) { return midnight + hour * 3600 + minute * 60; };
  TDoorTally tally;
  tally.SetHours({true, 9 * 60, 21 * 60});
  tally.Start(at(7, 0), {});
  const struct {
    TDoorPassage Passage;
    std::time_t At;
    TDoorCount After;
  } steps[] = {
      {TDoorPassage::In, at(8, 59), {1, 0, 0}},        // before the opening: counted, not inside
      {TDoorPassage::Out, at(9, 0), {1, 1, 0}},        // the one who came early leaves: not -1
      {TDoorPassage::In, at(9, 5), {2, 1, 1}},
      {TDoorPassage::Unknown, at(9, 6), {3, 1, 2}},
      {TDoorPassage::Out, at(10, 0), {3, 2, 1}},
      {TDoorPassage::Out, at(10, 1), {3, 3, 0}},
      {TDoorPassage::Out, at(10, 2), {3, 4, 0}},
      {TDoorPassage::In, at(10, 3), {4, 4, 1}},
      {TDoorPassage::In, at(24 + 9, 30), {1, 0, 1}},  // the next day
  };
  for (const auto& step : steps) {
    tally.Add(step.Passage, step.At);
    EXPECT_EQ(tally.Count(), step.After) << DoorPassageName(step.Passage) << " at " << (step.At - midnight) / 60;
  }
  EXPECT_FALSE(tally.Roll(at(24 + 23, 59)));
  EXPECT_TRUE(tally.Roll(at(48, 0)));  // midnight
  EXPECT_EQ(tally.Count(), TDoorCount{});
  tally.Start(at(48, 1), {5, 2, 3});
  EXPECT_FALSE(tally.Roll(at(48, 2)));
  EXPECT_EQ(tally.Count(), (TDoorCount{5, 2, 3}));
}

// Opening hours past midnight: the people who came in the evening are still inside after
// midnight, and the small hours count on from the evening's opening, while the day's entries
// and exits start anew at midnight. At the closing time the count ends; the next opening
// starts from nothing.
TEST(DoorCount, InsideCountsOnPastMidnightUntilTheClosing) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  const std::time_t midnight = 1'797'782'400;  // 2026-12-21 00:00 in Shanghai
  const auto at = [&](int hour, int minute) { return midnight + hour * 3600 + minute * 60; };
  TDoorTally tally;
  tally.SetHours({true, 22 * 60, 6 * 60});
  tally.Start(at(21, 0), {});
  const struct {
    TDoorPassage Passage;
    std::time_t At;
    TDoorCount After;
  } steps[] = {
      {TDoorPassage::In, at(21, 50), {1, 0, 0}},  // the staff, before the opening
      {TDoorPassage::In, at(22, 10), {2, 0, 1}},
      {TDoorPassage::In, at(23, 30), {3, 0, 2}},
      {TDoorPassage::Out, at(24, 40), {0, 1, 1}},  // a new day: one of the evening's two leaves
      {TDoorPassage::In, at(25, 0), {1, 1, 2}},
      {TDoorPassage::Out, at(29, 59), {1, 2, 1}},
      {TDoorPassage::In, at(30, 0), {2, 2, 0}},   // at the closing: the count has ended
      {TDoorPassage::In, at(46, 5), {3, 2, 1}},   // the next evening's opening
  };
  for (const auto& step : steps) {
    tally.Add(step.Passage, step.At);
    EXPECT_EQ(tally.Count(), step.After) << DoorPassageName(step.Passage) << " at " << (step.At - midnight) / 60;
  }
  // Midnight alone leaves the people inside; a new day's entries and exits start from 0.
  EXPECT_TRUE(tally.Roll(at(48, 0)));
  EXPECT_EQ(tally.Count(), (TDoorCount{0, 0, 1}));
  EXPECT_FALSE(tally.Roll(at(53, 59)));
  EXPECT_TRUE(tally.Roll(at(54, 0)));  // the closing
  EXPECT_EQ(tally.Count(), TDoorCount{});
}

// When the count of the people inside starts, by the local clock at each moment of a day.
TEST(DoorCount, InsideCountStartIsTheOpeningTheMomentBelongsTo) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  const std::time_t midnight = 1'797'782'400;  // 2026-12-21 00:00 in Shanghai
  const auto at = [&](int hour, int minute) { return midnight + hour * 3600 + minute * 60; };
  const TOpeningHours none, day{true, 9 * 60, 21 * 60}, night{true, 22 * 60, 6 * 60}, allDay{true, 8 * 60, 8 * 60};
  const struct {
    const char* Name;
    TOpeningHours Hours;
    std::time_t Now, Start;
  } cases[] = {
      {"no hours, morning", none, at(10, 0), at(0, 0)},
      {"no hours, at midnight", none, at(0, 0), at(0, 0)},
      {"day, before the opening", day, at(8, 59), at(9, 0)},
      {"day, open", day, at(9, 0), at(9, 0)},
      {"day, after the closing", day, at(23, 0), at(9, 0)},
      {"night, small hours", night, at(5, 59), at(-2, 0)},
      {"night, at the closing", night, at(6, 0), at(22, 0)},
      {"night, evening", night, at(22, 30), at(22, 0)},
      {"all day from 8:00, at 7:00", allDay, at(7, 0), at(8, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(InsideCountStart(c.Hours, c.Now), c.Start) << c.Name;
}

}  // namespace
}  // namespace qelvane

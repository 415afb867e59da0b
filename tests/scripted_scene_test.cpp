// The scripted scene: a still room that only noise changes, a visitor exactly when the
// timing says so, and the detection core's alarms at its designed defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "DetectionZone.h"
#include "DoorPassage.h"
#include "ScriptedScene.h"
#include "ZoneSuggestion.h"
#include "scene_alarms.h"

namespace qelvane {
namespace {

struct TPicture {
  TPicture(int width, int height) : Width(width), Height(height), Bytes(static_cast<size_t>(width) * height * 3) {}
  void Render(TScriptedScene& scene, double t) { scene.Render(t, Bytes.data(), Width, Height, Width * 3); }
  int Width, Height;
  std::vector<uint8_t> Bytes;
};

int LargestDifference(const TPicture& a, const TPicture& b) {
  int largest = 0;
  for (size_t i = 0; i < a.Bytes.size(); ++i) largest = std::max(largest, std::abs(a.Bytes[i] - b.Bytes[i]));
  return largest;
}

// Share of pixels that differ by more than the detection's noise floor in all channels.
double ChangedShare(const TPicture& a, const TPicture& b) {
  size_t changed = 0;
  for (size_t i = 0; i < a.Bytes.size(); i += 3) {
    bool all = true;
    for (size_t c = 0; c < 3; ++c) all = all && std::abs(a.Bytes[i + c] - b.Bytes[i + c]) > 20;
    changed += all;
  }
  return static_cast<double>(changed) / (a.Bytes.size() / 3);
}

TEST(ScriptedSceneTest, StillRoomChangesOnlyByAFewLevelsOfNoise) {
  TScriptedScene scene;
  TPicture first(640, 480), later(640, 480);
  first.Render(scene, 0.5);
  for (double t : {0.5 + 1.0 / 30, 3.7, 12.9, 20.5, 44.0}) {
    later.Render(scene, t);
    EXPECT_LE(LargestDifference(first, later), 6) << t;
  }
  // The noise itself is there: consecutive frames are not identical.
  later.Render(scene, 0.5 + 1.0 / 30);
  EXPECT_GT(LargestDifference(first, later), 0);
}

// Across a whole cycle, what VisitorInPicture says matches what is drawn.
TEST(ScriptedSceneTest, VisitorIsDrawnExactlyWhileInThePicture) {
  TScriptedScene scene;
  TPicture room(640, 480), frame(640, 480);
  room.Render(scene, 0.0);
  int visible = 0;
  for (double t = 0.05; t < kSceneCycleSeconds; t += 0.1) {
    frame.Render(scene, t);
    const double intoVisit = t - kVisitEnterSeconds;
    if (!TScriptedScene::VisitorInPicture(t)) {
      EXPECT_LE(LargestDifference(room, frame), 6) << t;
    } else if (intoVisit > 0.5 && intoVisit < kVisitSeconds - 0.5) {
      ++visible;
      EXPECT_GT(ChangedShare(room, frame), 0.02) << t;
    }
  }
  EXPECT_GT(visible, 30);
  EXPECT_FALSE(TScriptedScene::VisitorInPicture(-1.0));
}

TEST(ScriptedSceneTest, VisitorCoversALargeAreaWhenStanding) {
  TScriptedScene scene;
  TPicture room(640, 480), frame(640, 480);
  room.Render(scene, 1.0);
  frame.Render(scene, kVisitEnterSeconds + kVisitWalkInSeconds + kVisitStaySeconds / 2);
  EXPECT_GT(ChangedShare(room, frame), 0.15);
}

// Padded rows: only the first 3 × width bytes of a row are written, and they are the same
// as in a packed picture. The same seed draws the same frame.
TEST(ScriptedSceneTest, HonoursTheStrideAndRepeatsForTheSameSeed) {
  constexpr int width = 101, height = 37, stride = width * 3 + 13;
  std::vector<uint8_t> padded(static_cast<size_t>(stride) * height, 0xA5);
  TScriptedScene one(7), two(7);
  TPicture packed(width, height);
  const double t = kVisitEnterSeconds + 3.0;
  one.Render(t, padded.data(), width, height, stride);
  packed.Render(two, t);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = padded.data() + static_cast<size_t>(y) * stride;
    EXPECT_TRUE(std::equal(row, row + width * 3, packed.Bytes.data() + static_cast<size_t>(y) * width * 3)) << y;
    EXPECT_TRUE(std::all_of(row + width * 3, row + stride, [](uint8_t b) { return b == 0xA5; })) << y;
  }
}

TEST(ScriptedSceneTest, NoiseAloneNeverStartsATrigger) {
  TScriptedScene scene;
  TSceneAlarms alarms;
  TPicture frame(640, 480);
  const TFrameFormat format{640, 480, 640 * 3};
  for (long n = 0; n < 60 * TSceneAlarms::kFramesPerSecond; ++n) {
    // Stream times before the first visit, over and over: a minute of the still room.
    frame.Render(scene, static_cast<double>(n % 120) / TSceneAlarms::kFramesPerSecond);
    alarms.Frame(n, frame.Bytes.data(), frame.Bytes.size(), format);
  }
  EXPECT_EQ(alarms.EventCount(), 0U);
}

TEST(ScriptedSceneLamp, IsOnFromFourteenToSeventeenSecondsOfEachCycleWhileNobodyIsThere) {
  struct Case {
    double t;
    bool on;
  };
  const Case cases[] = {{13.99, false}, {14.0, true}, {15.5, true}, {16.99, true}, {17.0, false},
                        {34.0, true},   {37.0, false}, {0.0, false}, {-6.0, false}};
  for (const Case& c : cases) EXPECT_EQ(TScriptedScene::LampOn(c.t), c.on) << c.t;
  for (double t = 0.0; t < 2 * kSceneCycleSeconds; t += 0.05)
    EXPECT_FALSE(TScriptedScene::LampOn(t) && TScriptedScene::VisitorInPicture(t)) << t;
}

// The lamp's scene is the plain scene, noise and visitor included, with the whole room
// brighter while the lamp is on; the plain scene never changes its light.
TEST(ScriptedSceneLamp, BrightensTheWholeRoomOnlyWhileOn) {
  TScriptedScene plain(3), lamp(3, true);
  EXPECT_FALSE(plain.Lamp());
  EXPECT_TRUE(lamp.Lamp());
  TPicture a(320, 240), b(320, 240);
  int lit = 0;
  for (double t = 0.05; t < kSceneCycleSeconds; t += 0.25) {
    a.Render(plain, t);
    b.Render(lamp, t);
    if (!TScriptedScene::LampOn(t)) {
      EXPECT_EQ(a.Bytes, b.Bytes) << t;
      continue;
    }
    ++lit;
    EXPECT_GT(ChangedShare(a, b), 0.9) << t;
    for (size_t i = 0; i < a.Bytes.size(); ++i) ASSERT_GE(b.Bytes[i], a.Bytes[i]) << t;
  }
  EXPECT_EQ(lit, 12);
}

// With learning switched off a lamp switched on is a lasting change, so it raises an alarm
// of its own; the light-switch guard turns each switch into one light change instead.
TEST(ScriptedSceneLamp, TheGuardTurnsEachSwitchIntoOneLightChangeAndNoAlarm) {
  constexpr double seconds = 60.0;
  struct Case {
    const char* name;
    int guard;
  };
  for (const Case& c : {Case{"no guard", 0}, Case{"guard 50", 50}}) {
    SCOPED_TRACE(c.name);
    TScriptedScene scene(1, true);
    TSceneAlarms alarms;
    alarms.Core().SetEnabledLearn(false);
    alarms.Core().SetLightGuard(c.guard);
    std::vector<double> lights;
    double now = 0;
    alarms.Core().FLightChangeEvent = [&](double) { lights.push_back(now); };
    TPicture frame(640, 480);
    const TFrameFormat format{640, 480, 640 * 3};
    for (long n = 0; n < seconds * TSceneAlarms::kFramesPerSecond; ++n) {
      now = static_cast<double>(n) / TSceneAlarms::kFramesPerSecond;
      frame.Render(scene, now);
      alarms.Frame(n, frame.Bytes.data(), frame.Bytes.size(), format);
    }
    const std::vector<double> alarmTimes = alarms.Times(asAlter);
    if (c.guard == 0) {
      const auto byLamp = std::count_if(alarmTimes.begin(), alarmTimes.end(), [](double t) {
        return TScriptedScene::LampOn(t);
      });
      EXPECT_EQ(byLamp, 3) << "one alarm for each lamp switched on";
      EXPECT_TRUE(lights.empty());
    } else {
      alarms.ExpectOneAlarmPerVisit(seconds);
      ASSERT_EQ(lights.size(), 6u) << "on and off in each of three cycles";
      for (size_t i = 0; i < lights.size(); ++i) {
        const double at = (i / 2) * kSceneCycleSeconds + (i % 2 ? kLampOffSeconds : kLampOnSeconds);
        EXPECT_GE(lights[i], at);
        EXPECT_LT(lights[i], at + 0.1) << "at the first analysed frame after the switch";
      }
      EXPECT_EQ(alarms.Core().LightChanges(), 6u);
    }
  }
}

// The door scene at the designed options, with a zone over the door and coming in to the
// left: each walk through the door is one alarm, in or out as it went, also for the two
// people going out one after the other.
TEST(ScriptedSceneDoor, EachWalkThroughTheDoorIsOneAlarmThatKnowsItsWay) {
  TScriptedScene scene;
  scene.SetDoor(true);
  TSceneAlarms alarms;
  TDetectionZone zone;
  ASSERT_TRUE(ParseZoneText(kDoorZoneText, zone));
  alarms.Core().SetDetectionZone(zone);
  alarms.Core().SetEntryDirection(TEntryDirection::Left);
  std::vector<std::pair<double, TDoorPassage>> passages;
  double now = 0;
  alarms.Core().FVideoAlterEvent = [&](TDetectionCore& core) { passages.push_back({now, core.Passage()}); };
  TPicture frame(640, 480);
  const TFrameFormat format{640, 480, 640 * 3};
  constexpr double seconds = 2 * kDoorCycleSeconds;
  for (long n = 0; n < seconds * TSceneAlarms::kFramesPerSecond; ++n) {
    now = static_cast<double>(n) / TSceneAlarms::kFramesPerSecond;
    frame.Render(scene, now);
    alarms.Frame(n, frame.Bytes.data(), frame.Bytes.size(), format);
  }
  std::vector<TDoorPassage> ways;
  for (const auto& [t, passage] : passages) {
    const int walk = TScriptedScene::DoorWalkAt(t - 0.3);  // the alarm comes a little after the walk
    EXPECT_NE(walk, 0) << "alarm at " << t << " s, while nobody walked through the door";
    EXPECT_EQ(passage, walk > 0 ? TDoorPassage::In : TDoorPassage::Out) << "alarm at " << t << " s";
    ways.push_back(passage);
  }
  const std::vector<TDoorPassage> cycle{TDoorPassage::In, TDoorPassage::In, TDoorPassage::Out, TDoorPassage::Out};
  std::vector<TDoorPassage> twoCycles = cycle;
  twoCycles.insert(twoCycles.end(), cycle.begin(), cycle.end());
  EXPECT_EQ(ways, twoCycles);
}

// The change heat of two minutes of the scene at the designed options over the whole
// picture suggests a zone round the visitor's path, and a threshold; a minute watched with
// them raises one alarm per visit and no other.
TEST(ScriptedSceneSuggestion, TheSuggestedZoneAndThresholdGreetEveryVisitAndNothingElse) {
  TScriptedScene scene;
  TPicture frame(640, 480);
  const TFrameFormat format{640, 480, 640 * 3};
  const auto play = [&](TSceneAlarms& alarms, double seconds) {
    for (long n = 0; n < seconds * TSceneAlarms::kFramesPerSecond; ++n) {
      frame.Render(scene, static_cast<double>(n) / TSceneAlarms::kFramesPerSecond);
      alarms.Frame(n, frame.Bytes.data(), frame.Bytes.size(), format);
    }
  };
  TSceneAlarms seen;
  play(seen, 6 * kSceneCycleSeconds);
  const TZoneSuggestion s = SuggestZone(seen.Core().ChangeHeat());
  ASSERT_EQ(s.Status, TZoneSuggestion::TStatus::Ready) << "changes " << s.Runs << ", quiet " << s.QuietSeconds << " s";
  EXPECT_TRUE(s.Separated);
  EXPECT_LT(s.Zone.Width * s.Zone.Height, 0.8) << "a part of the picture: " << ZoneText(s.Zone);
  ASSERT_EQ(CheckZone(s.Zone, 640, 480, 8, 8), TZoneCheck::Ok) << ZoneText(s.Zone);

  TSceneAlarms zoned;
  zoned.Core().SetDetectionZone(s.Zone);
  zoned.Core().SetVideoAlterLimen(s.Threshold);
  play(zoned, 60.0);
  zoned.ExpectOneAlarmPerVisit(60.0);
}

struct TSize {
  int Width, Height;
};

class SceneAlarmTest : public ::testing::TestWithParam<TSize> {};

// A minute of the scene raises exactly one alarm per visit, while the visitor is there.
TEST_P(SceneAlarmTest, OneAlarmPerVisit) {
  const auto [width, height] = GetParam();
  TScriptedScene scene;
  TSceneAlarms alarms;
  TPicture frame(width, height);
  const TFrameFormat format{width, height, width * 3};
  constexpr double seconds = 60.0;
  for (long n = 0; n < seconds * TSceneAlarms::kFramesPerSecond; ++n) {
    frame.Render(scene, static_cast<double>(n) / TSceneAlarms::kFramesPerSecond);
    alarms.Frame(n, frame.Bytes.data(), frame.Bytes.size(), format);
  }
  alarms.ExpectOneAlarmPerVisit(seconds);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SceneAlarmTest, ::testing::Values(TSize{640, 480}, TSize{1280, 720}),
                         [](const auto& info) {
                           return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
                         });

}  // namespace
}  // namespace qelvane

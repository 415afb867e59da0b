#pragma once
// Drives the detection core at the designed options and presets with frames of the scripted
// scene (30 frames/s, the 100 ms tick after every third frame) and checks the alarms
// against the visits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DetectionCore.h"
#include "DetectionSettings.h"
#include "ScriptedScene.h"

namespace qelvane {

class TSceneAlarms {
 public:
  static constexpr int kFramesPerSecond = 30;

  TSceneAlarms() {
    ApplyDetectionSettings(TDetectionSettings(), FCore);
    FCore.SetWatchState(wsWatch);
    FCore.SetEnabledWatch(true);
    FCore.FAlterChangeEvent = [this](TAlterState s) { FEvents.push_back({FNow, s}); };
  }

  // Frame number `frame` of the stream, rows `format.Stride` bytes apart.
  void Frame(long frame, const uint8_t* data, size_t length, const TFrameFormat& format) {
    FNow = static_cast<double>(frame) / kFramesPerSecond;
    FCore.AnalyseFrame(FNow, data, length, format);
    if (frame % 3 == 2) FCore.TickAlterCounts();
  }

  std::vector<double> Times(TAlterState state) const {
    std::vector<double> times;
    for (const auto& [t, s] : FEvents)
      if (s == state) times.push_back(t);
    return times;
  }
  size_t EventCount() const { return FEvents.size(); }
  // The core, for options beyond the designed defaults (zone, guard) and what it counted.
  TDetectionCore& Core() { return FCore; }

  // Over a run of `seconds`: exactly one alarm in each whole visit, at most one in a visit
  // the run cut short, and none outside the visits.
  void ExpectOneAlarmPerVisit(double seconds) const {
    const std::vector<double> alarms = Times(asAlter);
    for (double t : alarms) EXPECT_TRUE(TScriptedScene::VisitorInPicture(t)) << "alarm at " << t << " s";
    int wholeVisits = 0;
    size_t inVisits = 0;
    for (double start = kVisitEnterSeconds; start < seconds; start += kSceneCycleSeconds) {
      int inVisit = 0;
      for (double t : alarms) inVisit += t > start && t < start + kVisitSeconds;
      if (start + kVisitSeconds <= seconds) {
        ++wholeVisits;
        EXPECT_EQ(inVisit, 1) << "visit at " << start << " s";
      } else {
        EXPECT_LE(inVisit, 1) << "visit at " << start << " s";
      }
      inVisits += inVisit;
    }
    EXPECT_GE(wholeVisits, 1);
    EXPECT_EQ(alarms.size(), inVisits);
  }

 private:
  TDetectionCore FCore;
  double FNow = 0;
  std::vector<std::pair<double, TAlterState>> FEvents;
};

}  // namespace qelvane

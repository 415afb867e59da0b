#pragma once
// The tests' seam into the detection core: they put the analysis and the alarm machine into
// a phase to start from, or a field past its setter's rule. Reading goes through
// TDetectionCore::View and the getters; only tests include this.
#include <atomic>
#include <mutex>

#include "DetectionCore.h"

namespace qelvane {

struct TDetectionCoreProbe {
  explicit TDetectionCoreProbe(TDetectionCore& core)
      : Interval(core.Interval),
        FrameDifference(core.FFrameDifference),
        OldFrameDifference(core.FOldFrameDifference),
        SamplingDistanceX(core.FSamplingDistanceX),
        SamplingDistanceY(core.FSamplingDistanceY),
        SamplingColorFluctuate(core.FSamplingColorFluctuate),
        AlterTriggerTimerCount(core.FAlterTriggerTimerCount),
        AlterDistanceTimeCount(core.FAlterDistanceTimeCount),
        AlterLockedTimeCount(core.FAlterLockedTimeCount),
        AlterDistanceEnabledWatch(core.FAlterDistanceEnabledWatch),
        Change(core.FChange),
        Passage(core.FPassage),
        Heat(core.FHeat),
        HeatLock(core.FHeatLock) {}

  std::atomic<int>& Interval;
  std::atomic<double>& FrameDifference;
  double& OldFrameDifference;
  std::atomic<int>& SamplingDistanceX;
  std::atomic<int>& SamplingDistanceY;
  std::atomic<int>& SamplingColorFluctuate;
  std::atomic<int>& AlterTriggerTimerCount;
  std::atomic<int>& AlterDistanceTimeCount;
  std::atomic<int>& AlterLockedTimeCount;
  std::atomic<bool>& AlterDistanceEnabledWatch;
  // The centre of the zone's changed points in the last analysed frame (with a direction).
  const decltype(TDetectionCore::FChange)& Change;
  // The passage the next alarm event hands on, as the tracker would have decided it.
  std::atomic<TDoorPassage>& Passage;
  // The change heat, replaced whole as the frame thread would see it: a heat gathered
  // elsewhere (a scene played into another core) stands for minutes of watching. On a grid
  // other than the frames' own, the next analysed frame starts it afresh.
  void SetHeat(const TChangeHeat& heat) {
    std::lock_guard<std::mutex> lock(HeatLock);
    Heat = heat;
  }
  TChangeHeat& Heat;
  std::mutex& HeatLock;
};

}  // namespace qelvane

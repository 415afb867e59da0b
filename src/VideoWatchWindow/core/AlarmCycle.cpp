// Alarm cycles from alter states.
#include "AlarmCycle.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "NumberText.h"

namespace qelvane {

double UnixSeconds(TWallTime t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// Pending, and any value outside the enumeration, fall through to "pending".
const char* GreetingName(TGreetingOutcome g) {
  switch (g) {
    case TGreetingOutcome::Played: return "played";
    case TGreetingOutcome::Silent: return "silent";
    case TGreetingOutcome::OutsideOpeningHours: return "closed";
    case TGreetingOutcome::Failed: return "failed";
    case TGreetingOutcome::Pending: break;
  }
  return "pending";
}

void TAlarmCycleTracker::AddListener(IAlarmCycleListener* listener) {
  // Adding the same listener twice keeps one entry, so it is told once per step.
  if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end()) FListeners.push_back(listener);
}

void TAlarmCycleTracker::RemoveListener(IAlarmCycleListener* listener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

template <typename Call>
void TAlarmCycleTracker::Tell(Call call) {
  // A copy: a listener may remove itself while being told.
  const std::vector<IAlarmCycleListener*> listeners = FListeners;
  // Each call gets the current cycle, so a cycle must be open whenever Tell runs.
  for (IAlarmCycleListener* l : listeners) call(*l, *FCurrent);
}

void TAlarmCycleTracker::AlterChanged(TAlterState state, double rate, TWallTime now) {
  switch (state) {
    case asBegin: {
      // The cut-off cycle ends at the new cycle's start time, and its listeners hear CycleEnded
      // before CycleFound.
      if (FCurrent) End(now);  // a begin without an end: the last cycle was cut off
      TAlarmCycle cycle;
      // The found time in microseconds and a running count: unique even for two cycles
      // of one microsecond, and readable in a log.
      cycle.Id = FixedText(UnixSeconds(now), 6) + '-' + std::to_string(++FCount);
      cycle.Camera = FCamera;
      cycle.Found = now;
      cycle.Zone = FZone;
      // A negative rounded rate starts the peak at zero.
      cycle.PeakRate = std::max(RoundedRate(rate), 0.0);
      FCurrent = std::move(cycle);
      Tell([](IAlarmCycleListener& l, const TAlarmCycle& c) { l.CycleFound(c); });
      return;
    }
    case asAlter:
      // Only the first asAlter of a cycle counts; later ones, or one with no open cycle, change
      // nothing.
      if (!FCurrent || FCurrent->Alarm) return;
      // The alarm's rate also counts towards the peak before the alarm is told.
      RateSeen(rate);
      FCurrent->Alarm = now;
      FCurrent->AlarmRate = RoundedRate(rate);
      FCurrent->Passage = FPassage;
      Tell([](IAlarmCycleListener& l, const TAlarmCycle& c) { l.CycleAlarmed(c); });
      return;
    case asEnd:
    case asCancel:
      if (FCurrent) End(now);
      return;
    default:
      // Every other state only raises the peak of an open cycle.
      RateSeen(rate);
      return;
  }
}

void TAlarmCycleTracker::RateSeen(double rate) {
  if (FCurrent) FCurrent->PeakRate = std::max(FCurrent->PeakRate, RoundedRate(rate));
}

void TAlarmCycleTracker::Greeted(TGreetingOutcome greeting, std::string error) {
  // A greeting before the alarm, or with no cycle open, is ignored.
  if (!FCurrent || !FCurrent->Alarm) return;
  FCurrent->Greeting = greeting;
  FCurrent->GreetingError = std::move(error);
  Tell([](IAlarmCycleListener& l, const TAlarmCycle& c) { l.CycleGreeted(c); });
}

void TAlarmCycleTracker::SnapshotWritten(const std::string& file) {
  if (!FCurrent) return;
  FCurrent->Snapshots.push_back(file);
  Tell([&file](IAlarmCycleListener& l, const TAlarmCycle& c) { l.SnapshotWritten(c, file); });
}

void TAlarmCycleTracker::Stopped(TWallTime now) {
  if (FCurrent) End(now);
}

void TAlarmCycleTracker::End(TWallTime now) {
  // Tell reads FCurrent, so listeners see the cycle with its end time set before it is dropped.
  FCurrent->End = now;
  Tell([](IAlarmCycleListener& l, const TAlarmCycle& c) { l.CycleEnded(c); });
  FCurrent.reset();
}

}  // namespace qelvane

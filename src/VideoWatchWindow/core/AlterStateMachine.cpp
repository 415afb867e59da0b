// The alter state machine: the phase follows from the armed flag and the three counts.
#include "DetectionCore.h"

namespace qelvane {

// Returns the name for an enum value by indexing the table in declaration order; any value past
// asLocked gives "?".
const char* AlterStateName(TAlterState s) {
  static const char* const names[] = {"asIdie", "asBegin", "asAlter", "asEnd", "asCancel", "asLocked"};
  return s <= asLocked ? names[s] : "?";
}

void TDetectionCore::RaiseAlterChange(TAlterState s) {
  if (FAlterChangeEvent) FAlterChangeEvent(s);
}

// One step of the machine, driven by the frame's smoothed rate. Below the limen it cancels a
// running trigger count, ends a finished lock and re-arms, or starts the lock once the hold has
// run out. At or above the limen, and only while armed, it counts the trigger time and raises the
// alarm once that has passed.
void TDetectionCore::UpdateAlterState() {
  const double r = FFrameDifference;
  FStepTimed = false;
  if (r < FVideoAlterLimen) {
    if (FAlterTriggerTimerCount != -1) RaiseAlterChange(asCancel);
    FAlterTriggerTimerCount = -1;
    // asEnd re-arms before the lock check below, so that check cannot start a new lock in the same
    // call.
    if (FAlterLockedTimeCount > FAlterLockedTime) {
      FAlterDistanceEnabledWatch = true;
      FAlterLockedTimeCount = -1;
      RaiseAlterChange(asEnd);
    }
    if (!FAlterDistanceEnabledWatch && FAlterLockedTimeCount == -1 &&
        FAlterDistanceTimeCount > FAlterDistanceTime) {
      FAlterLockedTimeCount = 0;
      RaiseAlterChange(asLocked);
    }
    return;
  }
  if (!FAlterDistanceEnabledWatch) return;

  if (FAlterTriggerTimerCount == -1) {
    FAlterTriggerTimerCount = 0;
    FPassageTracker.Begin();
    RaiseAlterChange(asBegin);
  }
  FPassageTracker.Add(FChange.X, FChange.Y, FChange.Points);
  FStepTimed = true;
  if (FAlterTriggerTimerCount < FAlterTriggerTime) {
    // Keep comparing with the scene from before the change.
    ODDComp = !ODDComp;
    return;
  }
  FAlterDistanceEnabledWatch = false;
  FAlterDistanceTimeCount = 0;
  FAlterTriggerTimerCount = -1;
  // The passage is decided only with a zone; without one the tracker is given None, so the
  // direction is ignored.
  FPassage = FPassageTracker.Decide(FZone ? FEntryDirection.load() : TEntryDirection::None);
  RaiseAlterChange(asAlter);
  // An assigned handler replaces the alter sound; it is not played as well.
  if (FVideoAlterEvent)
    FVideoAlterEvent(*this);
  else
    PostAlterSound();
  if (FAlterTake)
    StartTake();
  else if (FAlterRecord)
    StartAlterRecord();
}

TDetectionCore::TView TDetectionCore::View() const {
  return {ODDBitmaps,
          EVEBitmaps,
          ODDComp,
          Interval,
          FOldFrameDifference,
          FAlterTriggerTimerCount,
          FAlterDistanceTimeCount,
          FAlterLockedTimeCount,
          FAlterDistanceEnabledWatch};
}

void TDetectionCore::TickAlterCounts() {
  for (std::atomic<int>* count :
       {&FAlterTriggerTimerCount, &FAlterDistanceTimeCount, &FAlterLockedTimeCount, &FLightSettleCount}) {
    int v = count->load();
    // compare_exchange_weak reloads v on failure and may fail spuriously, so the loop retries;
    // once the step has set a count to -1, v is negative and the count stays -1.
    while (v >= 0 && !count->compare_exchange_weak(v, v + 1)) {
    }
  }
}

}  // namespace qelvane

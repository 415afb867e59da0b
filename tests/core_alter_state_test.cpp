// The alter state machine: transitions, timing in ticks, alarm actions and the held
// reference frame while a trigger is pending.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DetectionCore.h"
#include "detection_core_probe.h"

namespace qelvane {
namespace {

using Log = std::vector<std::string>;

// Records everything the machine raises or starts, in order.
class RecordingCore : public TDetectionCore {
 public:
  explicit RecordingCore(bool alterHandler = true) {
    FAlterChangeEvent = [this](TAlterState s) { log.push_back(AlterStateName(s)); };
    if (alterHandler)
      FVideoAlterEvent = [this](TDetectionCore& sender) {
        log.push_back(&sender == this ? "OnVideoAlter" : "OnVideoAlter from another sender");
      };
    SetVideoAlterLimen(10);
    SetAlterTriggerTime(10);
    SetAlterDistanceTime(10);
    SetAlterLockedTime(10);
  }

  // One analysed frame with change rate `rate`; returns what it raised.
  Log Step(double rate) {
    log.clear();
    TDetectionCoreProbe(*this).FrameDifference = rate;
    UpdateAlterState();
    return log;
  }

  void Tick(int ticks) {
    for (int i = 0; i < ticks; ++i) TickAlterCounts();
  }

  Log log;

 protected:
  void PostAlterSound() override { log.push_back("sound"); }
  void StartTake() override { log.push_back("take"); }
  void StartAlterRecord() override { log.push_back("record"); }
};

enum class Phase { Watching, Triggering, Hold, Locked, Inconsistent };

const char* PhaseName(Phase p) {
  static const char* const names[] = {"Watching", "Triggering", "Hold", "Locked", "Inconsistent"};
  return names[static_cast<int>(p)];
}

// The phase follows from the armed flag and the trigger and lock counts.
Phase PhaseOf(const TDetectionCore& c) {
  const bool armed = c.View().AlterDistanceEnabledWatch;
  const int t = c.View().AlterTriggerTimerCount, l = c.View().AlterLockedTimeCount;
  if (armed && t == -1 && l == -1) return Phase::Watching;
  if (armed && t >= 0 && l == -1) return Phase::Triggering;
  if (!armed && t == -1 && l == -1) return Phase::Hold;
  if (!armed && t == -1 && l >= 0) return Phase::Locked;
  return Phase::Inconsistent;
}

void Enter(TDetectionCore& c, Phase p, int count) {
  TDetectionCoreProbe(c).AlterDistanceEnabledWatch = p == Phase::Watching || p == Phase::Triggering;
  TDetectionCoreProbe(c).AlterTriggerTimerCount = p == Phase::Triggering ? count : -1;
  TDetectionCoreProbe(c).AlterLockedTimeCount = p == Phase::Locked ? count : -1;
  TDetectionCoreProbe(c).AlterDistanceTimeCount = p == Phase::Locked ? 30 : p == Phase::Triggering ? -1 : count;
}

TEST(AlterStateMachine, TransitionTable) {
  struct Row {
    const char* name;
    Phase from;
    int count;  // T when triggering, D when watching or holding, L when locked
    int triggerTime;
    double rate;
    Log raised;
    Phase to;
    int t, d, l;  // counts afterwards
    bool holdsReference;
  };
  const Log alarm = {"asAlter", "OnVideoAlter"};
  const Row rows[] = {
      {"watching, reaches the threshold", Phase::Watching, -1, 10, 10.0, {"asBegin"}, Phase::Triggering, 0, -1, -1, true},
      {"watching, far above", Phase::Watching, -1, 10, 95.0, {"asBegin"}, Phase::Triggering, 0, -1, -1, true},
      {"watching, trigger time 0", Phase::Watching, -1, 0, 25.0, {"asBegin", "asAlter", "OnVideoAlter"}, Phase::Hold, -1, 0, -1, false},
      {"watching, just below", Phase::Watching, -1, 10, 9.999, {}, Phase::Watching, -1, -1, -1, false},
      {"watching after an old alarm, below", Phase::Watching, 500, 10, 0.0, {}, Phase::Watching, -1, 500, -1, false},
      {"watching after an old alarm, above", Phase::Watching, 500, 10, 10.0, {"asBegin"}, Phase::Triggering, 0, 500, -1, true},
      {"triggering, not yet due", Phase::Triggering, 5, 10, 10.0, {}, Phase::Triggering, 5, -1, -1, true},
      {"triggering, one tick short", Phase::Triggering, 9, 10, 80.0, {}, Phase::Triggering, 9, -1, -1, true},
      {"triggering, due exactly", Phase::Triggering, 10, 10, 10.0, alarm, Phase::Hold, -1, 0, -1, false},
      {"triggering, overdue", Phase::Triggering, 25, 10, 60.0, alarm, Phase::Hold, -1, 0, -1, false},
      {"triggering, falls below at once", Phase::Triggering, 0, 10, 9.99, {"asCancel"}, Phase::Watching, -1, -1, -1, false},
      {"triggering, falls below when due", Phase::Triggering, 10, 10, 0.0, {"asCancel"}, Phase::Watching, -1, -1, -1, false},
      {"hold, above", Phase::Hold, 3, 10, 50.0, {}, Phase::Hold, -1, 3, -1, false},
      {"hold over, still above", Phase::Hold, 50, 10, 50.0, {}, Phase::Hold, -1, 50, -1, false},
      {"hold, below, time reached", Phase::Hold, 10, 10, 0.0, {}, Phase::Hold, -1, 10, -1, false},
      {"hold, below, time exceeded", Phase::Hold, 11, 10, 0.0, {"asLocked"}, Phase::Locked, -1, 11, 0, false},
      {"locked over, above", Phase::Locked, 50, 10, 50.0, {}, Phase::Locked, -1, 30, 50, false},
      {"locked, below, time reached", Phase::Locked, 10, 10, 0.0, {}, Phase::Locked, -1, 30, 10, false},
      {"locked, below, time exceeded", Phase::Locked, 11, 10, 9.0, {"asEnd"}, Phase::Watching, -1, 30, -1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RecordingCore core;
    core.SetAlterTriggerTime(r.triggerTime);
    Enter(core, r.from, r.count);
    ASSERT_EQ(PhaseOf(core), r.from);
    const bool oddComp = core.View().OddComp;
    EXPECT_EQ(core.Step(r.rate), r.raised);
    EXPECT_STREQ(PhaseName(PhaseOf(core)), PhaseName(r.to));
    EXPECT_EQ(core.View().AlterTriggerTimerCount, r.t);
    EXPECT_EQ(core.View().AlterDistanceTimeCount, r.d);
    EXPECT_EQ(core.View().AlterLockedTimeCount, r.l);
    EXPECT_EQ(core.View().OddComp != oddComp, r.holdsReference) << "ODDComp inverted";
  }
}

TEST(AlterStateMachine, CreatedWatchingWithDefaultTimes) {
  TDetectionCore core;
  EXPECT_EQ(PhaseOf(core), Phase::Watching);
  EXPECT_EQ(core.View().AlterDistanceTimeCount, -1);
  EXPECT_EQ(core.VideoAlterLimen(), 10);
  EXPECT_EQ(core.AlterTriggerTime(), 10);
  EXPECT_EQ(core.AlterDistanceTime(), 10);
  EXPECT_EQ(core.AlterLockedTime(), 10);
}

TEST(AlterStateMachine, TicksAdvanceOnlyRunningCounts) {
  RecordingCore core;
  TDetectionCoreProbe(core).AlterTriggerTimerCount = 0;
  TDetectionCoreProbe(core).AlterDistanceTimeCount = -1;
  TDetectionCoreProbe(core).AlterLockedTimeCount = 7;
  core.Tick(3);
  EXPECT_EQ(core.View().AlterTriggerTimerCount, 3);
  EXPECT_EQ(core.View().AlterDistanceTimeCount, -1);
  EXPECT_EQ(core.View().AlterLockedTimeCount, 10);
}

TEST(AlterStateMachine, CancelAfterFiveTicksThenTheTriggerStartsAgainFromZero) {
  RecordingCore core;
  EXPECT_EQ(core.Step(20), Log{"asBegin"});
  core.Tick(5);
  EXPECT_EQ(core.Step(20), Log{});
  EXPECT_EQ(core.Step(5), Log{"asCancel"});
  EXPECT_EQ(core.Step(5), Log{}) << "cancelled once only";
  core.Tick(3);
  EXPECT_EQ(core.Step(20), Log{"asBegin"});
  EXPECT_EQ(core.View().AlterTriggerTimerCount, 0);
  core.Tick(9);
  EXPECT_EQ(core.Step(20), Log{}) << "9 ticks since the new begin";
  core.Tick(1);
  EXPECT_EQ(core.Step(20), (Log{"asAlter", "OnVideoAlter"}));
}

TEST(AlterStateMachine, HoldTwentyAndLockTenAfterAnAlarm) {
  struct Case {
    int ticksPerFrame;
    int lockedAt, endAt;  // ticks after the alarm
  };
  const Case cases[] = {{1, 21, 32}, {3, 21, 33}, {4, 24, 36}, {7, 21, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticksPerFrame);
    RecordingCore core;
    core.SetAlterTriggerTime(0);
    core.SetAlterDistanceTime(20);
    core.SetAlterLockedTime(10);
    ASSERT_EQ(core.Step(50), (Log{"asBegin", "asAlter", "OnVideoAlter"}));
    std::vector<std::pair<int, std::string>> seen;
    for (int tick = 1; tick <= 80; ++tick) {
      core.Tick(1);
      if (tick % c.ticksPerFrame != 0) continue;
      for (const std::string& e : core.Step(0)) seen.emplace_back(tick, e);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{c.lockedAt, "asLocked"}, {c.endAt, "asEnd"}}));
    EXPECT_EQ(PhaseOf(core), Phase::Watching);
  }
}

TEST(AlterStateMachine, AMinuteAboveTheThresholdAfterAnAlarmRaisesNothing) {
  RecordingCore core;
  EXPECT_EQ(core.Step(40), Log{"asBegin"});
  for (int i = 0; i < 9; ++i) {
    core.Tick(1);
    ASSERT_EQ(core.Step(40), Log{});
  }
  core.Tick(1);
  ASSERT_EQ(core.Step(40), (Log{"asAlter", "OnVideoAlter"}));
  for (int tick = 0; tick < 600; ++tick) {
    core.Tick(1);
    ASSERT_EQ(core.Step(40), Log{}) << "tick " << tick;
  }
  EXPECT_EQ(PhaseOf(core), Phase::Hold);
  EXPECT_EQ(core.Step(3), Log{"asLocked"});
  for (int tick = 1; tick <= 10; ++tick) {
    core.Tick(1);
    ASSERT_EQ(core.Step(3), Log{}) << "lock tick " << tick;
  }
  core.Tick(1);
  EXPECT_EQ(core.Step(3), Log{"asEnd"});
}

// An alarm with trigger time 0, then below the threshold until armed again.
Log AlarmCycle(RecordingCore& core) {
  Log all = core.Step(50);
  core.Tick(11);
  for (const std::string& e : core.Step(0)) all.push_back(e);
  core.Tick(11);
  for (const std::string& e : core.Step(0)) all.push_back(e);
  return all;
}

TEST(AlterStateMachine, SoundIsPostedOncePerAlarmOnlyWithoutAnAlterHandler) {
  for (bool handler : {false, true}) {
    SCOPED_TRACE(handler ? "with handler" : "without handler");
    RecordingCore core(handler);
    core.SetAlterTriggerTime(0);
    const std::string alarmAction = handler ? "OnVideoAlter" : "sound";
    for (int cycle = 0; cycle < 2; ++cycle)
      EXPECT_EQ(AlarmCycle(core), (Log{"asBegin", "asAlter", alarmAction, "asLocked", "asEnd"})) << "cycle " << cycle;
  }
}

TEST(AlterStateMachine, AlarmStartsSnapshotsBeforeRecording) {
  struct Case {
    bool take, record;
    Log actions;
  };
  const Case cases[] = {
      {false, false, {}},
      {true, false, {"take"}},
      {false, true, {"record"}},
      {true, true, {"take"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("take ") + (c.take ? "on" : "off") + ", record " + (c.record ? "on" : "off"));
    RecordingCore core;
    core.SetAlterTake(c.take);
    core.SetAlterRecord(c.record);
    core.Step(50);
    core.Tick(10);
    Log expected = {"asAlter", "OnVideoAlter"};
    expected.insert(expected.end(), c.actions.begin(), c.actions.end());
    EXPECT_EQ(core.Step(50), expected);
  }
}

TEST(AlterStateMachine, NegativeTimesAndThresholdAreStoredAsZero) {
  struct Case {
    void (TDetectionCore::*set)(int);
    int (TDetectionCore::*get)() const;
  };
  const Case cases[] = {
      {&TDetectionCore::SetVideoAlterLimen, &TDetectionCore::VideoAlterLimen},
      {&TDetectionCore::SetAlterTriggerTime, &TDetectionCore::AlterTriggerTime},
      {&TDetectionCore::SetAlterDistanceTime, &TDetectionCore::AlterDistanceTime},
      {&TDetectionCore::SetAlterLockedTime, &TDetectionCore::AlterLockedTime},
  };
  for (const Case& c : cases) {
    TDetectionCore core;
    for (auto [given, stored] : {std::pair{-1, 0}, std::pair{-250, 0}, std::pair{0, 0}, std::pair{15, 15}}) {
      (core.*c.set)(given);
      EXPECT_EQ((core.*c.get)(), stored) << "given " << given;
    }
  }
}

// While a trigger is pending, analysed frames keep being compared with the last frame
// analysed before asBegin; after the alarm, frame-to-frame comparison resumes.
TEST(AlterStateMachine, TriggeringHoldsTheReferenceFrame) {
  const auto uniform = [](uint8_t v) {
    TFrameFormat f{32, 24, 32 * 3};
    return std::pair{f, std::vector<uint8_t>(32 * 24 * 3, v)};
  };
  const auto [format, before1] = uniform(50);
  const auto before2 = uniform(55).second;  // within the noise floor of before1
  const auto person = uniform(200).second;  // someone steps in and stands still

  RecordingCore core;
  core.SetWatchState(wsWatch);
  core.SetEnabledWatch(true);
  core.SetSamplingFrameDistance(1);
  core.SetEnabledLearn(false);
  core.SetVideoAlterLimen(30);
  TDetectionCoreProbe(core).Interval = 1;
  core.RequestReset();

  // Returns the raw rate of the frame and what the step raised.
  const auto analyse = [&](const std::vector<uint8_t>& frame) {
    const double old = core.View().OldFrameDifference;
    core.log.clear();
    core.AnalyseFrame(0.0, frame.data(), frame.size(), format);
    return std::pair{2 * core.FrameDifference() - old, core.log};
  };
  const auto reference = [&]() -> const TBitmap& { return core.View().OddComp ? core.View().OddBitmap : core.View().EvenBitmap; };

  analyse(before1);
  EXPECT_EQ(analyse(before2), (std::pair{0.0, Log{}}));
  EXPECT_EQ(analyse(person), (std::pair{100.0, Log{"asBegin"}}));
  for (int tick = 1; tick <= 10; ++tick) {
    EXPECT_EQ(reference().Pixels(), before2) << "tick " << tick;
    core.Tick(1);
    const auto [raw, raised] = analyse(person);
    EXPECT_EQ(raw, 100.0) << "compared with the scene before, tick " << tick;
    EXPECT_EQ(raised, tick < 10 ? Log{} : (Log{"asAlter", "OnVideoAlter"})) << "tick " << tick;
  }
  EXPECT_EQ(reference().Pixels(), person) << "after the alarm the newest frame is the next reference";
  EXPECT_EQ(analyse(person), (std::pair{0.0, Log{}}));
  EXPECT_EQ(analyse(before2), (std::pair{100.0, Log{}}));
}

}  // namespace
}  // namespace qelvane

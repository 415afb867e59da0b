// The 100 ms tick advances the alter counts on the user-interface thread while the step
// resets them on the streaming thread. A tick racing with a reset must never bring back
// the old value: a count reset to -1 stays -1, a count reset to 0 only grows from 0.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "DetectionCore.h"

namespace qelvane {
namespace {

using namespace std::chrono_literals;

TEST(AlterCountsUnderConcurrentTicks, AResetByTheStepIsNeverUndoneByATick) {
  TDetectionCore core;
  core.SetVideoAlterLimen(10);
  core.SetAlterTriggerTime(10);
  core.SetAlterDistanceTime(10);
  core.SetAlterLockedTime(10);

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> ticks{0};
  std::thread ticker([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      core.TickAlterCounts();
      ticks.fetch_add(1, std::memory_order_relaxed);
    }
  });
  while (ticks.load() == 0) std::this_thread::yield();

  // Far from anything a few ticks can reach, so an undone reset stands out.
  constexpr int kLong = 1 << 28;
  constexpr int kMaxIterations = 10'000'000;
  const auto deadline = std::chrono::steady_clock::now() + 250ms;
  int iterations = 0;
  int triggerUndone = 0, distanceUndone = 0, lockedUndone = 0;
  const uint64_t ticksBefore = ticks.load();

  // A count reset to -1 must still be -1, one reset to 0 must be below kLong.
  const auto checkTrigger = [&] { triggerUndone += core.FAlterTriggerTimerCount != -1; };
  const auto checkDistance = [&] {
    const int d = core.FAlterDistanceTimeCount;
    distanceUndone += d < 0 || d >= kLong;
  };
  const auto checkLocked = [&] { lockedUndone += core.FAlterLockedTimeCount != -1; };

  for (; iterations < kMaxIterations && std::chrono::steady_clock::now() < deadline; ++iterations) {
    // Alarm: a long overdue trigger, the hold count far along from an earlier alarm.
    core.FAlterDistanceEnabledWatch = true;
    core.FAlterLockedTimeCount = -1;
    core.FAlterTriggerTimerCount = kLong;
    core.FAlterDistanceTimeCount = kLong;
    core.FFrameDifference = 50.0;
    core.UpdateAlterState();
    checkTrigger();
    checkDistance();

    // Cancel: a long pending trigger meets a still frame.
    core.FAlterDistanceEnabledWatch = true;
    core.FAlterTriggerTimerCount = kLong;
    core.FFrameDifference = 0.0;
    core.UpdateAlterState();
    checkTrigger();

    // End of a long lock.
    core.FAlterDistanceEnabledWatch = false;
    core.FAlterLockedTimeCount = kLong;
    core.UpdateAlterState();
    checkLocked();
    // Checked again a little later: by now a tick that raced with a reset has landed.
    checkTrigger();
    checkDistance();
  }
  const uint64_t ticksDuring = ticks.load() - ticksBefore;
  stop = true;
  ticker.join();

  EXPECT_EQ(triggerUndone, 0) << "trigger count incremented after its reset to -1";
  EXPECT_EQ(distanceUndone, 0) << "hold count back near its old value after its reset to 0";
  EXPECT_EQ(lockedUndone, 0) << "lock count incremented after its reset to -1";
  // The test only means something if both threads really ran side by side.
  EXPECT_GT(iterations, 1000);
  EXPECT_GT(ticksDuring, 1000u);
  std::printf("%d alarm cycles against %llu ticks\n", iterations, static_cast<unsigned long long>(ticksDuring));
}

}  // namespace
}  // namespace qelvane

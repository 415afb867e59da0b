// The 100 ms tick advances the alter counts on the user-interface thread while the step
// resets them on the streaming thread. A tick racing with a reset must never bring back
// the old value: a count reset to -1 stays -1, a count reset to 0 only grows from 0.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "DetectionCore.h"
#include "detection_core_probe.h"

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
  const auto checkTrigger = [&] { triggerUndone += core.View().AlterTriggerTimerCount != -1; };
  const auto checkDistance = [&] {
    const int d = core.View().AlterDistanceTimeCount;
    distanceUndone += d < 0 || d >= kLong;
  };
  const auto checkLocked = [&] { lockedUndone += core.View().AlterLockedTimeCount != -1; };

  for (; iterations < kMaxIterations && std::chrono::steady_clock::now() < deadline; ++iterations) {
    // Alarm: a long overdue trigger, the hold count far along from an earlier alarm.
    TDetectionCoreProbe(core).AlterDistanceEnabledWatch = true;
    TDetectionCoreProbe(core).AlterLockedTimeCount = -1;
    TDetectionCoreProbe(core).AlterTriggerTimerCount = kLong;
    TDetectionCoreProbe(core).AlterDistanceTimeCount = kLong;
    TDetectionCoreProbe(core).FrameDifference = 50.0;
    core.UpdateAlterState();
    checkTrigger();
    checkDistance();

    // Cancel: a long pending trigger meets a still frame.
    TDetectionCoreProbe(core).AlterDistanceEnabledWatch = true;
    TDetectionCoreProbe(core).AlterTriggerTimerCount = kLong;
    TDetectionCoreProbe(core).FrameDifference = 0.0;
    core.UpdateAlterState();
    checkTrigger();

    // End of a long lock.
    TDetectionCoreProbe(core).AlterDistanceEnabledWatch = false;
    TDetectionCoreProbe(core).AlterLockedTimeCount = kLong;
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

// The door zone and the guard are set on the user-interface thread while frames are
// analysed on the frame thread: the zone is taken up at a frame boundary, never halfway.
TEST(ZoneUnderConcurrentFrames, AZoneSetWhileFramesFlowIsTakenUpWhole) {
  constexpr int W = 64, H = 48;
  // The left half is still; the right half flips between dark and bright at every frame.
  std::vector<uint8_t> frames[2];
  for (int i = 0; i < 2; ++i) {
    frames[i].resize(W * H * 3);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int c = 0; c < 3; ++c) frames[i][(y * W + x) * 3 + c] = x >= W / 2 && i ? 220 : 40;
  }
  const TFrameFormat format{W, H, W * 3};
  const TDetectionZone left{0, 0, 0.5, 1}, right{0.5, 0, 0.5, 1};

  TDetectionCore core;
  core.SetWatchState(wsWatch);
  core.SetEnabledWatch(true);
  core.SetSamplingFrameDistance(1);
  core.SetEnabledLearn(false);  // the flip keeps counting
  core.SetVideoAlterLimen(1000);
  std::atomic<uint64_t> lightEvents{0};
  core.FLightChangeEvent = [&](double) { lightEvents.fetch_add(1, std::memory_order_relaxed); };

  // Every raw rate the frame thread sees is one of a whole zone: 0 (left, or a reset),
  // 50 (no zone) or 100 (right), never a mix of two zones.
  std::atomic<bool> stop{false};
  std::atomic<int> oddRates{0};
  std::atomic<uint64_t> frameCount{0};
  std::thread frameThread([&] {
    for (uint64_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      core.AnalyseFrame(0.0, frames[i % 2].data(), frames[i % 2].size(), format);
      const double raw = core.LastRawRate();
      oddRates += raw != 0.0 && raw != 50.0 && raw != 100.0;
      frameCount.fetch_add(1, std::memory_order_relaxed);
    }
  });
  while (frameCount.load() == 0) std::this_thread::yield();

  // A quarter of a second, and at least 200 frames unless the machine is far too slow.
  const auto start = std::chrono::steady_clock::now();
  const auto busy = [&] {
    const auto now = std::chrono::steady_clock::now();
    return now < start + 5s && (now < start + 250ms || frameCount.load() < 200);
  };
  int changes = 0;
  for (; busy(); ++changes) {
    switch (changes % 3) {
      case 0: core.SetDetectionZone(left); break;
      case 1: core.SetDetectionZone(right); break;
      default: core.ClearDetectionZone(); break;
    }
    core.SetLightGuard(changes % 4 == 0 ? 0 : 200);  // above any rate: never guards
    (void)core.DetectionZone();
    (void)core.LastFrameWasLightChange();
  }
  core.SetLightGuard(0);
  core.SetDetectionZone(left);
  const uint64_t settled = frameCount.load() + 3;
  while (frameCount.load() < settled) std::this_thread::yield();
  const double leftRate = core.LastRawRate();
  core.SetDetectionZone(right);
  const uint64_t settledRight = frameCount.load() + 3;
  while (frameCount.load() < settledRight) std::this_thread::yield();
  stop = true;
  frameThread.join();

  EXPECT_EQ(oddRates, 0);
  EXPECT_EQ(leftRate, 0.0) << "the still half";
  EXPECT_EQ(core.LastRawRate(), 100.0) << "the flipping half fills the zone";
  EXPECT_EQ(core.DetectionZone(), right);
  EXPECT_EQ(lightEvents, 0u);
  EXPECT_GT(changes, 100);
  EXPECT_GT(frameCount.load(), 100u);
  std::printf("%d zone changes against %llu frames\n", changes, static_cast<unsigned long long>(frameCount.load()));
}

// The change heat is read and cleared on the user-interface thread (the preview's refresh,
// "建议区域", another camera) while the frame thread adds to it: every copy is a whole heat,
// of the frames' grid or cleared, and a clear is never undone by a frame that raced with it.
TEST(HeatUnderConcurrentFrames, ClearedAndReadWhileFramesFlow) {
  constexpr int W = 64, H = 48;
  std::vector<uint8_t> frames[2];
  for (int i = 0; i < 2; ++i) {
    frames[i].resize(W * H * 3);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int c = 0; c < 3; ++c) frames[i][(y * W + x) * 3 + c] = x >= W / 2 && i ? 220 : 40;
  }
  const TFrameFormat format{W, H, W * 3};
  TDetectionCore core;
  core.SetWatchState(wsWatch);
  core.SetEnabledWatch(true);
  core.SetSamplingFrameDistance(1);
  core.SetEnabledLearn(false);
  core.SetVideoAlterLimen(1000);  // never timed: every frame is quiet
  const THeatGrid grid{W, H, 8, 8, 0, 0, 8, 6};

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> frameCount{0};
  std::thread frameThread([&] {
    for (uint64_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      core.AnalyseFrame(0.1 * static_cast<double>(i), frames[i % 2].data(), frames[i % 2].size(), format);
      frameCount.fetch_add(1, std::memory_order_relaxed);
    }
  });
  while (frameCount.load() < 3) std::this_thread::yield();

  int torn = 0, clears = 0;
  const auto start = std::chrono::steady_clock::now();
  for (; std::chrono::steady_clock::now() < start + 250ms || clears < 100; ++clears) {
    if (clears % 2 == 0) core.ClearChangeHeat();
    const THeatPicture picture = core.ChangeHeatPicture();
    const TChangeHeat heat = core.ChangeHeat();
    torn += !(picture.Grid == grid || picture.Grid == THeatGrid{}) || picture.Change.size() != size_t(picture.Grid.Points());
    torn += !(heat.Grid() == grid || heat.Grid() == THeatGrid{});
  }
  stop = true;
  frameThread.join();

  EXPECT_EQ(torn, 0);
  core.ClearChangeHeat();
  EXPECT_EQ(core.ChangeHeat().Grid().Points(), 0) << "no frame comes: it stays cleared";
  core.AnalyseFrame(1e6, frames[0].data(), frames[0].size(), format);
  core.AnalyseFrame(1e6 + 0.1, frames[1].data(), frames[1].size(), format);
  const TChangeHeat fresh = core.ChangeHeat();
  EXPECT_EQ(fresh.Grid(), grid);
  EXPECT_LE(fresh.Seconds(THeatKind::Quiet), 0.1 + 1e-9) << "nothing kept from before the clear";
  std::printf("%d reads against %llu frames\n", clears, static_cast<unsigned long long>(frameCount.load()));
}

}  // namespace
}  // namespace qelvane

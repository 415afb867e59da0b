// Frames on one thread, the tick and the settings on another: the burst's take request,
// the caption and the detection settings are shared, and ThreadSanitizer watches them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "WatchCore.h"

using namespace qelvane;

TEST(WatchCoreThreadsTest, FramesTicksAndSettingsMeetWithoutRaces) {
  const auto dir = std::filesystem::temp_directory_path() / ("qelvane-threads-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  TWatchCore core;
  core.FWatchState = wsWatch;
  core.SetEnabledWatch(true);
  core.SetSamplingFrameDistance(1);
  core.SetAlterTriggerTime(0);
  core.SetVideoAlterLimen(5);
  core.SetRecordFile(dir.string() + "/");
  core.SetText("店");
  core.FTakeCount = 0;  // an endless burst: the request goes back and forth all the time
  core.FTakeTime = 0;
  std::atomic<int> events{0};
  core.FAlterChangeEvent = [&](TAlterState) { ++events; };
  core.StartTake();

  std::atomic<bool> stop{false};
  constexpr int W = 64, H = 48;
  std::thread frames([&] {
    std::vector<uint8_t> frame(W * H * 3);
    for (int n = 0; !stop; ++n) {
      std::fill(frame.begin(), frame.end(), static_cast<uint8_t>((n / 5) % 2 ? 200 : 20));
      core.AnalyseFrame(n, frame.data(), frame.size(), {W, H, W * 3});
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  int ticks = 0;
  while (std::chrono::steady_clock::now() < until) {
    core.TickAlterCounts();
    core.TickBurst();
    core.SetSamplingDistanceX(1 + ticks % 8);
    core.SetEnabledLearn(ticks % 2 == 0);
    (void)core.Caption();
    (void)core.FrameDifference();
    ++ticks;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stop = true;
  frames.join();
  EXPECT_GT(core.SnapshotsWritten(), 0);
  EXPECT_EQ(core.SnapshotFailures(), 0);
  EXPECT_GT(events.load(), 0);
  std::filesystem::remove_all(dir);
}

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
  core.SetWatchState(wsWatch);
  core.SetEnabledWatch(true);
  core.SetSamplingFrameDistance(1);
  core.SetAlterTriggerTime(0);
  core.SetVideoAlterLimen(5);
  core.SetRecordFile(dir.string() + "/");
  core.SetText("店");
  core.SetTakeCount(0);  // an endless burst: the request goes back and forth all the time
  core.SetTakeTime(0);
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

// A one-picture burst (the main window's alarm snapshot) takes exactly one picture. The
// tick runs flat out on its own thread while the frame thread serves one burst after
// another: a tick that sees the request served but the burst not yet ended would ask for
// a second picture.
TEST(WatchCoreThreadsTest, AOnePictureBurstTakesOnePictureWhateverTheTickSees) {
  TWatchCore core;
  core.SetWatchState(wsWatch);
  core.SetEnabledWatch(true);
  core.SetSamplingFrameDistance(1);
  core.SetAlterTriggerTime(1000);  // no alarm of its own
  core.SetVideoAlterLimen(1000);
  core.SetRecordFile("/nonexistent-qelvane-folder/");  // a failed picture costs no disk, and counts
  core.SetTakeCount(1);
  core.SetTakeTime(1);

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> ticks{0};
  std::thread ticker([&] {
    while (!stop) {
      core.TickBurst();
      ++ticks;
    }
  });

  constexpr int W = 16, H = 8;
  std::vector<uint8_t> frame(W * H * 3, 90);
  const auto analyse = [&] { core.AnalyseFrame(0, frame.data(), frame.size(), {W, H, W * 3}); };
  const auto taken = [&] { return core.SnapshotsWritten() + core.SnapshotFailures(); };
  // Lets the ticker run a few more rounds, so a request it raised late has landed.
  const auto letTickerRun = [&] {
    const uint64_t until = ticks + 3;
    while (ticks < until) std::this_thread::yield();
  };
  analyse();  // the first frame is only counted

  int bursts = 0, extra = 0;
  // Enough bursts for the two threads to meet, however loaded the machine is.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (bursts < 2000 && std::chrono::steady_clock::now() < deadline) {
    const int before = taken();
    core.StartTake();
    ASSERT_EQ(core.WatchState(), wsTake);
    ++bursts;
    while (core.WatchState() == wsTake) analyse();  // the tick asks, a frame serves
    letTickerRun();
    analyse();  // serves a request raised after the burst ended, if any
    analyse();
    extra += taken() - before - 1;
  }
  stop = true;
  ticker.join();
  EXPECT_EQ(extra, 0) << "pictures beyond one per burst, in " << bursts << " bursts";
  EXPECT_GE(bursts, 10) << "the two threads hardly met";
}

// The watch control's 100 ms tick: alter counts, burst pacing, the timed end of a
// recording, and the overlay with its font sizes.
#include <QDateTime>
#include <QtTest/QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "GstPtr.h"
#include "VideoWatchWindow.h"
#include "detection_core_probe.h"
#include "VirtualCamera.h"
#include "virtual_camera_fixture.h"

using namespace qelvane;

namespace {

// Opens the control's clock and overlay to the test.
class TickedWindow : public TVideoWatchWindow {
 public:
  using TVideoWatchWindow::DrawOverlay;
  using TVideoWatchWindow::FontSizeForWidth;
};

TEST(WatchTickTest, FontSizeFollowsTheControlWidth) {
  const std::pair<int, int> cases[] = {{321, 12}, {320, 9}, {121, 9}, {120, 6}, {297, 9}};
  TickedWindow VW;
  for (const auto& [width, points] : cases) {
    VW.resize(width, 100);
    EXPECT_EQ(VW.FontSizeForWidth(), points) << "width " << width;
  }
}

TEST(WatchTickTest, TickAdvancesOnlyRunningCounts) {
  TickedWindow VW;
  TDetectionCoreProbe(VW.Core()).AlterTriggerTimerCount = 3;
  TDetectionCoreProbe(VW.Core()).AlterDistanceTimeCount = 0;
  TDetectionCoreProbe(VW.Core()).AlterLockedTimeCount = -1;
  VW.TimerTick();
  VW.TimerTick();
  EXPECT_EQ(VW.Core().View().AlterTriggerTimerCount, 5);
  EXPECT_EQ(VW.Core().View().AlterDistanceTimeCount, 2);
  EXPECT_EQ(VW.Core().View().AlterLockedTimeCount, -1);
}

struct BurstCase {
  int takeTime;
  int takeCount;
  int takePos;
  int ticksToRequest;  // ticks after a served request until the next one
  const char* caption;
};

class BurstPacingTest : public ::testing::TestWithParam<BurstCase> {};

TEST_P(BurstPacingTest, RequestsAPictureAndShowsWhatRemains) {
  const BurstCase& c = GetParam();
  TickedWindow VW;
  VW.SetText("门");
  VW.SetTakeTime(c.takeTime);
  VW.SetTakeCount(c.takeCount);
  VW.Core().SetTakePos(c.takePos);
  VW.SetWatchState(wsTake);
  VW.Core().SetTimeTick(0);  // a request was just served
  for (int i = 1; i < c.ticksToRequest; ++i) {
    VW.TimerTick();
    ASSERT_FALSE(VW.Core().TakeRequested()) << "tick " << i;
  }
  VW.TimerTick();
  EXPECT_TRUE(VW.Core().TakeRequested());
  EXPECT_EQ(VW.Core().TimeTick(), 0);
  EXPECT_EQ(VW.Caption(), QString(c.caption));
  // While the request is pending the tick waits for it.
  VW.TimerTick();
  EXPECT_EQ(VW.Core().TimeTick(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, BurstPacingTest,
    ::testing::Values(BurstCase{1, 1, 0, 1, "门 连拍 张数:0 时间间隔:0秒"},
                      BurstCase{0, 0, 5, 1, "门 连拍 张数:不限  时间间隔:连续"},
                      BurstCase{2500, 5, 1, 25, "门 连拍 张数:3 时间间隔:2秒"}),
    [](const auto& info) {
      const BurstCase& c = info.param;
      return "Every" + std::to_string(c.takeTime) + "ms_Count" + std::to_string(c.takeCount) + "_Taken" +
             std::to_string(c.takePos);
    });

TEST(WatchTickTest, OverlayKeysOutSilverAndCarriesTheText) {
  TickedWindow VW;
  VW.resize(400, 300);
  VW.SetText("迎客");
  VW.SetDisplayText(true);
  VW.DrawOverlay();
  const QImage& overlay = VW.FVideoWindow->Overlay();
  ASSERT_EQ(overlay.size(), QSize(400, 300));
  EXPECT_DOUBLE_EQ(VW.FVideoWindow->OverlayAlpha(), 0.8);
  int text = 0, transparent = 0;
  for (int y = 0; y < overlay.height(); ++y)
    for (int x = 0; x < overlay.width(); ++x) {
      const QRgb p = overlay.pixel(x, y);
      if (qAlpha(p) == 0) ++transparent;
      else if (p == qRgb(255, 255, 255)) {
        ++text;
        EXPECT_LT(x, 100);  // written at the top left
        EXPECT_LT(y, 40);
      }
    }
  EXPECT_GT(text, 20);
  EXPECT_EQ(text + transparent, 400 * 300);

  // Playing a file, or with the text switched off, the overlay is fully transparent.
  for (auto setup : {+[](TickedWindow& w) { w.SetWatchState(wsPlayFile); },
                     +[](TickedWindow& w) { w.SetDisplayText(false); }}) {
    TickedWindow other;
    other.SetText("迎客");
    other.SetDisplayText(true);
    setup(other);
    other.DrawOverlay();
    const QImage& o = other.FVideoWindow->Overlay();
    bool allClear = true;
    for (int y = 0; y < o.height() && allClear; ++y)
      for (int x = 0; x < o.width(); ++x)
        if (qAlpha(o.pixel(x, y)) != 0) allClear = false;
    EXPECT_TRUE(allClear);
  }
}

// The overlay is rebuilt at the first tick of each new second of the clock, and at no
// other tick: a tick later in the same second keeps the picture it has.
TEST(WatchTickTest, OverlayIsRedrawnAtTheFirstTickOfEachSecond) {
  TickedWindow VW;
  VW.resize(200, 150);
  // Start early in a second, so that two ticks in a row fall into it.
  ASSERT_TRUE(QTest::qWaitFor([] { return QDateTime::currentMSecsSinceEpoch() % 1000 < 300; }, 2000));
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  VW.TimerTick();
  const qint64 first = VW.FVideoWindow->Overlay().cacheKey();
  EXPECT_FALSE(VW.FVideoWindow->Overlay().isNull());
  VW.TimerTick();
  if (QDateTime::currentSecsSinceEpoch() != second) GTEST_SKIP() << "the two ticks fell into two seconds";
  EXPECT_EQ(VW.FVideoWindow->Overlay().cacheKey(), first);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > second; }, 2000));
  VW.TimerTick();
  EXPECT_NE(VW.FVideoWindow->Overlay().cacheKey(), first);
}

TEST(WatchTickTest, TimedRecordingEndsAtThe11thTickOfASecondAndWatchingResumes) {
  UseVirtualCameras();
  QTemporaryDir dir;
  TickedWindow VW;
  ChooseVirtualCamera(VW, 2, 2);
  VW.Play(false);
  ASSERT_EQ(VW.WatchState(), wsWatch);
  VW.SetRecordFile(dir.filePath("timed.avi"));
  VW.SetRecordTime(1);
  VW.SetRecordTimeEnabled(true);
  VW.Play(true);
  ASSERT_EQ(VW.WatchState(), wsRecord);
  EXPECT_EQ(VW.Core().TimeTick(), 0);
  for (int tick = 1; tick <= 10; ++tick) {
    VW.TimerTick();
    ASSERT_EQ(VW.WatchState(), wsRecord) << "tick " << tick;
  }
  VW.TimerTick();
  EXPECT_EQ(VW.WatchState(), wsWatch);
  EXPECT_EQ(VW.Caption(), " 监控中");
  VW.Stop();
}

}  // namespace

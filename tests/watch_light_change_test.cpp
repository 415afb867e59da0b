// A light switched on and off in front of the watch control: the guard's reports start on
// the thread that delivers frames and reach the host on the user-interface thread, once
// for each streak, and only while the watch run they came from lasts.
#include <QApplication>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "VideoWatchWindow.h"
#include "solid_frame.h"

using namespace qelvane;

namespace {

class WatchLightChange : public ::testing::Test {
 protected:
  void SetUp() override {
    VW.SetEnabledWatch(true);
    VW.SetSamplingFrameDistance(1);
    VW.SetLightGuard(50);
    VW.SetWatchState(wsWatch);
    VW.OnLightChange = [&](double rate) {
      // Only the user-interface thread touches these: ThreadSanitizer sees any other.
      rates.push_back(rate);
      onInterfaceThread.push_back(QThread::currentThread() == qApp->thread());
    };
  }

  // The room dark, lit, and a second later dark again: two switches, several frames each,
  // delivered on a thread of their own as the graph's streaming thread delivers them.
  void SwitchTheLightTwice() {
    Show({&dark, &dark, &dark, &lit, &lit, &lit});
    for (int tick = 0; tick < 10; ++tick) VW.Core().TickAlterCounts();
    Show({&lit, &dark, &dark, &dark});
  }
  void Show(std::initializer_list<const TSolidFrame*> frames) {
    std::thread streaming([&] {
      for (const TSolidFrame* f : frames) VW.Core().AnalyseFrame(0, f->Frame->Data, f->Frame->Length, f->Frame->Format);
    });
    streaming.join();
  }

  TVideoWatchWindow VW;
  TSolidFrame dark{qRgb(20, 20, 25)}, lit{qRgb(230, 225, 210)};
  std::vector<double> rates;
  std::vector<bool> onInterfaceThread;
};

TEST_F(WatchLightChange, EachStreakReachesTheInterfaceThreadOnce) {
  SwitchTheLightTwice();
  EXPECT_EQ(VW.Core().LightChanges(), 2u);
  EXPECT_TRUE(rates.empty()) << "raised on the frame thread, not posted";
  ASSERT_TRUE(QTest::qWaitFor([&] { return rates.size() == 2; }, 5000));
  QTest::qWait(50);
  ASSERT_EQ(rates.size(), 2u);
  for (size_t i = 0; i < rates.size(); ++i) {
    EXPECT_TRUE(onInterfaceThread[i]);
    EXPECT_GE(rates[i], 50.0);  // every sample point changed
  }
  EXPECT_EQ(VW.FrameDifference(), 0.0) << "guarded frames do not move the change rate";
}

TEST_F(WatchLightChange, ReportsOfAnEndedRunAreDropped) {
  SwitchTheLightTwice();
  VW.Stop();  // before the posted reports are delivered
  QTest::qWait(100);
  EXPECT_TRUE(rates.empty());
  EXPECT_EQ(VW.Core().LightChanges(), 2u);
}

TEST_F(WatchLightChange, WithoutTheGuardALightIsMotion) {
  VW.SetLightGuard(0);
  SwitchTheLightTwice();
  QTest::qWait(100);
  EXPECT_TRUE(rates.empty());
  EXPECT_EQ(VW.Core().LightChanges(), 0u);
  EXPECT_GT(VW.FrameDifference(), 5.0) << "the switches count as change, as they always did";
}

}  // namespace

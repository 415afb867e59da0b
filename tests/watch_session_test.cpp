// The watch session without a window: the frame path and its tap, the run count, and
// snapshot failures told once per streak.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GstPtr.h"
#include "WatchSession.h"
#include "solid_frame.h"

namespace qelvane {
namespace {

struct TListener : IWatchSessionEvents {
  std::vector<uint64_t> AnalysedAtTap;
  std::vector<std::string> Failing;
  TWatchCore* Core = nullptr;
  void SessionFrame(const TFramePtr&) override { AnalysedAtTap.push_back(Core->AnalysedFrames()); }
  void SessionSnapshotsFailing(const std::string& text) override { Failing.push_back(text); }
  int Sounds = 0, Recordings = 0;
  void SessionAlterSound() override { ++Sounds; }
  void SessionAlterRecord() override { ++Recordings; }
};

class WatchSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGstInit();
    listener.Core = &core;
    session.SetEvents(&listener);
    core.SetSamplingFrameDistance(1);
    core.SetEnabledWatch(true);
    core.SetWatchState(wsWatch);
  }
  TWatchSession session;
  TWatchCore& core = session.Core();
  TListener listener;
  TSolidFrame grey{qRgb(90, 90, 90)};
};

TEST_F(WatchSessionTest, FramesAreAnalysedBeforeTheTapAndARefusedFrameReachesNeither) {
  session.DeliverFrame(grey.Frame);
  session.DeliverFrame(grey.Frame);
  ASSERT_EQ(listener.AnalysedAtTap.size(), 2u);
  EXPECT_LT(listener.AnalysedAtTap[0], listener.AnalysedAtTap[1]) << "the tap sees each frame after its analysis";
  EXPECT_EQ(listener.AnalysedAtTap[1], core.AnalysedFrames());

  session.AcceptFrame = [](const TVideoFrame&) { return false; };
  const uint64_t analysed = core.AnalysedFrames();
  session.DeliverFrame(grey.Frame);
  EXPECT_EQ(core.AnalysedFrames(), analysed);
  EXPECT_EQ(listener.AnalysedAtTap.size(), 2u);
}

TEST_F(WatchSessionTest, EachEndAndPauseStartsANewRunAndNothingIsAwaited) {
  const uint64_t run = session.WatchRun();
  EXPECT_FALSE(session.End()) << "nothing was running";
  EXPECT_EQ(session.WatchRun(), run + 1);
  session.Pause();
  EXPECT_EQ(session.WatchRun(), run + 2);
  EXPECT_FALSE(session.AwaitingCamera());
  EXPECT_EQ(session.PlayedCamera(), nullptr);
}

// Two failures in a row are one streak; a picture written ends it, and the next failure
// is told again.
TEST_F(WatchSessionTest, SnapshotFailuresAreToldOncePerStreak) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "watch-session-pictures";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto take = [&](const std::filesystem::path& folder) {
    core.SetRecordFile(folder.string() + "/");
    core.RequestTake();
    session.DeliverFrame(grey.Frame);
    session.Tick();
  };
  take(dir / "missing");
  take(dir / "missing");
  EXPECT_EQ(listener.Failing.size(), 1u);
  take(dir);
  EXPECT_EQ(core.SnapshotsWritten(), 1);
  take(dir / "missing");
  ASSERT_EQ(listener.Failing.size(), 2u);
  EXPECT_NE(listener.Failing[1].find("missing"), std::string::npos) << listener.Failing[1];
  std::filesystem::remove_all(dir);
}

// The alarm step asks the listener for the alter sound when no alarm handler is assigned,
// and for the alarm recording only when it is wanted and the session is watching.
TEST_F(WatchSessionTest, AnAlarmAsksTheListenerForItsSoundAndRecording) {
  struct TCase {
    bool Handler, Record;
    TWatchState State;
    int Sounds, Recordings;
  };
  for (const TCase c : {TCase{false, false, wsWatch, 1, 0}, TCase{false, true, wsWatch, 1, 1},
                        TCase{true, true, wsWatch, 0, 1}, TCase{false, true, wsTake, 1, 0}}) {
    TWatchSession alarmed;
    TWatchCore& watch = alarmed.Core();
    TListener heard;
    heard.Core = &watch;
    alarmed.SetEvents(&heard);
    watch.SetSamplingFrameDistance(1);
    watch.SetEnabledWatch(true);
    watch.SetWatchState(c.State);
    watch.SetAlterTriggerTime(0);
    watch.SetAlterRecord(c.Record);
    int alarms = 0;
    watch.FAlterChangeEvent = [&](TAlterState s) { alarms += s == asAlter; };
    if (c.Handler) watch.FVideoAlterEvent = [](TDetectionCore&) {};
    const TSolidFrame white{qRgb(250, 250, 250)};
    alarmed.DeliverFrame(grey.Frame);
    for (int i = 0; i < 10 && alarms == 0; ++i) alarmed.DeliverFrame(i % 2 ? grey.Frame : white.Frame);
    ASSERT_EQ(alarms, 1) << "handler " << c.Handler << ", record " << c.Record << ", state " << WatchStateName(c.State);
    EXPECT_EQ(heard.Sounds, c.Sounds) << "handler " << c.Handler;
    EXPECT_EQ(heard.Recordings, c.Recordings) << "record " << c.Record << ", state " << WatchStateName(c.State);
  }
}

}  // namespace
}  // namespace qelvane

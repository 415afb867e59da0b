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
  TWatchCore core;
  TWatchSession session{core};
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

}  // namespace
}  // namespace qelvane

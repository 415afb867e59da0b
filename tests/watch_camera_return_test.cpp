// The watch control when its camera goes away and comes back, and when the files it
// writes cannot be written: on the virtual camera, through the real capture graph.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "VideoWatchWindow.h"
#include "VirtualCamera.h"
#include "SceneSource.h"

using namespace qelvane;

namespace {

// The alarm's recording is started by the detection; the test starts it by hand.
class TTestWatchWindow : public TVideoWatchWindow {
 public:
  using TVideoWatchWindow::StartAlterRecord;
};

class CameraReturnTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureGstInit();
    ASSERT_TRUE(RegisterVirtualCameras());
  }
  void SetUp() override {
    VW.OnCameraLost = [this](const QString& Text) { Lost << Text; };
    VW.OnCameraBack = [this](const QString& Name) { Back << Name; };
    VW.OnRecordFailed = [this](const QString& Text) { RecordFailures << Text; };
    VW.OnSnapshotsFailing = [this](const QString& Text) { SnapshotStreaks << Text; };
  }
  void TearDown() override { SetVirtualCameraPresent(true); }

  // Watches the virtual camera in its 320 × 240 format until frames are analysed.
  void WatchVirtualCamera() {
    QStringList cameras;
    VW.GetVideoInputDeviceList(&cameras);
    const int index = static_cast<int>(cameras.indexOf(kVirtualCameraName));
    ASSERT_GE(index, 0);
    VW.SetVideoInputDeviceIndex(index);
    VW.SetVideoDescriptionIndex(2);
    VW.SetEnabledWatch(true);
    VW.Play(false);
    ASSERT_EQ(VW.WatchState(), wsWatch);
    ExpectFramesAnalysed();
  }
  void ExpectFramesAnalysed() {
    const uint64_t before = VW.Core().AnalysedFrames();
    EXPECT_TRUE(QTest::qWaitFor([&] { return VW.Core().AnalysedFrames() >= before + 3; }, 10000));
  }

  TTestWatchWindow VW;
  QStringList Lost, Back, RecordFailures, SnapshotStreaks;
};

// While it lives, files of this process cannot grow past `bytes`: a write beyond fails
// (EFBIG) as it would on a full disk, and the signal that would end the process is ignored.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FOld{};
  void (*FOldHandler)(int);
};

struct TVanish {
  const char* Name;
  bool SourceFails;  // the running source reports an error, as an unplugged camera's does
  bool Unplugged;    // the provider reports the device removed, and later added again
};

class CameraVanishTest : public CameraReturnTest, public ::testing::WithParamInterface<TVanish> {};

TEST_P(CameraVanishTest, StopsSaysSoAndResumesInTheSameFormat) {
  WatchVirtualCamera();
  if (GetParam().SourceFails) FailSceneSources();
  if (GetParam().Unplugged) SetVirtualCameraPresent(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Lost.isEmpty(); }, 5000));
  EXPECT_EQ(VW.WatchState(), wsStop);
  EXPECT_FALSE(VW.Session().Graph().Built());
  EXPECT_TRUE(VW.AwaitingCamera());
  // The line tells the source's error, or the camera's name when its removal came first.
  const bool saysError = Lost[0].contains("Could not read from resource");
  const bool saysName = Lost[0] == kVirtualCameraName;
  if (!GetParam().Unplugged) EXPECT_TRUE(saysError) << Lost[0].toStdString();
  else if (!GetParam().SourceFails) EXPECT_TRUE(saysName) << Lost[0].toStdString();
  else EXPECT_TRUE(saysError || saysName) << Lost[0].toStdString();

  if (GetParam().Unplugged) {
    // Nothing happens while the camera is away.
    QTest::qWait(2500);
    EXPECT_EQ(VW.WatchState(), wsStop);
    EXPECT_TRUE(Back.isEmpty());
    SetVirtualCameraPresent(true);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return VW.WatchState() == wsWatch; }, 8000));
  EXPECT_EQ(Back, QStringList{kVirtualCameraName});
  EXPECT_EQ(Lost.size(), 1);
  EXPECT_FALSE(VW.AwaitingCamera());
  EXPECT_EQ(VW.VideoDescriptionIndex(), 2);
  ExpectFramesAnalysed();
  EXPECT_EQ(VW.GetVideoBitmap().size(), QSize(320, 240));
  VW.Stop();
}

INSTANTIATE_TEST_SUITE_P(Ways, CameraVanishTest,
                         ::testing::Values(TVanish{"Unplugged", false, true}, TVanish{"SourceErrorThenUnplugged", true, true},
                                           TVanish{"SourceErrorAlone", true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CameraReturnTest, CameraThatKeepsFailingIsTriedAfterLongerPauses) {
  WatchVirtualCamera();
  FailSceneSources();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Back.size() == 1; }, 5000));
  ExpectFramesAnalysed();
  // Failing again at once: the next try waits twice as long (4 s instead of 2 s).
  FailSceneSources();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Lost.size() == 2; }, 5000));
  QTest::qWait(3000);
  EXPECT_EQ(Back.size(), 1);
  EXPECT_EQ(VW.WatchState(), wsStop);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Back.size() == 2; }, 3000));
  EXPECT_EQ(VW.WatchState(), wsWatch);
  VW.Stop();
}

TEST_F(CameraReturnTest, StoppedByTheUserTheCameraIsNotAwaited) {
  WatchVirtualCamera();
  VW.Stop();
  SetVirtualCameraPresent(false);
  SetVirtualCameraPresent(true);
  QTest::qWait(500);
  EXPECT_TRUE(Lost.isEmpty());
  EXPECT_TRUE(Back.isEmpty());
  EXPECT_EQ(VW.WatchState(), wsStop);
}

TEST_F(CameraReturnTest, RecordingIntoAFullDiskEndsAndWatchingGoesOn) {
  WatchVirtualCamera();
  VW.SetVideoRecDescriptionIndex(2);
  VW.SetRecordFile("/dev/full");
  VW.Play(true);
  ASSERT_EQ(VW.WatchState(), wsRecord);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !RecordFailures.isEmpty(); }, 10000));
  EXPECT_EQ(RecordFailures.size(), 1);
  EXPECT_EQ(VW.WatchState(), wsWatch);
  EXPECT_TRUE(Lost.isEmpty());
  ExpectFramesAnalysed();
  // A device is never taken for an unfinished file of ours.
  EXPECT_TRUE(QFileInfo::exists("/dev/full"));
  VW.Stop();
}

TEST_F(CameraReturnTest, RecordingThatRunsOutOfRoomIsRemovedAndWatchingGoesOn) {
  QTemporaryDir dir;
  const QString file = dir.filePath("shop.avi");
  WatchVirtualCamera();
  const TFileSizeLimit limit(256 * 1024);
  VW.SetVideoRecDescriptionIndex(2);
  VW.SetRecordFile(file);
  VW.Play(true);
  ASSERT_EQ(VW.WatchState(), wsRecord);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !RecordFailures.isEmpty(); }, 10000));
  EXPECT_EQ(VW.WatchState(), wsWatch);
  // Half a file under the user's name would look like a recording that cannot be played.
  EXPECT_FALSE(QFileInfo::exists(file));
  ExpectFramesAnalysed();
  VW.Stop();
}

TEST_F(CameraReturnTest, AlarmRecordingIntoARemovedFolderEndsAndWatchingGoesOn) {
  QTemporaryDir dir;
  const QString gone = dir.filePath("gone");
  ASSERT_TRUE(QDir().mkpath(gone));
  WatchVirtualCamera();
  VW.SetRecordFile(gone + "/shop.avi");
  ASSERT_TRUE(QDir(gone).removeRecursively());
  VW.StartAlterRecord();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !RecordFailures.isEmpty(); }, 10000));
  EXPECT_EQ(VW.WatchState(), wsWatch);
  EXPECT_EQ(VW.RecordFile(), gone + "/shop.avi");
  ExpectFramesAnalysed();
  VW.Stop();
}

TEST_F(CameraReturnTest, FailingSnapshotsRaiseOneEventPerStreak) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("pictures");
  WatchVirtualCamera();
  VW.SetRecordFile(folder + "/");
  VW.SetTakeCount(1);
  const auto burst = [&](auto done) {
    VW.StartTake();
    ASSERT_TRUE(QTest::qWaitFor(done, 5000));
    QTest::qWait(300);  // a few ticks report what happened
  };
  burst([&] { return VW.Core().SnapshotFailures() >= 1; });
  burst([&] { return VW.Core().SnapshotFailures() >= 2; });
  EXPECT_EQ(SnapshotStreaks.size(), 1);
  ASSERT_TRUE(QDir().mkpath(folder));
  burst([&] { return VW.Core().SnapshotsWritten() >= 1; });
  ASSERT_TRUE(QDir(folder).removeRecursively());
  burst([&] { return VW.Core().SnapshotFailures() >= 3; });
  EXPECT_EQ(SnapshotStreaks.size(), 2);
  VW.Stop();
}

}  // namespace

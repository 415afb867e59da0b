// Alarm recordings and the playback of files through the watch control.
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "FileFrameReader.h"
#include "GstPtr.h"
#include "PlatformError.h"
#include "VideoWatchWindow.h"
#include "VirtualCamera.h"
#include "virtual_camera_fixture.h"

using namespace qelvane;

namespace {

class PlaybackWindow : public TVideoWatchWindow {
 public:
  using TVideoWatchWindow::AlterRecordFileName;
  using TVideoWatchWindow::StartAlterRecord;
  using TVideoWatchWindow::FTimer;
};

class WatchPlaybackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseVirtualCameras(); }
  void Watch() {
    ChooseVirtualCamera(VW, 2, 2);
    VW.Play(false);
    ASSERT_EQ(VW.WatchState(), wsWatch);
  }
  // Records about a second of the virtual camera into `name`.
  QString RecordClip(const QString& name) {
    Watch();
    VW.SetRecordFile(dir.filePath(name));
    VW.Play(true);
    QTest::qWait(1200);
    VW.Stop();
    return dir.filePath(name);
  }

  QTemporaryDir dir;
  PlaybackWindow VW;
};

TEST_F(WatchPlaybackTest, AlarmRecordingNamesFollowTheRecordFile) {
  const std::pair<QString, QString> cases[] = {
      {"/cap/", "/cap/STAMP.avi"}, {"/cap/cam.avi", "/cap/camSTAMP.avi"}, {"/cap/cam", "/cap/STAMP.avi"}};
  for (const auto& [record, name] : cases) {
    VW.SetRecordFile(record);
    EXPECT_EQ(QString::fromStdString(VW.AlterRecordFileName("STAMP")), name) << record.toStdString();
  }
}

TEST_F(WatchPlaybackTest, AlarmRecordingOfTenSecondsEndsAtThe101stTickAndWatchingResumes) {
  Watch();
  VW.SetRecordFile(dir.path() + "/");
  VW.SetRecordTime(10);
  VW.SetRecordTimeEnabled(true);
  VW.StartAlterRecord();
  EXPECT_EQ(VW.WatchState(), wsWatch);  // the rebuild waits for the user-interface thread
  ASSERT_TRUE(QTest::qWaitFor([&] { return VW.WatchState() == wsRecord; }, 5000));
  EXPECT_TRUE(QFileInfo(VW.AlterRecordFile()).fileName().contains(
      QRegularExpression(R"(^\d{8}-\d{6}-\d{3}\.avi$)")))
      << VW.AlterRecordFile().toStdString();
  EXPECT_EQ(VW.RecordFile(), dir.path() + "/");
  EXPECT_EQ(VW.Core().TimeTick(), 0);
  // From here the test is the clock.
  VW.FTimer.stop();
  VW.Core().SetTimeTick(0);
  VW.SetText("店");
  for (int tick = 1; tick <= 100; ++tick) {
    VW.TimerTick();
    ASSERT_EQ(VW.WatchState(), wsRecord) << "tick " << tick;
    if (tick % 10 == 0) QTest::qWait(50);  // let some frames reach the file
  }
  VW.TimerTick();
  EXPECT_EQ(VW.WatchState(), wsWatch);
  EXPECT_EQ(VW.Caption(), "店 监控中");

  TFileFrameReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(VW.AlterRecordFile().toStdString(), error)) << error;
  int frames = 0;
  while (reader.Next()) ++frames;
  EXPECT_TRUE(reader.Error().empty()) << reader.Error();
  EXPECT_GT(frames, 5);
}

TEST_F(WatchPlaybackTest, StartAlterRecordOutsideWatchingDoesNothing) {
  Watch();
  VW.SetRecordFile(dir.path() + "/");
  VW.SetWatchState(wsTake);
  VW.StartAlterRecord();
  QTest::qWait(300);
  EXPECT_EQ(VW.WatchState(), wsTake);
  EXPECT_TRUE(VW.AlterRecordFile().isEmpty());
}

TEST_F(WatchPlaybackTest, PlaysAFileWithPauseNavigationAndEnd) {
  const QString clip = RecordClip("clip.avi");
  VW.SetText("店");
  VW.PlayFile(clip, true);
  EXPECT_EQ(VW.WatchState(), wsPlayFile);
  EXPECT_EQ(VW.Caption(), "店播放 clip.avi");
  EXPECT_TRUE(VW.TimerEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return VW.FVideoWindow->HasFrame(); }, 5000));

  VW.Pause();
  EXPECT_EQ(VW.WatchState(), wsPause);
  EXPECT_EQ(VW.Caption(), "店 暂停播放");
  TCaptureGraph::TPositions p;
  ASSERT_TRUE(VW.Session().Graph().GetPositions(p));
  ASSERT_GT(p.Stop, 0);
  VW.First();
  QTest::qWait(100);
  VW.Back();  // at 0 it stays at 0
  QTest::qWait(100);
  ASSERT_TRUE(VW.Session().Graph().GetPositions(p));
  EXPECT_EQ(p.Current, 0);
  VW.SetPosition(p.Duration * 10);  // beyond the end: the end
  QTest::qWait(100);
  ASSERT_TRUE(VW.Session().Graph().GetPositions(p));
  EXPECT_EQ(p.Current, p.Duration);

  VW.First();
  EXPECT_TRUE(VW.PlayNext());
  EXPECT_EQ(VW.WatchState(), wsPlayFile);
  EXPECT_EQ(VW.Caption(), "店播放 clip.avi");
  VW.Last();
  ASSERT_TRUE(QTest::qWaitFor([&] { return VW.WatchState() == wsStop; }, 5000));
}

TEST_F(WatchPlaybackTest, FileThatCannotBeRenderedRaisesAndLeavesTheTimerOff) {
  const QString junk = dir.filePath("junk.avi");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is no video at all");
  f.close();
  VW.SetText("店");
  EXPECT_THROW(VW.PlayFile(junk, false), TPlatformError);
  EXPECT_EQ(VW.WatchState(), wsPlayFile);
  EXPECT_FALSE(VW.TimerEnabled());
  EXPECT_TRUE(VW.PlayFilename().isEmpty());
}

TEST_F(WatchPlaybackTest, PauseWhileWatchingKeepsTheState) {
  Watch();
  VW.SetText("店");
  const QString caption = VW.Caption();
  VW.Pause();
  EXPECT_EQ(VW.WatchState(), wsWatch);
  EXPECT_EQ(VW.Caption(), caption);
  VW.PlayNext();
  EXPECT_EQ(VW.WatchState(), wsWatch);
  EXPECT_EQ(VW.Caption(), "店播放 ");
  VW.Stop();
}

}  // namespace

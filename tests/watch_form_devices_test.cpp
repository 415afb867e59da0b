// The main window when its camera goes away and comes back, when the stored camera is
// missing at start-up, and when snapshots cannot be written: lines, indicator, balloon.
#include "SceneSource.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;

namespace {

class DevicesFormTest : public WatchFormFixture {
 protected:
  void TearDown() override {
    SetVirtualCameraPresent(true);
    WatchFormFixture::TearDown();
  }
  // Lines of the event list that begin with the message `Text`.
  QStringList LinesOf(TMessageText Text) const {
    QStringList lines;
    for (const QString& line : LogTexts())
      if (line.startsWith(form->Message(Text))) lines << line;
    return lines;
  }
  QString Indicator() const {
    return GetProperty(form->AlterStatePanel, "Brush.Color").toString() + " " + form->AlterStateLabel->Caption();
  }
};

TEST_F(DevicesFormTest, CameraUnpluggedWhileWatchingIsSaidAndWatchedAgainWhenBack) {
  Start();
  PickCamera(kVirtualCameraName);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  Pick(form->VideoDescriptionComboBox, 2);
  form->TrayHintCheckBox->setChecked(true);

  FailSceneSources();
  SetVirtualCameraPresent(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !LinesOf(TMessageText::CameraLost).isEmpty(); }, 5000));
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  EXPECT_EQ(LinesOf(TMessageText::CameraLost).size(), 1);
  // The source's error, or the camera's name when its removal is seen first.
  EXPECT_TRUE(LinesOf(TMessageText::CameraLost)[0].contains("Could not read from resource") || LinesOf(TMessageText::CameraLost)[0].endsWith(kVirtualCameraName))
      << LinesOf(TMessageText::CameraLost)[0].toStdString();
  EXPECT_EQ(Indicator(), "clGreen " + form->Message(TMessageText::WatchingPaused));
  EXPECT_TRUE(form->StartButton->isEnabled());
  EXPECT_TRUE(form->TrayIcon->BalloonShown());
  EXPECT_EQ(form->TrayIcon->BalloonText(), LinesOf(TMessageText::CameraLost)[0]);

  SetVirtualCameraPresent(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->WatchState() == wsWatch; }, 8000));
  EXPECT_EQ(LinesOf(TMessageText::CameraBack), QStringList{form->Message(TMessageText::CameraBack) + kVirtualCameraName});
  EXPECT_EQ(form->VW->VideoDescriptionIndex(), 2);
  EXPECT_EQ(form->VideoDescriptionComboBox->currentIndex(), 2);
  EXPECT_EQ(form->CameraComboBox->Text(), kVirtualCameraName);
  EXPECT_EQ(Indicator(), "clGreen " + form->Message(TMessageText::Watching));
  EXPECT_FALSE(form->StartButton->isEnabled());
}

// A first start with no camera at all starts as designed: nothing watched, nothing said
// but the start, no box.
TEST_F(DevicesFormTest, FirstStartWithoutACameraWatchesNothing) {
  SetVirtualCameraPresent(false);
  Start();
  EXPECT_EQ(form->CameraComboBox->count(), 0);
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  EXPECT_EQ(LogTexts(), QStringList{form->Message(TMessageText::ProgramStarted)});
  EXPECT_TRUE(dialogs->Asked.empty());
  EXPECT_TRUE(form->StartButton->isEnabled());
}

TEST_F(DevicesFormTest, StoredCameraMissingAtStartUpIsWatchedWhenItAppears) {
  Start();
  const int camera = CameraIndex(kVirtualCameraName);
  WriteIni(QStringLiteral("[设置]\n摄像头=Qelvane虚拟摄像头\n摄像头编号=%1\n分辨率=2\n").arg(camera).toUtf8());
  form.reset();
  SetVirtualCameraPresent(false);
  Start();
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  EXPECT_EQ(LinesOf(TMessageText::WaitingForCamera), QStringList{form->Message(TMessageText::WaitingForCamera) + kVirtualCameraName});
  EXPECT_TRUE(dialogs->Asked.empty());  // waiting is no failure: no warning box

  SetVirtualCameraPresent(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->WatchState() == wsWatch; }, 8000));
  EXPECT_EQ(LinesOf(TMessageText::CameraBack), QStringList{form->Message(TMessageText::CameraBack) + kVirtualCameraName});
  EXPECT_EQ(form->CameraComboBox->currentIndex(), camera);
  EXPECT_EQ(form->VW->VideoDescriptionIndex(), 2);
}

TEST_F(DevicesFormTest, UserPickingACameraEndsTheWait) {
  Start();
  const int camera = CameraIndex(kVirtualCameraName);
  WriteIni(QStringLiteral("[设置]\n摄像头=Some other camera\n摄像头编号=%1\n").arg(camera).toUtf8());
  Restart();
  ASSERT_EQ(LinesOf(TMessageText::WaitingForCamera).size(), 1);
  PickCamera(kVirtualCameraName);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  form->PauseButton->click();  // paused by the user: nothing is awaited any more
  // A camera coming and going restores nothing and writes nothing.
  SetVirtualCameraPresent(false);
  SetVirtualCameraPresent(true);
  QTest::qWait(300);
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  EXPECT_EQ(LinesOf(TMessageText::WaitingForCamera).size(), 1);
  EXPECT_TRUE(LinesOf(TMessageText::CameraLost).isEmpty());
  EXPECT_TRUE(LinesOf(TMessageText::CameraBack).isEmpty());
}

TEST_F(DevicesFormTest, SnapshotFolderRemovedGivesOneLinePerStreak) {
  Start();
  PickCamera(kVirtualCameraName);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  const QString gone = folder.filePath("gone/");
  form->VW->SetRecordFile(gone);
  for (int failures = 1; failures <= 3; ++failures) {
    form->VW->StartTake();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->Core().SnapshotFailures() >= failures; }, 5000));
  }
  QTest::qWait(300);
  ASSERT_EQ(LinesOf(TMessageText::SnapshotsFailing).size(), 1);
  EXPECT_GT(LinesOf(TMessageText::SnapshotsFailing)[0].size(), form->Message(TMessageText::SnapshotsFailing).size());
}

}  // namespace


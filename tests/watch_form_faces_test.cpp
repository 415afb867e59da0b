// The main window's faces and tray, the double-click on the picture and the snapshot folder.
#include <QFocusEvent>

#include "SceneSource.h"
#include "VideoWindow.h"
#include "tray_presence.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;

namespace {

class FacesFormTest : public WatchFormFixture {
 protected:
  void SetUp() override {
    WatchFormFixture::SetUp();
    Start();
  }
  void TearDown() override {
    SetVirtualCameraPresent(true);
    WatchFormFixture::TearDown();
  }
  void ChooseFace(int Index) {
    form->FaceComboBox->SetItemIndex(Index);
    form->FaceComboBoxCloseUp(form->FaceComboBox);
  }
  TButton* Button(const char* Name) const { return dynamic_cast<TButton*>(form->FindComponent(Name)); }
  TVideoWindow* Picture() const { return form->VW->FVideoWindow; }
  // The settings file names the virtual camera, which start-up then watches.
  void StoreWatchedCamera() {
    WriteIni(QStringLiteral("[设置]\n摄像头=%1\n摄像头编号=%2\n")
                 .arg(kVirtualCameraName)
                 .arg(CameraIndex(kVirtualCameraName))
                 .toUtf8());
  }
};

TEST_F(FacesFormTest, FacesSizeTheWindowAndPlaceTheButtons) {
  struct {
    const char* name;
    int face;
    QSize size;
    int buttonsTop;
    bool list, line;
  } const cases[] = {
      {"list", 1, {329, 441}, 408, true, false},
      {"small", 2, {329, 312}, 279, false, false},
      {"normal", 0, {597, 441}, 408, true, true},
  };
  for (const auto& c : cases) {
    ChooseFace(c.face);
    EXPECT_EQ(form->size(), c.size) << c.name;
    EXPECT_EQ(form->ButtonPanel->y(), c.buttonsTop) << c.name;
    EXPECT_EQ(!form->EventListView->isHidden(), c.list) << c.name;
    EXPECT_EQ(!form->DividerBevel->isHidden(), c.line) << c.name;
    EXPECT_EQ(form->CurrentFace(), c.face) << c.name;
  }
}

TEST_F(FacesFormTest, TrayFaceAndBackKeepTheSize) {
  TrayPresence tray(true);
  ChooseFace(2);
  ChooseFace(3);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->TrayIcon->IconVisible());
  EXPECT_EQ(form->size(), QSize(329, 312));
  form->TrayIcon->Click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->TrayIcon->IconVisible());
  EXPECT_EQ(form->FaceComboBox->currentIndex(), 2);  // the face of that size, not the tray

  dynamic_cast<TButton*>(form->FindComponent("Button2"))->Click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->TrayIcon->IconVisible());
}

TEST_F(FacesFormTest, MinimisingHidesTheWindowInTheTray) {
  TrayPresence tray(true);
  form->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->TrayIcon->IconVisible());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(FacesFormTest, DoubleClickOnThePictureWhilePausedOnlyShowsTheFace) {
  form->PauseButton->Click();
  ASSERT_EQ(form->VW->WatchState(), wsStop);
  ChooseFace(1);
  form->FaceComboBox->SetItemIndex(-1);
  form->VWDblClick(form->VW);
  EXPECT_EQ(form->FaceComboBox->currentIndex(), 1);
  EXPECT_FALSE(form->VW->FVideoWindow->FullScreen());
}

TEST_F(FacesFormTest, DoubleClickWhileWatchingEntersAndLeavesFullScreen) {
  PickCamera(kVirtualCameraName);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  ASSERT_TRUE(form->CameraImageGroupBox->isEnabled());
  form->VWDblClick(form->VW);
  EXPECT_TRUE(form->VW->FVideoWindow->FullScreen());
  form->VWDblClick(form->VW);
  EXPECT_FALSE(form->VW->FVideoWindow->FullScreen());
  EXPECT_EQ(form->VW->WatchState(), wsWatch);  // the preview was started again
  EXPECT_FALSE(form->CameraImageGroupBox->isEnabled());
  EXPECT_EQ(form->FaceComboBox->currentIndex(), 0);
  // The full-screen face of the watching list.
  ChooseFace(4);
  EXPECT_TRUE(form->VW->FVideoWindow->FullScreen());
}

// Every way into the tray; without one the window is minimised to the task bar, where the
// user finds it again.
TEST_F(FacesFormTest, WithoutATrayTheWindowIsMinimisedInsteadOfHidden) {
  const struct {
    const char* name;
    std::function<void()> hide;
  } ways[] = {
      {"start-up with the start-minimised option", [&] {
         StoreWatchedCamera();
         Restart();
         ASSERT_EQ(form->VW->WatchState(), wsWatch);
       }},
      {"缩小到托盘", [&] { Button("Button2")->Click(); }},
      {"the tray face", [&] { ChooseFace(3); }},
      {"the close box with 关闭时最小化到托盘", [&] {
         dialogs->Answers = {TModalResult::Yes};
         form->close();
       }},
      {"minimising", [&] { form->showMinimized(); }},
  };
  for (bool present : {false, true}) {
    TrayPresence tray(present);
    for (const auto& way : ways) {
      QFile::remove(IniPath());
      Restart();
      ASSERT_TRUE(form->AutominCheckBox->isChecked() && form->MinTrayCheckBox->isChecked());
      way.hide();
      QCoreApplication::processEvents();
      const std::string name = std::string(way.name) + (present ? ", with a tray" : ", without a tray");
      if (present) {
        EXPECT_FALSE(form->isVisible()) << name;
        EXPECT_TRUE(form->TrayIcon->IconVisible()) << name;
      } else {
        EXPECT_TRUE(form->isVisible()) << name;
        EXPECT_TRUE(form->isMinimized()) << name;
      }
    }
  }
}

TEST_F(FacesFormTest, ATrayThatAppearsLaterIsUsed) {
  TrayPresence tray(false);
  Button("Button2")->Click();
  EXPECT_TRUE(form->isVisible() && form->isMinimized());
  form->showNormal();
  tray.Set(true);
  Button("Button2")->Click();
  EXPECT_FALSE(form->isVisible());
  form->TrayIcon->Click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isMinimized());
}

TEST_F(FacesFormTest, EscLeavesFullScreenAndRestartsThePreview) {
  PickCamera(kVirtualCameraName);
  form->VWDblClick(form->VW);
  ASSERT_TRUE(Picture()->FullScreen());
  QTest::keyClick(Picture(), Qt::Key_Escape);
  EXPECT_FALSE(Picture()->FullScreen());
  EXPECT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_EQ(form->FaceComboBox->currentIndex(), 0);
  // Outside full screen Esc does nothing.
  QTest::keyClick(Picture(), Qt::Key_Escape);
  EXPECT_FALSE(Picture()->FullScreen());
}

TEST_F(FacesFormTest, DoubleClickLeavesFullScreenAfterWatchingStopped) {
  PickCamera(kVirtualCameraName);
  ChooseFace(4);
  ASSERT_TRUE(Picture()->FullScreen());
  form->PauseButton->Click();
  ASSERT_EQ(form->VW->WatchState(), wsStop);
  // The full-screen face is gone from the list: the box names the window's face, not "全屏".
  EXPECT_EQ(form->FaceComboBox->currentIndex(), -1);
  EXPECT_EQ(form->FaceComboBox->Text(), "常用");
  QTest::mouseDClick(Picture(), Qt::LeftButton);
  EXPECT_FALSE(Picture()->FullScreen());
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  EXPECT_EQ(form->FaceComboBox->Text(), "常用");
}

TEST_F(FacesFormTest, ALostCameraLeavesFullScreen) {
  PickCamera(kVirtualCameraName);
  QTest::mouseDClick(Picture(), Qt::LeftButton);
  ASSERT_TRUE(Picture()->FullScreen());
  FailSceneSources();
  SetVirtualCameraPresent(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->WatchState() == wsStop; }, 5000));
  EXPECT_FALSE(Picture()->FullScreen());
  EXPECT_TRUE(form->isAncestorOf(Picture()));
}

// Closing by the title bar's button or by the exit button stores the face shown, and the
// next start shows it again.
TEST_F(FacesFormTest, ClosingStoresTheFaceShown) {
  const struct {
    const char* name;
    std::function<void()> close;
  } ways[] = {
      {"the close box", [&] { form->close(); }},
      {"the exit button", [&] { Button("Button4")->Click(); }},
  };
  for (const auto& way : ways) {
    for (int face : {1, 2}) {
      QFile::remove(IniPath());
      Restart();
      form->MinTrayCheckBox->setChecked(false);
      PickCamera(kVirtualCameraName);  // the face list of a watch run
      ChooseFace(face);
      form->IniChange = false;
      way.close();
      EXPECT_TRUE(ReadIni().contains(QStringLiteral("界面=%1\n").arg(face).toUtf8())) << way.name << " " << face;
      Restart();
      EXPECT_EQ(form->CurrentFace(), face) << way.name;
      EXPECT_EQ(form->width(), 329) << way.name;
    }
  }
}

// "恢复保存值" in the list or small face applies that face again, and the normal face
// still returns to the normal size.
TEST_F(FacesFormTest, RestoringSavedValuesKeepsTheNormalSize) {
  for (int face : {1, 2}) {
    ChooseFace(face);
    const QSize narrow = form->size();
    form->SaveButton->Click();
    dialogs->Answers = {TModalResult::Yes};
    Button("Button6")->Click();
    EXPECT_EQ(form->size(), narrow) << face;
    ChooseFace(0);
    EXPECT_EQ(form->size(), QSize(597, 441)) << face;
    EXPECT_TRUE(form->rect().contains(form->SaveButton->geometry())) << face;
  }
}

// A new list (a watch run begins or ends, a language is loaded) keeps the face chosen,
// and the box shows that face's name in the new list.
TEST_F(FacesFormTest, TheFaceBoxShowsTheChosenFaceOfTheNewList) {
  SetProperty(form->FindComponent("message9"), "Caption", "Normal,List,Small,Tray,\"Full screen\"");
  // None chosen yet: the box names the face shown.
  ASSERT_EQ(form->FaceComboBox->currentIndex(), -1);
  PickCamera(kVirtualCameraName);
  EXPECT_EQ(form->FaceComboBox->currentIndex(), -1);
  EXPECT_EQ(form->FaceComboBox->Text(), "Normal");
  form->PauseButton->Click();

  ChooseFace(2);
  ASSERT_EQ(form->FaceComboBox->Text(), "小型");
  PickCamera(kVirtualCameraName);
  EXPECT_EQ(form->FaceComboBox->Items()->Count(), 5);
  EXPECT_EQ(form->FaceComboBox->currentIndex(), 2);
  EXPECT_EQ(form->FaceComboBox->Text(), "Small");
  form->PauseButton->Click();
  EXPECT_EQ(form->FaceComboBox->Text(), "小型");
}

TEST_F(FacesFormTest, SnapshotFolderFromTheDialogOrTyped) {
  const QString other = folder.path() + "/shop";
  ASSERT_TRUE(QDir().mkpath(other));
  dialogs->Choices = {other};
  form->EnCapCheckBox->setChecked(true);
  EXPECT_TRUE(form->IniChange);
  EXPECT_TRUE(form->VW->AlterTake());
  EXPECT_TRUE(form->CapPathEdit->isEnabled());
  dynamic_cast<TButton*>(form->FindComponent("CapPathButton"))->Click();
  EXPECT_EQ(form->VW->RecordFile(), other + "/");
  EXPECT_EQ(form->CapPathEdit->text(), other + "/");
  EXPECT_EQ(dialogs->DialogTitles.value(0), form->Message(TMessageText::ChooseFolder));

  // Typed: an existing folder gets its "/"; a missing one is refused with the warning.
  const auto leave = [&] {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(form->CapPathEdit, &out);
  };
  form->CapPathEdit->setText(folder.path());
  leave();
  EXPECT_EQ(form->CapPathEdit->text(), folder.path() + "/");
  EXPECT_EQ(form->VW->RecordFile(), folder.path() + "/");
  form->CapPathEdit->setText("/no/such/folder");
  leave();
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, "文件夹/no/such/folder不存在！");
  EXPECT_EQ(dialogs->Asked[0].Caption, form->Message(TMessageText::ErrorTitle));
  EXPECT_EQ(form->CapPathEdit->text(), folder.path() + "/");

  // Switching to another window is no exit: no warning about what is typed meanwhile.
  form->CapPathEdit->setText("/half/typed");
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(form->CapPathEdit, &away);
  EXPECT_EQ(dialogs->Asked.size(), 1u);
}

}  // namespace

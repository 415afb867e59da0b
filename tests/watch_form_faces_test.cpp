// The main window's faces and tray, the double-click on the picture, and the snapshot folder.
#include <QFocusEvent>

#include "VideoWindow.h"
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
  void ChooseFace(int Index) {
    form->FaceComboBox->SetItemIndex(Index);
    form->FaceComboBoxCloseUp(form->FaceComboBox);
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
    EXPECT_EQ(form->Panel1->y(), c.buttonsTop) << c.name;
    EXPECT_EQ(!form->ListView1->isHidden(), c.list) << c.name;
    EXPECT_EQ(!form->Bevel1->isHidden(), c.line) << c.name;
    EXPECT_EQ(form->CurrentFace(), c.face) << c.name;
  }
}

TEST_F(FacesFormTest, TrayFaceAndBackKeepTheSize) {
  ChooseFace(2);
  ChooseFace(3);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->TrayIcon1->IconVisible());
  EXPECT_EQ(form->size(), QSize(329, 312));
  form->TrayIcon1->Click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->TrayIcon1->IconVisible());
  EXPECT_EQ(form->FaceComboBox->currentIndex(), 2);  // the face of that size, not the tray

  dynamic_cast<TButton*>(form->FindComponent("Button2"))->Click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->TrayIcon1->IconVisible());
}

TEST_F(FacesFormTest, MinimisingHidesTheWindowInTheTray) {
  form->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->TrayIcon1->IconVisible());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(FacesFormTest, DoubleClickOnThePictureWhilePausedOnlyShowsTheFace) {
  ChooseFace(1);
  form->FaceComboBox->SetItemIndex(-1);
  form->VWDblClick(form->VW);
  EXPECT_EQ(form->FaceComboBox->currentIndex(), 1);
  EXPECT_FALSE(form->VW->FVideoWindow->FullScreen());
}

TEST_F(FacesFormTest, DoubleClickWhileWatchingEntersAndLeavesFullScreen) {
  PickCamera(kVirtualCameraName);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  ASSERT_TRUE(form->GroupBox7->isEnabled());
  form->VWDblClick(form->VW);
  EXPECT_TRUE(form->VW->FVideoWindow->FullScreen());
  form->VWDblClick(form->VW);
  EXPECT_FALSE(form->VW->FVideoWindow->FullScreen());
  EXPECT_EQ(form->VW->WatchState(), wsWatch);  // the preview was started again
  EXPECT_FALSE(form->GroupBox7->isEnabled());
  EXPECT_EQ(form->FaceComboBox->currentIndex(), 0);
  // The full-screen face of the watching list.
  ChooseFace(4);
  EXPECT_TRUE(form->VW->FVideoWindow->FullScreen());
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
  EXPECT_EQ(dialogs->DialogTitles.value(0), form->Message(27));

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
  EXPECT_EQ(dialogs->Asked[0].Caption, form->Message(30));
  EXPECT_EQ(form->CapPathEdit->text(), folder.path() + "/");

  // Switching to another window is no exit: no warning about what is typed meanwhile.
  form->CapPathEdit->setText("/half/typed");
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(form->CapPathEdit, &away);
  EXPECT_EQ(dialogs->Asked.size(), 1u);
}

}  // namespace


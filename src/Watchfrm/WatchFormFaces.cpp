// The window's faces (normal, list, small, tray, full-screen picture) and the tray icon.
// Sizes are the window's inner sizes: the frame is the desktop's.
#include <QScreen>

#include "VideoWindow.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

enum TFace { fcNormal, fcList, fcSmall, fcTray, fcFullScreen };

constexpr int kNarrowWidth = 329;
constexpr int kListHeight = 129;
constexpr int kButtonsTop = 408, kButtonsTopSmall = 279;

}  // namespace

// The face the window's layout shows now.
int TWatchForm::CurrentFace() const {
  if (!DividerBevel->isHidden()) return fcNormal;
  return EventListView->isHidden() ? fcSmall : fcList;
}

// Where a box about the picture belongs: the full-screen picture is a frameless window of
// its own that stays on top, and a box under the form would open behind it.
QWidget* TWatchForm::FaceWindow() const { return VW->FVideoWindow->window(); }

void TWatchForm::SetClientSize(int Width, int Height) { setFixedSize(Width, Height); }

// The normal face's size, to return to: the list and small faces are smaller, so a load
// while they are shown keeps the size taken before.
void TWatchForm::RememberNormalSize() {
  if (CurrentFace() != fcNormal) return;
  OldWidth = width();
  OldHeight = height();
}

// The face list offers full screen only during a watch run. The chosen face stays chosen
// when the new list has it, so closing stores it. Otherwise (none chosen, or full screen,
// which the list lost) the box names the face the window shows, in the new list's words:
// being editable, it would go on showing the old name.
void TWatchForm::ShowFaceList(bool Watching) {
  const int face = FaceComboBox->currentIndex();
  FaceComboBox->Items()->SetCommaText(
      Message(Watching ? TMessageText::FacesWhileWatching : TMessageText::FacesWhilePaused));
  if (face >= 0 && face < FaceComboBox->count()) FaceComboBox->SetItemIndex(face);
  else FaceComboBox->setEditText(FaceComboBox->itemText(CurrentFace()));
}

void TWatchForm::FaceComboBoxCloseUp(QObject*) {
  switch (FaceComboBox->currentIndex()) {
    case fcNormal: {
      SetClientSize(OldWidth, OldHeight);
      const int frameWidth = frameGeometry().width();
      const QRect desktop = screen() ? screen()->availableGeometry() : QRect();
      if (desktop.isValid() && x() + frameWidth > desktop.right() + 1) move(desktop.right() + 1 - frameWidth, y());
      ButtonPanel->move(ButtonPanel->x(), kButtonsTop);
      EventListView->show();
      DividerBevel->show();
      break;
    }
    case fcList:
      SetClientSize(kNarrowWidth, OldHeight);
      ButtonPanel->move(ButtonPanel->x(), kButtonsTop);
      EventListView->show();
      DividerBevel->hide();
      break;
    case fcSmall:
      SetClientSize(kNarrowWidth, OldHeight - kListHeight);
      ButtonPanel->move(ButtonPanel->x(), kButtonsTopSmall);
      EventListView->hide();
      DividerBevel->hide();
      break;
    case fcTray:
      HideToTray();
      break;
    case fcFullScreen:
      VW->FVideoWindow->SetFullScreenTopMost(true);
      VW->FVideoWindow->SetFullScreen(true);
      break;
    default:
      break;
  }
}

void TWatchForm::Button2Click(QObject*) { HideToTray(); }

void TWatchForm::TrayIcon1Click(QObject*) {
  TrayIcon->ShowMainForm();
  FaceComboBox->SetItemIndex(CurrentFace());
  TrayIcon->SetIconVisible(false);
}

// "无声" mutes the greeting until it is clicked again: the switch the message broker
// turns too.
void TWatchForm::N3Click(QObject*) { RemoteGreeting(FGreetingMuted); }

// A double-click on the picture enters full screen while watching, and leaves it again
// even when the camera has gone meanwhile.
void TWatchForm::VWDblClick(QObject*) {
  TVideoWindow* picture = VW->FVideoWindow;
  if (VW->WatchState() == wsWatch && !picture->FullScreen()) {
    picture->SetFullScreenTopMost(true);
    picture->SetFullScreen(true);
    return;
  }
  FaceComboBox->SetItemIndex(CurrentFace());
  picture->SetFullScreenTopMost(false);
  picture->SetFullScreen(false);
  if (VW->WatchState() != wsWatch) return;
  VW->Stop();
  CameraImageGroupBox->setEnabled(false);
  PlayCamera();
}

}  // namespace qelvane

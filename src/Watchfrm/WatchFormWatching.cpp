// Watch start and pause, and the choice of camera and resolution.
#include <exception>

#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

// Starts the graph with recording off and detection on. A camera that cannot be opened
// (busy, unplugged, no permission) leaves the control stopped; its reason goes into the
// event list, and the caller tells the user.
void TWatchForm::PlayCamera() {
  try {
    VW->Play(false);
  } catch (const std::exception& e) {
    AddErrorLine(QString::fromUtf8(e.what()));
  }
  VW->SetEnabledWatch(true);
}

void TWatchForm::WarnNoCamera() {
  Dialogs().MessageBox(this, Message(7), Message(8), TMsgButtons::Ok, TMsgIcon::Warning);
  PageControl1->SetActivePage(ShortcutTabSheet);
  CameraComboBox->setFocus();
}

void TWatchForm::StartWatching() {
  StopAwaitingCamera();
  VW->Stop();
  GroupBox7->setEnabled(false);
  VW->SetVideoInputDeviceIndex(CameraComboBox->currentIndex());
  ApplyOptions();
  PlayCamera();
  if (VW->WatchState() == wsWatch) ShowFaceList(true);
  else WarnNoCamera();
  GroupBox7->setEnabled(true);
}

void TWatchForm::Button1Click(QObject*) {
  if (VW->WatchState() != wsWatch) StartWatching();
  AlterStateTimer->SetEnabled(true);
}

void TWatchForm::Button3Click(QObject*) {
  if (VW->WatchState() != wsWatch) return;
  VW->Stop();
  GroupBox7->setEnabled(false);
  ShowFaceList(false);
  AlterStatePanel->Brush()->SetColor(QStringLiteral("clGreen"));
  AlterStateLabel->SetCaption(Message(6));
  AddLogLine(Message(6));
}

void TWatchForm::CameraComboBoxChange(QObject*) {
  StartWatching();
  AlterStateTimer->SetEnabled(true);
  QStringList formats;
  VW->GetVideoDescription(&formats);
  VideoDescriptionComboBox->Items()->Assign(formats);
  VideoDescriptionComboBox->SetItemIndex(formats.isEmpty() ? -1 : 0);
  IniChange = true;
}

void TWatchForm::VideoDescriptionComboBoxChange(QObject*) {
  VW->SetVideoDescriptionIndex(VideoDescriptionComboBox->currentIndex());
  IniChange = true;
}

}  // namespace qelvane

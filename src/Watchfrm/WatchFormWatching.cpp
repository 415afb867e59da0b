// Watch start, pause, and the choice of camera and resolution.
#include <exception>

#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

// A camera or format that cannot be opened (busy, unplugged, no permission, a format the
// camera refuses) leaves the control stopped; its reason goes into the event list, and the
// caller tells the user.
void TWatchForm::TryGraphStart(const std::function<void()>& Start) {
  try {
    Start();
  } catch (const std::exception& e) {
    AddErrorLine(QString::fromUtf8(e.what()));
  }
}

// Starts the graph with recording off and detection on.
void TWatchForm::PlayCamera() {
  TryGraphStart([this] { VW->Play(false); });
  VW->SetEnabledWatch(true);
}

// A new format restarts a running preview; when that restart fails, watching has ended.
void TWatchForm::SelectVideoFormat(int Index) {
  const bool watching = VW->WatchState() == wsWatch;
  TryGraphStart([&] { VW->SetVideoDescriptionIndex(Index); });
  if (watching && VW->WatchState() != wsWatch) WatchStartFailed();
}

void TWatchForm::WarnNoCamera() {
  Dialogs().MessageBox(this, Message(TMessageText::ChooseCamera), Message(TMessageText::NoticeTitle), TMsgButtons::Ok,
                       TMsgIcon::Warning);
  MainPageControl->SetActivePage(ShortcutTabSheet);
  CameraComboBox->setFocus();
}

// Nothing is watched: the indicator says so at once, and a "watching" it was about to show
// is dropped.
void TWatchForm::ShowWatchStopped() {
  FAlarmCycles.Stopped();
  AlterStateTimer->SetEnabled(false);
  ShowFaceList(false);
  AlterStatePanel->Brush()->SetColor(QStringLiteral("clGreen"));
  AlterStateLabel->SetCaption(Message(TMessageText::WatchingPaused));
  EnableStartButton();
}

// A start while watching would change nothing: the button offers it only when it would.
void TWatchForm::EnableStartButton() { StartButton->setEnabled(VW->WatchState() != wsWatch); }

void TWatchForm::WatchStartFailed() {
  ShowWatchStopped();
  WarnNoCamera();
}

void TWatchForm::StartWatching() {
  FAlarmCycles.Stopped();
  StopAwaitingCamera();
  VW->Stop();
  CameraImageGroupBox->setEnabled(false);
  VW->SetVideoInputDeviceIndex(CameraComboBox->currentIndex());
  ApplyOptions();
  PlayCamera();
  if (VW->WatchState() == wsWatch) ShowFaceList(true);
  else WatchStartFailed();
  EnableStartButton();
  CameraImageGroupBox->setEnabled(true);
}

// Half a second after a start the indicator shows watching; a start that failed shows
// the stopped state instead.
void TWatchForm::Button1Click(QObject*) {
  if (VW->WatchState() != wsWatch) StartWatching();
  if (VW->WatchState() == wsWatch) AlterStateTimer->SetEnabled(true);
}

void TWatchForm::Button3Click(QObject*) {
  if (VW->WatchState() != wsWatch) return;
  VW->Stop();
  CameraImageGroupBox->setEnabled(false);
  ShowWatchStopped();
  AddLogLine(Message(TMessageText::WatchingPaused));
}

// Another camera or format: a suggestion made on the pictures before is dropped.
void TWatchForm::CameraComboBoxChange(QObject*) {
  DropZoneSuggestion();
  StartWatching();
  if (VW->WatchState() == wsWatch) AlterStateTimer->SetEnabled(true);
  QStringList formats;
  VW->GetVideoDescription(&formats);
  VideoDescriptionComboBox->Items()->Assign(formats);
  VideoDescriptionComboBox->SetItemIndex(formats.isEmpty() ? -1 : 0);
  IniChange = true;
}

void TWatchForm::VideoDescriptionComboBoxChange(QObject*) {
  DropZoneSuggestion();
  SelectVideoFormat(VideoDescriptionComboBox->currentIndex());
  IniChange = true;
}

}  // namespace qelvane

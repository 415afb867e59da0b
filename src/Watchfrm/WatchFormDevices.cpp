// Cameras that go away and come back, and files that cannot be written: each is said in
// the event list, and watching resumes by itself when the camera is there again.
#include "Application.h"
#include "IniFile.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {
// A balloon hides after this many StatusTimer ticks of 50 ms.
constexpr int kDeviceBalloonTicks = 50;
}  // namespace

// The control calls these from the device monitor's and the graph's callbacks: an error in
// them goes to the one handler before it could unwind into GStreamer.
void TWatchForm::BindDeviceEvents() {
  VW->OnCameraLost = [this](const QString& Text) { Guarded([&] { CameraLost(Text); }); };
  VW->OnCameraBack = [this](const QString& Name) { Guarded([&] { CameraBack(Name); }); };
  VW->OnCameraAdded = [this](const QString& Name) { Guarded([&] { CameraAdded(Name); }); };
  VW->OnRecordFailed = [this](const QString& Text) {
    Guarded([&] { AddErrorLine(Message(TMessageText::RecordingEnded) + Text); });
  };
  VW->OnSnapshotsFailing = [this](const QString& Text) {
    Guarded([&] { AddErrorLine(Message(TMessageText::SnapshotsFailing) + Text); });
  };
  VW->OnSnapshotWritten = [this](const QString& File) { FAlarmCycles.SnapshotWritten(File.toStdString()); };
}

void TWatchForm::CameraLost(const QString& Text) {
  const QString line = Message(TMessageText::CameraLost) + Text;
  AddErrorLine(line);
  CameraImageGroupBox->setEnabled(false);
  ShowWatchStopped();
  if (TrayHintCheckBox->isChecked()) {
    TrayIcon->ShowBalloonHint(Message(TMessageText::TrayTitle), line, TBalloonHintIcon::bitWarning, 10);
    HideTrayHintTime = kDeviceBalloonTicks;
  }
}

void TWatchForm::CameraBack(const QString& Name) {
  QStringList cameras;
  VW->GetVideoInputDeviceList(&cameras);
  CameraComboBox->Items()->Assign(cameras);
  CameraComboBox->SetItemIndex(VW->VideoInputDeviceIndex());
  VideoDescriptionComboBox->SetItemIndex(VW->VideoDescriptionIndex());
  AddErrorLine(Message(TMessageText::CameraBack) + Name);
  ShowFaceList(true);
  AlterStatePanel->Brush()->SetColor(QStringLiteral("clGreen"));
  AlterStateLabel->SetCaption(Message(TMessageText::Watching));
  EnableStartButton();
  CameraImageGroupBox->setEnabled(true);
}

// One line when the wait begins, none when a camera that is not the one comes and goes.
void TWatchForm::AwaitStoredCamera(const TIniFile& Ini, const QString& Name) {
  FAwaitedSettings = std::make_shared<TIniFile>(TIniFile::FromBytes(Ini.Text()));
  if (FAwaitedCamera != Name) AddErrorLine(Message(TMessageText::WaitingForCamera) + Name);
  FAwaitedCamera = Name;
  VW->WatchDevices();
}

void TWatchForm::StopAwaitingCamera() {
  FAwaitedSettings.reset();
  FAwaitedCamera.clear();
}

// The restore decides whether this is the stored camera; if not, it waits on.
void TWatchForm::CameraAdded(const QString&) {
  if (!FAwaitedSettings) return;
  const std::shared_ptr<TIniFile> settings = std::move(FAwaitedSettings);
  const QString camera = FAwaitedCamera;
  FAwaitedSettings.reset();
  RestoreCamera(*settings);
  if (FAwaitedSettings) return;
  if (VW->WatchState() == wsWatch) AddErrorLine(Message(TMessageText::CameraBack) + camera);
  FAwaitedCamera.clear();
}

}  // namespace qelvane

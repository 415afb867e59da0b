// Cameras that go away and come back, and recordings that cannot be written: the session
// notices them; the control shows it, says so through its events and keeps its device and
// format choice in step.
#include "VideoWatchWindow.h"

namespace qelvane {

void TVideoWatchWindow::WatchDevices() { FSession.WatchDevices(); }

void TVideoWatchWindow::SessionGraphError(const std::string& text) { FLastGraphError = QString::fromStdString(text); }

void TVideoWatchWindow::SessionEnded(const std::string&) { Stop(); }

void TVideoWatchWindow::SessionCameraLost(const std::string& text) {
  EndRunView();
  // A full-screen picture of nothing would hide the window that says what happened.
  FVideoWindow->SetFullScreen(false);
  if (OnCameraLost) OnCameraLost(QString::fromStdString(text));
}

// The session runs the camera again in its format; the choice follows it.
void TVideoWatchWindow::SessionCameraBack(const std::string& name, int deviceIndex) {
  const std::string caps = FSession.PlayedCaps();
  FVideoInputDeviceIndex = deviceIndex;
  ListMediaTypes(TDeviceCategory::VideoInput, deviceIndex, FVideoDescriptionList);
  for (int i = 0; i < static_cast<int>(FVideoMediaTypes.size()); ++i)
    if (FVideoMediaTypes[i].Caps == caps) FVideoDescriptionIndex = i;
  FVideoDescriptionIndex = Lowered(FVideoDescriptionIndex, static_cast<int>(FVideoDescriptionList.size()));
  OldWatchState = wsStop;
  SetCaption(Text() + " 监控中");
  FCameraDevice = HoldCameraDevice(std::move(FCameraDevice), FSession.PlayedCamera()->DevicePath);
  FTimer.start();
  if (OnCameraBack) OnCameraBack(QString::fromStdString(name));
}

void TVideoWatchWindow::SessionCameraAdded(const std::string& name) {
  if (OnCameraAdded) OnCameraAdded(QString::fromStdString(name));
}

// A recording that failed has ended; watching goes on without it.
void TVideoWatchWindow::SessionRecordFailed(const std::string& text) {
  if (OnRecordFailed) OnRecordFailed(QString::fromStdString(text));
  Play(false);
}

void TVideoWatchWindow::SessionSnapshotsFailing(const std::string& text) {
  if (OnSnapshotsFailing) OnSnapshotsFailing(QString::fromStdString(text));
}

}  // namespace qelvane

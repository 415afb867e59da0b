// Cameras that go away and come back, and recordings that cannot be written: the control
// says so through its events, keeps watching where it can and resumes by itself.
#include <QFileInfo>
#include <QFile>
#include <QTimer>

#include <algorithm>

#include "Logging.h"
#include "VideoWatchWindow.h"

namespace qelvane {

namespace {

// A camera that fails while still listed is tried again after a pause that doubles with
// each failure in a row (a run of a minute or more starts the row again), so that one that
// keeps failing neither spins nor floods the event list.
constexpr int kFirstRetryMs = 2000;
constexpr int kLastRetryMs = 60000;

// Where the camera is in today's list, or −1.
int FindCamera(const TCameraIdentity& camera) {
  const TSysDevEnum devices(TDeviceCategory::VideoInput);
  for (int i = 0; i < devices.Count(); ++i) {
    const TMoniker m = devices.Moniker(i);
    if (camera.SameAs({m.FriendlyName(), m.DevicePath()})) return i;
  }
  return -1;
}

}  // namespace

void TVideoWatchWindow::WatchDevices() {
  FDeviceWatch.Start([this](bool added, const TCameraIdentity& camera) { OnDeviceChange(added, camera); });
}

void TVideoWatchWindow::OnGraphError(const QString& text) {
  qCWarning(lcWatch).noquote() << "watching ends on a graph error:" << text;
  FLastGraphError = text;
  if ((FWatchState == wsWatch || FWatchState == wsRecord) && FPlayedCamera) LoseCamera(text);
  else Stop();
}

void TVideoWatchWindow::LoseCamera(const QString& text) {
  const TPlayedCamera lost = *FPlayedCamera;
  Stop();
  // A full-screen picture of nothing would hide the window that says what happened.
  FVideoWindow->SetFullScreen(false);
  FLostCamera = lost;
  WatchDevices();
  qCWarning(lcWatch).noquote() << "camera lost, waiting for it to return:" << QString::fromStdString(lost.Camera.Name);
  if (OnCameraLost) OnCameraLost(text);
  // An error without an unplugging (a driver hiccup): the camera is still listed, so it is
  // tried again after a pause; an unplugged one returns through the device monitor.
  if (FindCamera(lost.Camera) < 0) return;
  if (!FRunClock.isValid() || FRunClock.elapsed() >= kLastRetryMs) FRetryMs = kFirstRetryMs;
  QTimer::singleShot(FRetryMs, this, [this] { ResumeLostCamera(); });
  FRetryMs = std::min(FRetryMs * 2, kLastRetryMs);
}

void TVideoWatchWindow::OnDeviceChange(bool added, const TCameraIdentity& camera) {
  if (!added) {
    if (FPlayedCamera && FPlayedCamera->Camera.SameAs(camera) && FFilterGraph.Built())
      LoseCamera(QString::fromStdString(camera.Name));
    return;
  }
  if (FLostCamera && FLostCamera->Camera.SameAs(camera)) ResumeLostCamera();
  if (OnCameraAdded) OnCameraAdded(QString::fromStdString(camera.Name));
}

void TVideoWatchWindow::ResumeLostCamera() {
  if (!FLostCamera) return;
  const int index = FindCamera(FLostCamera->Camera);
  if (index < 0) return;
  const TPlayedCamera lost = *FLostCamera;
  FVideoInputDeviceIndex = index;
  ListMediaTypes(TDeviceCategory::VideoInput, index, FVideoDescriptionList);
  for (int i = 0; i < static_cast<int>(FVideoMediaTypes.size()); ++i)
    if (FVideoMediaTypes[i].Caps == lost.Caps) FVideoDescriptionIndex = i;
  FVideoDescriptionIndex = Lowered(FVideoDescriptionIndex, static_cast<int>(FVideoDescriptionList.size()));
  try {
    Play(false);
  } catch (const std::exception& e) {
    // Still not ready (busy, half enumerated): the next "added" tries again.
    FLostCamera = lost;
    qCWarning(lcWatch).noquote() << "the returned camera could not be opened yet:" << e.what();
    return;
  }
  FRunClock.start();
  qCInfo(lcWatch).noquote() << "camera back, watching again:" << QString::fromStdString(lost.Camera.Name);
  if (OnCameraBack) OnCameraBack(QString::fromStdString(lost.Camera.Name));
}

void TVideoWatchWindow::OnRecordError(const QString& text) {
  if (FWatchState != wsRecord) return;
  AbandonRecording(text);
}

void TVideoWatchWindow::AbandonRecording(const QString& text) {
  const QString file = QString::fromStdString(FFilterGraph.RecordFileName());
  qCWarning(lcWatch).noquote() << "the recording into" << file << "ends, watching goes on:" << text;
  FFilterGraph.Stop();
  // Only a plain file of its own is removed: never a device such as /dev/full.
  if (QFileInfo(file).isFile() && !QFile::remove(file))
    qCWarning(lcWatch).noquote() << "the unfinished recording could not be removed:" << file;
  if (OnRecordFailed) OnRecordFailed(text);
  Play(false);
}

}  // namespace qelvane

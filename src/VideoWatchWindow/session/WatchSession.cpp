// The run of a watch session: graph, frames, tick, and cameras that go away and come back.
#include "WatchSession.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "PlatformLog.h"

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

TWatchSession::TWatchSession() {
  FGraph.SetFrameHandler([this](const TFramePtr& frame) { DeliverFrame(frame); });
  FGraph.SetErrorHandler([this](const std::string& text) { OnGraphError(text); });
  FGraph.SetRecordErrorHandler([this](const std::string& text) { OnRecordError(text); });
}

TWatchSession::~TWatchSession() {
  // The graph goes first, so no frame reaches a half-destroyed host.
  End();
}

void TWatchSession::TSessionCore::PostAlterSound() {
  if (FSession.FEvents) FSession.FEvents->SessionAlterSound();
}

void TWatchSession::TSessionCore::StartAlterRecord() {
  if (WatchState() == wsWatch && FSession.FEvents) FSession.FEvents->SessionAlterRecord();
}

void TWatchSession::NewRun() {
  FGraph.Stop();
  ++FWatchRun;
  FBuilt.reset();
  FPlayed.reset();
  FLostCamera.reset();
  CancelRetry();
}

void TWatchSession::Build(const TGraphSettings& settings) {
  NewRun();
  FCore.RequestReset();
  FGraph.Build(settings);
  FBuilt = settings;
}

void TWatchSession::Run() {
  FGraph.Run();
  if (!FBuilt) return;  // a file, or a pause resumed
  FPlayed = TPlayedCamera{{FBuilt->Video.FriendlyName(), FBuilt->Video.DevicePath()}, *FBuilt};
  FBuilt.reset();
  WatchDevices();
}

void TWatchSession::BuildFile(const std::string& path) {
  NewRun();
  FCore.RequestReset();
  FGraph.BuildFile(path);
}

bool TWatchSession::End() {
  const bool result = FGraph.Stop();
  NewRun();
  return result;
}

bool TWatchSession::Pause() {
  const bool result = FGraph.Pause();
  ++FWatchRun;
  return result;
}

void TWatchSession::DeliverFrame(const TFramePtr& frame) {
  if (AcceptFrame && !AcceptFrame(*frame)) return;
  FCore.AnalyseFrame(frame->SampleTime, frame->Data, frame->Length, frame->Format);
  if (FEvents) FEvents->SessionFrame(frame);
}

void TWatchSession::Tick() {
  FCore.TickAlterCounts();
  FCore.TickBurst();
  ReportSnapshotFailures();
}

// Pictures of a burst that could not be written: one warning per failure the tick sees,
// and one event per streak of failures (a picture written ends the streak).
void TWatchSession::ReportSnapshotFailures() {
  const int written = FCore.SnapshotsWritten();
  if (written != FReportedSnapshotsWritten) {
    FReportedSnapshotsWritten = written;
    FSnapshotStreak = false;
  }
  const int failures = FCore.SnapshotFailures();
  if (failures == FReportedSnapshotFailures) return;
  const std::string error = FCore.LastSnapshotError();
  const int count = failures - FReportedSnapshotFailures;
  PlatformLog(TLogLevel::Warning, "snapshot not written: " + error +
                                      (count > 1 ? " (" + std::to_string(count) + " pictures)" : std::string()));
  FReportedSnapshotFailures = failures;
  if (FSnapshotStreak) return;
  FSnapshotStreak = true;
  if (FEvents) FEvents->SessionSnapshotsFailing(error);
}

void TWatchSession::WatchDevices() {
  FDeviceWatch.Start([this](bool added, const TCameraIdentity& camera) { OnDeviceChange(added, camera); });
}

void TWatchSession::OnGraphError(const std::string& text) {
  PlatformLog(TLogLevel::Warning, "watching ends on a graph error: " + text);
  if (FEvents) FEvents->SessionGraphError(text);
  const TWatchState state = FCore.WatchState();
  if ((state == wsWatch || state == wsRecord) && FPlayed) {
    LoseCamera(text);
    return;
  }
  End();
  if (FEvents) FEvents->SessionEnded(text);
}

void TWatchSession::LoseCamera(const std::string& text) {
  const TPlayedCamera lost = *FPlayed;
  End();
  if (FAwaitLostCamera) {
    FLostCamera = lost;
    WatchDevices();
    PlatformLog(TLogLevel::Warning, "camera lost, waiting for it to return: " + lost.Camera.Name);
  }
  if (FEvents) FEvents->SessionCameraLost(text);
  // An error without an unplugging (a driver hiccup): the camera is still listed, so it is
  // tried again after a pause; an unplugged one returns through the device monitor.
  if (!FLostCamera || FindCamera(lost.Camera) < 0) return;
  if (FRunStartedUs < 0 || g_get_monotonic_time() - FRunStartedUs >= int64_t{kLastRetryMs} * 1000)
    FRetryMs = kFirstRetryMs;
  FRetrySource = g_timeout_add(static_cast<guint>(FRetryMs), +[](gpointer data) -> gboolean {
    auto* self = static_cast<TWatchSession*>(data);
    self->FRetrySource = 0;
    self->ResumeLostCamera();
    return G_SOURCE_REMOVE;
  }, this);
  FRetryMs = std::min(FRetryMs * 2, kLastRetryMs);
}

void TWatchSession::CancelRetry() {
  if (FRetrySource) g_source_remove(FRetrySource);
  FRetrySource = 0;
}

void TWatchSession::OnDeviceChange(bool added, const TCameraIdentity& camera) {
  if (!added) {
    if (FPlayed && FPlayed->Camera.SameAs(camera) && FGraph.Built()) LoseCamera(camera.Name);
    return;
  }
  if (FLostCamera && FLostCamera->Camera.SameAs(camera)) ResumeLostCamera();
  if (FEvents) FEvents->SessionCameraAdded(camera.Name);
}

// The lost camera runs again in the format it had, watching (a recording it made is over).
void TWatchSession::ResumeLostCamera() {
  if (!FLostCamera) return;
  const int index = FindCamera(FLostCamera->Camera);
  if (index < 0) return;
  const TPlayedCamera lost = *FLostCamera;
  TGraphSettings settings;
  settings.Video = TSysDevEnum(TDeviceCategory::VideoInput).Moniker(index);
  settings.VideoCaps = lost.Settings.VideoCaps;
  try {
    Build(settings);
    FCore.SetWatchState(wsWatch);
    Run();
  } catch (const std::exception& e) {
    // Still not ready (busy, half enumerated): the next "added" tries again.
    FCore.SetWatchState(wsStop);
    FLostCamera = lost;
    WatchDevices();
    PlatformLog(TLogLevel::Warning, std::string("the returned camera could not be opened yet: ") + e.what());
    return;
  }
  FRunStartedUs = g_get_monotonic_time();
  PlatformLog(TLogLevel::Info, "camera back, watching again: " + lost.Camera.Name);
  if (FEvents) FEvents->SessionCameraBack(lost.Camera.Name, index);
}

void TWatchSession::OnRecordError(const std::string& text) {
  if (FCore.WatchState() != wsRecord) return;
  const std::string file = FGraph.RecordFileName();
  PlatformLog(TLogLevel::Warning, "the recording into " + file + " ends, watching goes on: " + text);
  End();
  // Only a plain file of its own is removed: never a device such as /dev/full.
  std::error_code error;
  if (std::filesystem::is_regular_file(file, error) && !std::filesystem::remove(file, error))
    PlatformLog(TLogLevel::Warning, "the unfinished recording could not be removed: " + file);
  if (FEvents) FEvents->SessionRecordFailed(text);
}

}  // namespace qelvane

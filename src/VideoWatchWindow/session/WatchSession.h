#pragma once
// One watch session: the capture graph of a camera or a media file, the detection core
// its frames feed (with the snapshot bursts), the device watch that notices a camera
// going away and coming back, and the share of the 100 ms tick that is not drawing
// (alter counts, burst pacing, snapshot failures). No toolkit: the window and the command-line companion both drive a session
// and hear from it through one listener, IWatchSessionEvents.
//
// Threads: everything runs on the thread of GLib's default main context (the window's
// user-interface thread) except the frame path — AcceptFrame, the analysis and
// SessionFrame — which runs on the graph's streaming thread, one frame at a time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CaptureGraph.h"
#include "DeviceWatch.h"
#include "WatchCore.h"

namespace qelvane {

class IWatchSessionEvents {
 public:
  virtual ~IWatchSessionEvents() = default;
  // Streaming thread, after each delivered frame was analysed: the preview's tap.
  virtual void SessionFrame(const TFramePtr& /*frame*/) {}
  // The graph reported an error (before the session acts on it).
  virtual void SessionGraphError(const std::string& /*text*/) {}
  // The run ended on an error and there is no camera to wait for: the graph is stopped.
  virtual void SessionEnded(const std::string& /*text*/) {}
  // The watched camera went away (an error of its graph, or unplugged): the graph is
  // stopped and, while awaiting is on, the session waits for the camera to return.
  virtual void SessionCameraLost(const std::string& /*text*/) {}
  // The lost camera is back, at this place of the device list, and watching runs again in
  // the format it had (the core is watching again).
  virtual void SessionCameraBack(const std::string& /*name*/, int /*deviceIndex*/) {}
  // A video source was plugged in (after the session's own handling of it).
  virtual void SessionCameraAdded(const std::string& /*name*/) {}
  // The recording branch failed: the graph is stopped and an unfinished file removed.
  virtual void SessionRecordFailed(const std::string& /*text*/) {}
  // Snapshots began to fail: once at the first failure after a picture was written.
  virtual void SessionSnapshotsFailing(const std::string& /*text*/) {}
  // Streaming thread, inside the alarm step: an alarm with no OnVideoAlter handler asks
  // for the alter sound file.
  virtual void SessionAlterSound() {}
  // Streaming thread, inside the alarm step, while watching: the alarm asks for its
  // recording (the graph cannot be rebuilt from this thread).
  virtual void SessionAlterRecord() {}
};

class TWatchSession {
 public:
  TWatchSession();
  ~TWatchSession();
  TWatchSession(const TWatchSession&) = delete;
  TWatchSession& operator=(const TWatchSession&) = delete;

  // Set before frames flow.
  void SetEvents(IWatchSessionEvents* events) { FEvents = events; }
  // Streaming thread, before the analysis: false drops the frame (the companion refuses a
  // zone that does not fit the frames). Set before frames flow.
  std::function<bool(const TVideoFrame& frame)> AcceptFrame;
  // Whether a lost camera is waited for (on: the window; the companion asks for it).
  void SetAwaitLostCamera(bool on) { FAwaitLostCamera = on; }

  // A camera run: Build, then (the caller having set the core's state) Run, which throws
  // TPlatformError when the device cannot be opened. Build ends the previous run first.
  void Build(const TGraphSettings& settings);
  void Run();
  // A media file, paused until Run.
  void BuildFile(const std::string& path);
  // Ends the run: a recording in it is finished; no camera is awaited any more. False when
  // nothing was running.
  bool End();
  // Pauses the graph; the events of the run before are told apart from later ones.
  bool Pause();
  // One frame through the analysis and to the listener, as the graph delivers them (the
  // companion hands over the frames of a file this way).
  void DeliverFrame(const TFramePtr& frame);
  // The 100 ms tick's share: alter counts, burst pacing, snapshot failures.
  void Tick();
  // Snapshots not written since the last look: logged, and the first of a streak told.
  // The tick looks; a host whose ticks have ended looks once more.
  void ReportSnapshotFailures();
  // Starts noticing cameras plugged in and out (Run starts it as well).
  void WatchDevices();

  TCaptureGraph& Graph() { return FGraph; }
  const TCaptureGraph& Graph() const { return FGraph; }
  // The detection core the frames feed, with its snapshot bursts.
  TWatchCore& Core() { return FCore; }
  const TWatchCore& Core() const { return FCore; }
  // Counts the starts and ends of runs (Build, BuildFile, Pause, End): an event raised by
  // the graph of one run can be told from those of the next. Any thread.
  uint64_t WatchRun() const { return FWatchRun; }
  bool AwaitingCamera() const { return FLostCamera.has_value(); }
  // The camera of the running graph; null for a file or when nothing runs.
  const TCameraIdentity* PlayedCamera() const { return FPlayed ? &FPlayed->Camera : nullptr; }
  // The capture format of the running camera graph; empty: the camera's default, or none runs.
  std::string PlayedCaps() const { return FPlayed ? FPlayed->Settings.VideoCaps : std::string(); }

 private:
  struct TPlayedCamera {
    TCameraIdentity Camera;
    TGraphSettings Settings;
  };
  void NewRun();
  void OnGraphError(const std::string& text);
  void OnRecordError(const std::string& text);
  void OnDeviceChange(bool added, const TCameraIdentity& camera);
  void LoseCamera(const std::string& text);
  void ResumeLostCamera();
  void CancelRetry();

  // The core's hooks of the alarm step, told to the listener.
  class TSessionCore : public TWatchCore {
   public:
    explicit TSessionCore(TWatchSession& session) : FSession(session) {}

   protected:
    void PostAlterSound() override;
    void StartAlterRecord() override;

   private:
    TWatchSession& FSession;
  };

  TSessionCore FCore{*this};  // before the graph, which ends first and feeds it
  TCaptureGraph FGraph;
  TDeviceWatch FDeviceWatch;
  IWatchSessionEvents* FEvents = nullptr;
  bool FAwaitLostCamera = true;
  std::atomic<uint64_t> FWatchRun{0};
  std::optional<TGraphSettings> FBuilt;  // the camera graph built and not yet run
  std::optional<TPlayedCamera> FPlayed, FLostCamera;
  // The lost camera's retries: a pause that doubles with each failure in a row.
  unsigned FRetrySource = 0;
  int FRetryMs = 0;
  int64_t FRunStartedUs = -1;  // monotonic time the lost camera last came back
  int FReportedSnapshotFailures = 0;
  int FReportedSnapshotsWritten = 0;
  bool FSnapshotStreak = false;
};

}  // namespace qelvane

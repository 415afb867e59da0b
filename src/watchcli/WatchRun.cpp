#include "WatchRun.h"

#include <glib-unix.h>
#include <gst/gst.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <mutex>

#include "CaptureGraph.h"
#include "DetectionTrace.h"
#include "DeviceEnumerator.h"
#include "DeviceWatch.h"
#include "FileFrameReader.h"
#include "GstPtr.h"
#include "PlatformError.h"
#include "WatchCore.h"

namespace qelvane {

namespace {

constexpr double kTickSeconds = 0.1;

// The detector of one run with its counters; events print as JSON lines on stdout.
class TWatchSession {
 public:
  TWatchSession(const TDetectionOptions& options, const std::string& snapshotFolder) : FOptions(options) {
    options.ApplyTo(FCore);
    FCore.SetEnabledWatch(true);
    FCore.SetWatchState(wsWatch);
    FCore.RequestReset();  // as every start of the graph does
    FCore.FAlterChangeEvent = [this](TAlterState s) {
      PrintEvent(s);
      FTrace.OnEvent(s);
      if (FObserveAlter) FObserveAlter(s, FCore.FrameDifference());
    };
    // An assigned alarm handler keeps the core from asking for its sound file.
    FCore.FVideoAlterEvent = [](TDetectionCore&) {};
    if (!snapshotFolder.empty()) {
      // One picture per alarm, as the main window takes them.
      FCore.SetRecordFile(snapshotFolder.back() == '/' ? snapshotFolder : snapshotFolder + "/");
      FCore.FAlterTake = true;
      FCore.SetTakeCount(1);
      FCore.SetTakeTime(1);
    }
  }

  // One delivered frame, on whichever thread delivers it. With `streamTicks`, the ticks
  // at every 100 ms of stream time up to this frame's time are applied first. False when
  // the zone holds no sample point on these frames: the run ends (ZoneError says why).
  bool OnFrame(const TVideoFrame& frame, bool streamTicks) {
    if (FZoneRefused) return false;
    if (FFrames == 0 && !ZoneFits(frame.Format)) return false;
    if (FFrames++ == 0) FFirstTime = frame.SampleTime;
    FTime = frame.SampleTime - FFirstTime;
    if (streamTicks)
      while ((FStreamTicks + 1) * kTickSeconds <= FTime + 1e-9) {
        Tick();
        ++FStreamTicks;
      }
    FCore.AnalyseFrame(frame.SampleTime, frame.Data, frame.Length, frame.Format);
    if (FCore.AnalysedFrames() != FTracedFrames) {
      FTracedFrames = FCore.AnalysedFrames();
      const bool light = FCore.LastFrameWasLightChange();
      FTrace.AddPoint(FTime, FCore.FrameDifference(), FCore.LastRawRate(), light);
      if (light) PrintLightChange();
    }
    ReportSnapshotFailures();
    return true;
  }
  // The hooks of --mqtt; set before the first frame.
  void Observe(const TRunOptions& run) {
    FObserveAlter = run.OnAlterChange;
    FCore.FSnapshotWrittenEvent = run.OnSnapshot;
  }
  bool SeenFrames() const { return FFrames > 0; }
  // Why the zone was refused; read once the frames have stopped.
  const std::string& ZoneError() const { return FZoneError; }
  // Complete once the frames have stopped coming.
  const TDetectionTrace& Trace() const { return FTrace; }
  // A new graph starts: the detection learns the picture afresh.
  void RequestReset() { FCore.RequestReset(); }

  void Tick() {
    FCore.TickAlterCounts();
    FCore.TickBurst();
  }

  void PrintSummary() {
    std::lock_guard<std::mutex> lock(FOutput);
    std::printf("{\"frames\": %llu, \"analysed\": %llu, \"alarms\": %d, \"snapshots\": %d",
                static_cast<unsigned long long>(FFrames.load()),
                static_cast<unsigned long long>(FCore.AnalysedFrames()), FAlarms.load(), FCore.SnapshotsWritten());
    if (FCore.LightGuard() > 0)
      std::printf(", \"lightChanges\": %llu", static_cast<unsigned long long>(FCore.LightChanges()));
    std::printf("}\n");
    std::fflush(stdout);
  }

 private:
  // The zone on the first frame's size and the sampling grid.
  bool ZoneFits(const TFrameFormat& format) {
    if (!FOptions.Zone) return true;
    const TZoneCheck check =
        CheckZone(*FOptions.Zone, format.Width, format.Height, FOptions.SampleX, FOptions.SampleY);
    if (check == TZoneCheck::Ok) return true;
    FZoneError = "the zone " + ZoneText(*FOptions.Zone) + " on " + std::to_string(format.Width) + "x" +
                 std::to_string(format.Height) + " frames sampled " + std::to_string(FOptions.SampleX) + " x " +
                 std::to_string(FOptions.SampleY) + " px: " + ZoneCheckText(check);
    FZoneRefused = true;
    return false;
  }

  // Every frame the light-switch guard took for a light change, with its own rate.
  void PrintLightChange() {
    std::lock_guard<std::mutex> lock(FOutput);
    std::printf("{\"t\": %.3f, \"event\": \"lightChange\", \"raw\": %.1f}\n", FTime.load(), FCore.LastRawRate());
    std::fflush(stdout);
  }

  void PrintEvent(TAlterState s) {
    if (s == asAlter) ++FAlarms;
    std::lock_guard<std::mutex> lock(FOutput);
    std::printf("{\"t\": %.3f, \"event\": \"%s\", \"rate\": %.1f}\n", FTime.load(), AlterStateName(s),
                FCore.FrameDifference());
    std::fflush(stdout);
  }

  void ReportSnapshotFailures() {
    const int failures = FCore.SnapshotFailures();
    if (failures == FReportedFailures) return;
    FReportedFailures = failures;
    std::lock_guard<std::mutex> lock(FOutput);
    std::fprintf(stderr, "qelvane-watch: warning: snapshot not written: %s\n", FCore.LastSnapshotError().c_str());
  }

  const TDetectionOptions FOptions;
  TWatchCore FCore;
  std::atomic<bool> FZoneRefused{false};
  std::string FZoneError;     // written before FZoneRefused is set
  int FReportedFailures = 0;  // on the frame thread only
  TDetectionTrace FTrace;     // on the frame thread only
  uint64_t FTracedFrames = 0;
  std::atomic<uint64_t> FFrames{0};
  std::atomic<double> FFirstTime{0.0};
  std::atomic<double> FTime{0.0};
  std::atomic<int> FAlarms{0};
  long FStreamTicks = 0;
  std::mutex FOutput;
  std::function<void(TAlterState, double)> FObserveAlter;
};

int Fail(const std::string& text) {
  std::fprintf(stderr, "qelvane-watch: %s\n", text.c_str());
  return 1;
}

// A zone the frames cannot use is a bad option, found once the frames' size is known.
int RefuseZone(const TWatchSession& session) {
  std::fprintf(stderr, "qelvane-watch: %s (see --help)\n", session.ZoneError().c_str());
  return 2;
}

// Frames as fast as they decode; ticks follow the stream's own clock, so a file gives
// the same events on every run.
int RunFile(TWatchSession& session, const std::string& path) {
  TFileFrameReader reader;
  std::string error;
  if (!reader.Open(path, error)) return Fail("cannot open " + path + ": " + error);
  while (TFramePtr frame = reader.Next())
    if (!session.OnFrame(*frame, true)) return RefuseZone(session);
  if (!reader.Error().empty()) return Fail("cannot decode " + path + ": " + reader.Error());
  if (!session.SeenFrames()) return Fail(path + " holds no video frames");
  return 0;
}

// A camera index ("0") or its name as the device list shows it.
TMoniker FindCamera(const std::string& wanted, std::string& error) {
  const TSysDevEnum cameras(TDeviceCategory::VideoInput);
  char* end = nullptr;
  const long index = std::strtol(wanted.c_str(), &end, 10);
  if (!wanted.empty() && !*end) {
    if (index >= 0 && index < cameras.Count()) return cameras.Moniker(static_cast<int>(index));
  } else {
    for (int i = 0; i < cameras.Count(); ++i)
      if (cameras.FriendlyName(i) == wanted) return cameras.Moniker(i);
  }
  error = "no camera " + wanted + " among " + std::to_string(cameras.Count()) + " camera(s)";
  for (int i = 0; i < cameras.Count(); ++i) error += (i ? ", " : ": ") + std::to_string(i) + " " + cameras.FriendlyName(i);
  return {};
}

// Frames in real time on the graph's streaming thread; the 100 ms timer ticks on this one.
int RunCamera(TWatchSession& session, const TRunOptions& run) {
  std::string error;
  TGraphSettings settings;
  settings.Video = FindCamera(run.Camera, error);
  if (!settings.Video.Valid()) return Fail(error);
  if (run.FormatIndex >= 0) {
    const auto types = settings.Video.MediaTypes();
    if (run.FormatIndex >= static_cast<int>(types.size()))
      return Fail("the camera offers " + std::to_string(types.size()) + " formats; no format " +
                  std::to_string(run.FormatIndex));
    settings.VideoCaps = types[run.FormatIndex].Caps;
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int result = 0;
  TCaptureGraph graph;
  const TCameraIdentity camera{settings.Video.FriendlyName(), settings.Video.DevicePath()};
  bool lost = false;
  // A camera that fails or is unplugged ends the run, or with --reconnect is waited for.
  const auto lose = [&](const std::string& text) {
    if (lost) return;
    graph.Stop();
    lost = true;
    if (!run.Reconnect) {
      result = Fail("camera lost: " + text);
      g_main_loop_quit(loop);
      return;
    }
    std::fprintf(stderr, "qelvane-watch: camera lost: %s; waiting for it to return\n", text.c_str());
  };
  const auto resume = [&] {
    std::string ignored;
    const TMoniker again = FindCamera(camera.Name, ignored);
    if (!again.Valid()) return;
    settings.Video = again;
    try {
      graph.Build(settings);
      graph.Run();
    } catch (const TPlatformError& e) {
      std::fprintf(stderr, "qelvane-watch: the camera is back but cannot be opened yet: %s\n", e.what());
      return;
    }
    lost = false;
    session.RequestReset();
    std::fprintf(stderr, "qelvane-watch: camera back, watching again: %s\n", camera.Name.c_str());
  };
  std::atomic<bool> zoneRefused{false};
  graph.SetFrameHandler([&session, &zoneRefused, loop](const TFramePtr& frame) {
    if (!session.OnFrame(*frame, false) && !zoneRefused.exchange(true)) g_main_loop_quit(loop);
  });
  graph.SetErrorHandler([&](const std::string& text) { lose(text); });
  TDeviceWatch devices;
  devices.Start([&](bool added, const TCameraIdentity& changed) {
    if (!changed.SameAs(camera)) return;
    if (!added && !lost) lose("removed: " + camera.Name);
    else if (added && lost) resume();
  });
  // Each source stays attached until removed below, whichever of them ended the run.
  auto quit = +[](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_CONTINUE;
  };
  const guint tick = g_timeout_add(100, +[](gpointer data) -> gboolean {
    static_cast<TWatchSession*>(data)->Tick();
    return G_SOURCE_CONTINUE;
  }, &session);
  const guint interrupt = g_unix_signal_add(SIGINT, quit, loop);
  const guint terminate = g_unix_signal_add(SIGTERM, quit, loop);
  const guint timeout = run.Seconds > 0 ? g_timeout_add_seconds(static_cast<guint>(run.Seconds), quit, loop) : 0;
  try {
    graph.Build(settings);
    graph.Run();
    g_main_loop_run(loop);
  } catch (const TPlatformError& e) {
    result = Fail(std::string("cannot open the camera: ") + e.what());
  }
  graph.Stop();
  for (guint source : {tick, interrupt, terminate, timeout})
    if (source) g_source_remove(source);
  g_main_loop_unref(loop);
  if (zoneRefused) return RefuseZone(session);
  return result;
}

}  // namespace

int RunWatch(const TDetectionOptions& options, const TRunOptions& run) {
  EnsureGstInit();
  TWatchSession session(options, run.SnapshotFolder);
  session.Observe(run);
  const int result = run.Camera.empty() ? RunFile(session, run.File) : RunCamera(session, run);
  if (result != 0) return result;
  session.PrintSummary();
  if (run.PlotFile.empty()) return 0;
  const std::string source = run.Camera.empty() ? std::filesystem::path(run.File).filename().string()
                                                : "camera " + run.Camera;
  std::string title = "qelvane-watch: " + source;
  if (options.Zone) title += ", zone " + ZoneText(*options.Zone) + " (left, top, width, height)";
  std::string error;
  if (!PlotTrace(session.Trace(), options, title, run.PlotFile, error)) return Fail(error);
  return 0;
}

}  // namespace qelvane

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
#include "FileFrameReader.h"
#include "GstPtr.h"
#include "NumberText.h"
#include "PlotHeat.h"
#include "PlatformError.h"
#include "WatchCore.h"
#include "WatchSession.h"
#include "ZoneSuggestion.h"

namespace qelvane {

namespace {

constexpr double kTickSeconds = 0.1;

int Fail(const std::string& text) {
  std::fprintf(stderr, "qelvane-watch: %s\n", text.c_str());
  return 1;
}

// The detector of one run with its counters; events print as JSON lines on stdout. The
// frames reach the core through the session, which also runs a camera's graph.
class TRunReport : private IWatchSessionEvents {
 public:
  TRunReport(const TDetectionOptions& options, const std::string& snapshotFolder)
      : FOptions(options), FCore(FSession.Core()), FRunStart(std::chrono::system_clock::now()) {
    options.ApplyTo(FCore);
    FCore.SetEnabledWatch(true);
    FCore.SetWatchState(wsWatch);
    FCore.RequestReset();  // as every start of the graph does
    FCore.FAlterChangeEvent = [this](TAlterState s) {
      PrintEvent(s);
      FTrace.OnEvent(s);
      std::optional<TDoorPassage> passage;
      if (s == asAlter && FCore.EntryDirection() != TEntryDirection::None) passage = FCore.Passage();
      if (passage) FTrace.AddPassage(FTime, *passage);
      if (FObserveAlter) FObserveAlter(s, FCore.FrameDifference(), Clock(), passage);
    };
    // An assigned alarm handler keeps the core from asking for its sound file.
    FCore.FVideoAlterEvent = [](TDetectionCore&) {};
    // The first frame's size is checked before the analysis (a bad option); this tells of
    // frames that come later in another size, when a camera comes back in another format.
    FCore.FZoneWithoutPointEvent = [this](int W, int H, int X, int Y) {
      std::lock_guard<std::mutex> lock(FOutput);
      std::fprintf(stderr, "qelvane-watch: warning: the zone %s holds no sample point on %dx%d frames sampled %d x %d px: "
                   "nothing in it is seen\n", ZoneText(*FOptions.Zone).c_str(), W, H, X, Y);
    };
    if (!snapshotFolder.empty()) {
      // One picture per alarm, as the main window takes them.
      FCore.SetRecordFile(snapshotFolder.back() == '/' ? snapshotFolder : snapshotFolder + "/");
      FCore.SetAlterTake(true);
      FCore.SetTakeCount(1);
      FCore.SetTakeTime(1);
    }
    FSession.SetEvents(this);
    FSession.AcceptFrame = [this](const TVideoFrame& frame) { return Accept(frame); };
  }

  TWatchSession& Session() { return FSession; }
  // A file's frames, as fast as they decode: the ticks at every 100 ms of stream time up
  // to each frame's time are applied before it, so a file gives the same events on every
  // run. False when the zone holds no sample point on these frames.
  bool DeliverFileFrame(const TFramePtr& frame) {
    FStreamTicks = true;
    FSession.DeliverFrame(frame);
    return !FZoneRefused;
  }
  bool ZoneRefused() const { return FZoneRefused; }
  // The hooks of --mqtt; set before the first frame.
  void Observe(const TRunOptions& run) {
    FObserveAlter = run.OnAlterChange;
    FCore.FSnapshotWrittenEvent = run.OnSnapshot;
  }
  bool SeenFrames() const { return FFrames > 0; }
  // Now on the run's clock: a file's start plus the stream time of the tick or frame at
  // hand, or the wall clock for a camera.
  TWallTime Clock() const {
    if (!FStreamTicks) return std::chrono::system_clock::now();
    return FRunStart + std::chrono::duration_cast<TWallTime::duration>(std::chrono::duration<double>(FStreamClock));
  }
  // Why the zone was refused; read once the frames have stopped.
  const std::string& ZoneError() const { return FZoneError; }
  // Complete once the frames have stopped coming.
  const TDetectionTrace& Trace() const { return FTrace; }
  // Read after the run: no frames come any more.
  const TWatchCore& Core() const { return FCore; }
  // The loop a camera run waits in: the run ends there when the zone is refused or the
  // camera is lost (unless it is awaited). Null once the loop is gone.
  void QuitOnEnd(GMainLoop* loop, bool awaitCamera) {
    FLoop = loop;
    FAwaitCamera = awaitCamera;
  }
  // The exit code of a camera run that ended by itself.
  int Result() const { return FResult; }

  void PrintSummary() {
    FSession.ReportSnapshotFailures();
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
  // Before the analysis, on the delivering thread: the zone is checked on the first frame.
  bool Accept(const TVideoFrame& frame) {
    if (FZoneRefused) return false;
    if (FFrames == 0 && !ZoneFits(frame.Format)) return false;
    if (FFrames++ == 0) FFirstTime = frame.SampleTime;
    FTime = frame.SampleTime - FFirstTime;
    if (FStreamTicks) {
      while ((FTicks + 1) * kTickSeconds <= FTime + 1e-9) {
        FStreamClock = (FTicks + 1) * kTickSeconds;
        FSession.Tick();
        ++FTicks;
      }
      FStreamClock = FTime;
    }
    return true;
  }

  // After the analysis: the trace, and the light changes as they come.
  void SessionFrame(const TFramePtr&) override {
    if (FCore.AnalysedFrames() == FTracedFrames) return;
    FTracedFrames = FCore.AnalysedFrames();
    const bool light = FCore.LastFrameWasLightChange();
    FTrace.AddPoint(FTime, FCore.FrameDifference(), FCore.LastRawRate(), light);
    if (light) PrintLightChange();
  }

  void SessionCameraLost(const std::string& text) override {
    if (!FAwaitCamera) {
      FResult = Fail("camera lost: " + text);
      if (FLoop) g_main_loop_quit(FLoop);
      return;
    }
    std::fprintf(stderr, "qelvane-watch: camera lost: %s; waiting for it to return\n", text.c_str());
  }
  void SessionCameraBack(const std::string& name, int) override {
    std::fprintf(stderr, "qelvane-watch: camera back, watching again: %s\n", name.c_str());
  }
  void SessionEnded(const std::string& text) override {
    FResult = Fail("watching ended: " + text);
    if (FLoop) g_main_loop_quit(FLoop);
  }
  void SessionSnapshotsFailing(const std::string&) override {}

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
    if (FLoop) g_main_loop_quit(FLoop);  // thread-safe: the frame thread ends the camera run
    return false;
  }

  // Every frame the light-switch guard took for a light change, with its own rate.
  void PrintLightChange() {
    std::lock_guard<std::mutex> lock(FOutput);
    std::printf("{\"t\": %.3f, \"event\": \"lightChange\", \"raw\": %.1f}\n", FTime.load(), FCore.LastRawRate());
    std::fflush(stdout);
  }

  // An alarm with a door direction says which way its visitor went, and how far the centre
  // of the zone's changed points moved (in shares of the zone) to tell it.
  void PrintEvent(TAlterState s) {
    if (s == asAlter) ++FAlarms;
    std::lock_guard<std::mutex> lock(FOutput);
    std::printf("{\"t\": %.3f, \"event\": \"%s\", \"rate\": %.1f, \"raw\": %.1f", FTime.load(),
                AlterStateName(s), FCore.FrameDifference(), FCore.LastRawRate());
    if (s == asAlter && FCore.EntryDirection() != TEntryDirection::None) {
      const TPassageTracker& tracker = FCore.PassageTracker();
      std::printf(", \"direction\": \"%s\", \"moveX\": %.3f, \"moveY\": %.3f", DoorPassageName(FCore.Passage()),
                  tracker.MoveX(), tracker.MoveY());
    }
    std::printf("}\n");
    std::fflush(stdout);
  }

  const TDetectionOptions FOptions;
  TWatchSession FSession;
  TWatchCore& FCore;  // the session's
  std::atomic<bool> FZoneRefused{false};
  std::string FZoneError;     // written before FZoneRefused is set
  TDetectionTrace FTrace;     // on the frame thread only
  uint64_t FTracedFrames = 0;
  std::atomic<uint64_t> FFrames{0};
  std::atomic<double> FFirstTime{0.0};
  std::atomic<double> FTime{0.0};
  std::atomic<int> FAlarms{0};
  GMainLoop* FLoop = nullptr;
  bool FAwaitCamera = false;
  int FResult = 0;
  bool FStreamTicks = false;  // a file: ticks follow the stream's clock
  long FTicks = 0;
  const TWallTime FRunStart;
  double FStreamClock = 0.0;  // a file: the stream time of the tick or frame being handled
  std::mutex FOutput;
  std::function<void(TAlterState, double, TWallTime, std::optional<TDoorPassage>)> FObserveAlter;
};


// The zone and threshold the run's change heat suggests, ready for --zone and --threshold;
// or how much more a clip would have to show.
void PrintSuggestion(const TZoneSuggestion& s) {
  using TStatus = TZoneSuggestion::TStatus;
  if (s.Status == TStatus::Ready) {
    std::printf("{\"suggestion\": \"ready\", \"zone\": \"%s\", \"threshold\": %d, \"quietRate\": %s, "
                "\"visitRate\": %s, \"visits\": %d, \"changes\": %d, \"busyPoints\": %d, \"separated\": %s}\n",
                ZoneText(s.Zone).c_str(), s.Threshold, FixedText(s.QuietRate, 1).c_str(),
                FixedText(s.VisitRate, 1).c_str(), s.Visits, s.Runs, s.BusyPoints, s.Separated ? "true" : "false");
  } else {
    std::printf("{\"suggestion\": \"%s\", \"changes\": %d, \"changesNeeded\": %d, \"quietSeconds\": %s, "
                "\"quietSecondsNeeded\": %s}\n",
                s.Status == TStatus::TooLittleSeen ? "too little seen" : "nothing gathered", s.Runs, s.RunsNeeded,
                FixedText(s.QuietSeconds, 1).c_str(), FixedText(s.QuietSecondsNeeded, 1).c_str());
    std::fprintf(stderr, "qelvane-watch: no zone to suggest: %s\n",
                 s.Status == TStatus::TooLittleSeen
                     ? "the clip shows too few changes or too little of the quiet scene"
                     : "the changes seen gathered nowhere more than elsewhere");
  }
  std::fflush(stdout);
}

// A zone the frames cannot use is a bad option, found once the frames' size is known.
int RefuseZone(const TRunReport& report) {
  std::fprintf(stderr, "qelvane-watch: %s (see --help)\n", report.ZoneError().c_str());
  return 2;
}

int RunFile(TRunReport& report, const std::string& path) {
  TFileFrameReader reader;
  std::string error;
  if (!reader.Open(path, error)) return Fail("cannot open " + path + ": " + error);
  while (TFramePtr frame = reader.Next())
    if (!report.DeliverFileFrame(frame)) return RefuseZone(report);
  if (!reader.Error().empty()) return Fail("cannot decode " + path + ": " + reader.Error());
  if (!report.SeenFrames()) return Fail(path + " holds no video frames");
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

// Frames in real time on the graph's streaming thread; the 100 ms tick runs on this one.
// A camera that fails or is unplugged ends the run, or with --reconnect is waited for.
int RunCamera(TRunReport& report, const TRunOptions& run) {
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
  report.QuitOnEnd(loop, run.Reconnect);
  TWatchSession& session = report.Session();
  session.SetAwaitLostCamera(run.Reconnect);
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
  int result = 0;
  try {
    session.Build(settings);
    session.Run();
    g_main_loop_run(loop);
    result = report.Result();
  } catch (const TPlatformError& e) {
    result = Fail(std::string("cannot open the camera: ") + e.what());
  }
  session.End();
  for (guint source : {tick, interrupt, terminate, timeout})
    if (source) g_source_remove(source);
  report.QuitOnEnd(nullptr, run.Reconnect);
  g_main_loop_unref(loop);
  if (report.ZoneRefused()) return RefuseZone(report);
  return result;
}

}  // namespace

int RunWatch(const TDetectionOptions& options, const TRunOptions& run) {
  EnsureGstInit();
  TRunReport report(options, run.SnapshotFolder);
  report.Observe(run);
  const int result = run.Camera.empty() ? RunFile(report, run.File) : RunCamera(report, run);
  if (run.OnEnd) run.OnEnd(report.Clock());
  if (result != 0) return result;
  report.PrintSummary();
  const TChangeHeat heat = run.SuggestZone ? report.Core().ChangeHeat() : TChangeHeat();
  const TZoneSuggestion suggestion = SuggestZone(heat);
  if (run.SuggestZone) PrintSuggestion(suggestion);
  if (run.PlotFile.empty()) return 0;
  const std::string source = run.Camera.empty() ? std::filesystem::path(run.File).filename().string()
                                                : "camera " + run.Camera;
  std::string title = "qelvane-watch: " + source;
  if (options.Zone) title += ", zone " + ZoneText(*options.Zone) + " (left, top, width, height)";
  std::string error;
  if (!PlotTrace(report.Trace(), options, title, run.PlotFile, error)) return Fail(error);
  if (run.SuggestZone &&
      !PlotHeat(heat.Picture(), report.Core().FrameBufferA(), suggestion, "qelvane-watch: " + source + ", change heat",
                HeatPlotFileName(run.PlotFile), error))
    return Fail(error);
  return 0;
}

}  // namespace qelvane

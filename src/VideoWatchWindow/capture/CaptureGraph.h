#pragma once
// The capture graph of the watch control on GStreamer. Watching:
//   camera ! format ! [decoder] ! videoconvert ! raw layouts ! appsink → frame handler
// Recording adds a tee after the camera's format, whose second branch goes through the
// chosen compressor (or stays in the camera's own format) into avimux and a file.
// Frames reach the handler in the camera's or decoder's own raw layout when it is one of
// kFrameCaps (videoconvert then passes them through untouched; it converts only other
// layouts), top row first, on the streaming thread, one at a time. Whoever needs 24-bit
// BGR converts the frame (ConvertFrameRows, with libyuv), the analysis straight into its
// bitmap and only for the frames it analyses; bus messages are dispatched on the thread that runs
// GLib's default main context (the user-interface thread under Qt). No exception crosses
// GStreamer's callbacks: one thrown by the frame handler ends the frames of that graph and
// reaches the error handler like an element's error.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DetectionCore.h"
#include "DeviceEnumerator.h"
#include "GstPtr.h"

namespace qelvane {

// The raw layouts the frame handler takes (see TPixelFormat).
inline constexpr char kFrameCaps[] =
    "video/x-raw,format=(string){ BGR, RGB, BGRx, BGRA, I420, YV12, Y42B, Y444, NV12, NV21, YUY2, UYVY }";

// One delivered frame; the buffer stays mapped as long as a reference lives.
struct TVideoFrame {
  const uint8_t* Data = nullptr;
  size_t Length = 0;
  TFrameFormat Format;
  double SampleTime = 0.0;  // seconds of stream time
};
using TFramePtr = std::shared_ptr<const TVideoFrame>;
using TFrameHandler = std::function<void(const TFramePtr& frame)>;

struct TGraphSettings {
  TMoniker Video;
  std::string VideoCaps;  // empty: the device's own default format
  TMoniker Audio;         // recordings only
  std::string AudioCaps;
  bool Record = false;
  std::string RecordFile;
  TMoniker VideoCompressor;  // invalid: the camera's own format goes into the file
  TMoniker AudioCompressor;
};

class TCaptureGraph {
 public:
  TCaptureGraph();
  ~TCaptureGraph();
  TCaptureGraph(const TCaptureGraph&) = delete;
  TCaptureGraph& operator=(const TCaptureGraph&) = delete;

  // Streaming thread. Set before Build.
  void SetFrameHandler(TFrameHandler handler) { FFrameHandler = std::move(handler); }
  // Main-context thread: an error posted by any element while the graph runs (a camera
  // that vanished, a file that cannot be written), or thrown by the frame handler; the
  // text is the user's. The graph keeps running until stopped.
  void SetErrorHandler(std::function<void(const std::string& text)> handler) { FErrorHandler = std::move(handler); }
  // Main-context thread: an error of the recording branch (the file cannot be written, the
  // disk is full), in place of the error handler while one is set. The camera still runs;
  // the host decides whether the graph goes on.
  void SetRecordErrorHandler(std::function<void(const std::string& text)> handler) {
    FRecordErrorHandler = std::move(handler);
  }

  // Builds the pipeline; throws TPlatformError when an element cannot be made or linked,
  // and then nothing is built.
  void Build(const TGraphSettings& settings);
  // Builds a playback pipeline for a media file and opens it (paused); throws
  // TPlatformError when the file cannot be rendered.
  void BuildFile(const std::string& fileName);
  // Pauses; true when the pipeline paused at once.
  bool Pause();

  // Playback positions: in frames where the file allows it, otherwise in nanoseconds of
  // media time. Each false when the graph cannot tell or cannot seek.
  struct TPositions {
    int64_t Current = 0, Stop = 0, Duration = 0;
    bool Frames = false;
  };
  bool GetPositions(TPositions& positions) const;
  bool SetPosition(int64_t position, bool frames);
  bool SetRate(double rate);
  // Starts it; throws TPlatformError ("<text> ($<code>).") when a device cannot be opened.
  void Run();
  // Stops and releases the pipeline; a recording is finished first (its index written).
  // False when nothing was running.
  bool Stop();
  bool Built() const { return FPipeline != nullptr; }
  // The file the running graph records into; empty when it does not record.
  const std::string& RecordFileName() const { return FRecordFile; }
  // The pipeline itself, for tools and tests that look inside; null when none is built.
  GstElement* Pipeline() const { return FPipeline.get(); }
  bool Running() const;
  // Size of the latest delivered frame (0 × 0 before the first).
  int VideoWidth() const { return FVideoWidth; }
  int VideoHeight() const { return FVideoHeight; }
  void SetVolume(int volume);  // 0 … 10000, clamped; applies to recordings' audio

 private:
  friend struct TCaptureGraphCallbacks;
  void Clear();
  void BuildInto(const TGraphSettings& settings);
  // The start failed: the waiting error's text (its detail goes to the log), graph cleared.
  [[noreturn]] void FailStart(const std::string& fallback);
  // Streaming thread: the frame handler threw; posted once as an error of the sink.
  void ReportHandlerFailure(GstElement* sink, const char* what);

  GstPtr<GstElement> FPipeline;
  TBusWatch FBusWatch;
  std::atomic<bool> FHandlerFailed{false};
  std::string FDescription;  // what the graph captures, for the log
  bool FRecording = false;
  std::string FRecordFile;
  bool FPlayback = false;
  std::atomic<bool> FEnded{false};  // a played file reached its end
  double FRate = 1.0;
  int FVolume = 10000;
  std::atomic<int> FVideoWidth{0};
  std::atomic<int> FVideoHeight{0};
  TFrameHandler FFrameHandler;
  std::function<void(const std::string&)> FErrorHandler;
  std::function<void(const std::string&)> FRecordErrorHandler;
};

// Lets an appsink take buffers laid out the decoder's own way (video meta with offsets and
// strides), so the decoder hands its frames over instead of copying each one.
void AcceptVideoMeta(GstElement* appsink);

// Video decoders that the bin (or any bin inside it) adds later decode on one thread:
// libav's frame threads took two thirds more CPU for the same frames here, and one core
// decodes a 1080p H.264 stream several times faster than real time.
void DecodeVideoOnOneThread(GstElement* bin);

// A frame from an appsink sample of kFrameCaps, its layout, planes and colorimetry read
// from the caps (and the buffer's video meta); keeps the sample mapped in the frame.
// Null for a layout outside kFrameCaps.
TFramePtr FrameFromSample(void* sample);

}  // namespace qelvane

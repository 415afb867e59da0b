/*
 * Builds and drives a GStreamer pipeline that hands each camera or file frame, converted to BGR,
 * to a frame handler, and can record the camera to an AVI file at the same time. Build chains
 * source, caps filter, optional decoder, videoconvert, a BGR caps filter and an appsink, splitting
 * through a tee into a file branch with optional video compression and microphone when recording;
 * BuildFile instead gives playbin the same convert-to-BGR appsink as its video sink. Both register
 * callbacks and a bus watch that carry this object, so the graph must outlive its pipeline; Clear
 * removes the watch and drops the pipeline, and runs before each build, on failures and from Stop.
 * Stop on a running recording first lets end of stream reach the muxer; Pause, GetPositions,
 * SetPosition and SetRate serve file playback through time queries and flushing seeks.
 */
#include "CaptureGraph.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>

#include "GstPtr.h"
#include "PlatformError.h"

namespace qelvane {

namespace {

constexpr unsigned kFail = 0x80004005u;  // the generic failure code shown with platform errors
// Bounds both the wait for a file to pause and the wait for end of stream when a recording stops.
constexpr GstClockTime kFinishTimeout = 5 * GST_SECOND;

// Every element goes through here, so a missing plugin becomes a thrown error rather than a null
// in the graph.
GstElement* Make(const char* factory, const char* name = nullptr) {
  GstElement* e = gst_element_factory_make(factory, name);
  if (!e) throw TPlatformError(PlatformErrorText(std::string("Missing GStreamer element ") + factory, kFail));
  return e;
}

// rfind at position 0 is a prefix test: "video/x-raw,format=YUY2" counts as raw.
bool IsRaw(const std::string& caps) { return caps.rfind("video/x-raw", 0) == 0; }
bool IsJpeg(const std::string& caps) { return caps.rfind("image/jpeg", 0) == 0; }

// Links a chain of elements that are already in a bin.
void LinkChain(std::initializer_list<GstElement*> chain) {
  GstElement* previous = nullptr;
  for (GstElement* e : chain) {
    // Null entries are skipped and the chain links across them: {a, nullptr, b} links a to b,
    // which lets the optional audio encoder sit in a chain.
    if (!e) continue;
    if (previous && !gst_element_link(previous, e))
      throw TPlatformError(PlatformErrorText(std::string("Could not link ") + GST_ELEMENT_NAME(previous) + " to " +
                                                 GST_ELEMENT_NAME(e),
                                             kFail));
    previous = e;
  }
}

GstElement* AddToBin(GstElement* bin, GstElement* e) {
  // The bin sinks the element's floating reference, so from here the bin owns it.
  gst_bin_add(GST_BIN(bin), e);
  return e;
}

GstElement* CapsFilter(const std::string& caps) {
  GstElement* filter = Make("capsfilter");
  // Empty caps leave the filter unrestricted.
  if (!caps.empty()) {
    CapsPtr parsed(gst_caps_from_string(caps.c_str()));
    if (!parsed) throw TPlatformError(PlatformErrorText("Invalid media type " + caps, kFail));
    g_object_set(filter, "caps", parsed.get(), nullptr);
  }
  return filter;
}

// Decodes whatever the camera's format needs into raw video: nothing for raw, jpegdec for
// MJPG, decodebin otherwise (linked once its pad appears).
GstElement* Decoder(const std::string& caps) {
  // Called once per branch when recording, so each branch gets its own decoder element.
  if (IsRaw(caps)) return nullptr;
  if (IsJpeg(caps)) return Make("jpegdec");
  return Make("decodebin");
}

void LinkThroughDecoder(GstElement* from, GstElement* decoder, GstElement* to) {
  if (!decoder) return LinkChain({from, to});
  LinkChain({from, decoder});
  // A direct link works for jpegdec; decodebin has no source pad before data flows, so the link
  // fails and is deferred to pad-added.
  if (gst_element_link(decoder, to)) return;
  // decodebin: link its video pad when it appears.
  g_signal_connect(decoder, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer target) {
                     GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(target), "sink");
                     // Only the first pad that appears is linked; later pads find the sink taken
                     // and are left alone.
                     if (!gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
                     gst_object_unref(sink);
                   }),
                   to);
}

}  // namespace

struct TCaptureGraphCallbacks {
  // Runs from the bus watch; FEnded lets GetPositions report the exact end position.
  static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<TCaptureGraph*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) self->FEnded = true;
    // Without an error handler the error is dropped; with one, it receives the message wrapped as
    // a platform error text.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && self->FErrorHandler) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      ErrorPtr owned(error);
      const std::string text = PlatformErrorText(error ? error->message : "Unknown error", kFail);
      self->FErrorHandler(text);
    }
    // Keeps the watch installed for the next message.
    return G_SOURCE_CONTINUE;
  }

  static GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<TCaptureGraph*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    // No sample means the sink is at its end or flushing; EOS tells the stream to stop.
    if (!sample) return GST_FLOW_EOS;
    TFramePtr frame = FrameFromSample(sample);  // takes the sample
    if (frame) {
      // Size follows each delivered frame, so a change of format mid-stream shows at once.
      self->FVideoWidth = frame->Format.Width;
      self->FVideoHeight = frame->Format.Height;
      if (self->FFrameHandler) self->FFrameHandler(frame);
    }
    return GST_FLOW_OK;
  }
};

TFramePtr FrameFromSample(void* sampleHandle) {
  // Ownership is taken immediately so every early return releases the sample.
  SamplePtr sample(static_cast<GstSample*>(sampleHandle));
  GstVideoInfo info;
  GstCaps* caps = gst_sample_get_caps(sample.get());
  GstBuffer* buffer = gst_sample_get_buffer(sample.get());
  // Samples without caps, a buffer or readable video info yield no frame, and OnNewSample skips
  // them.
  if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return nullptr;

  // The frame owns the sample and its mapping; both go when the last reference does.
  struct Mapped : TVideoFrame {
    SamplePtr Sample;
    GstMapInfo Map{};
    ~Mapped() { gst_buffer_unmap(gst_sample_get_buffer(Sample.get()), &Map); }
  };
  auto frame = std::make_shared<Mapped>();
  if (!gst_buffer_map(buffer, &frame->Map, GST_MAP_READ)) return nullptr;
  // The frame keeps the sample, so Data stays valid as long as any copy of the frame lives.
  frame->Sample = std::move(sample);
  frame->Data = frame->Map.data;
  frame->Length = frame->Map.size;
  // Row stride comes from plane 0 of the caps: BGR rows may be padded beyond 3 × width.
  frame->Format = {GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_INFO_PLANE_STRIDE(&info, 0)};
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  // Timestamps are nanoseconds: 1500000000 becomes 1.5 seconds; a frame without one gets 0.
  frame->SampleTime = GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<double>(pts) / GST_SECOND : 0.0;
  return frame;
}

// GStreamer is set up before any element can be made.
TCaptureGraph::TCaptureGraph() { EnsureGstInit(); }

// Stopping lets a recording finish its file and removes the bus watch before this object goes.
TCaptureGraph::~TCaptureGraph() { Stop(); }

void TCaptureGraph::Build(const TGraphSettings& settings) {
  // A new build always drops the previous pipeline, its watch and its flags first.
  Clear();
  GstElement* pipeline = gst_pipeline_new("qelvane-capture");
  // The graph holds the single reference, released in Clear.
  FPipeline = static_cast<GstElement*>(gst_object_ref_sink(pipeline));
  FRecording = settings.Record;

  GstElement* source = AddToBin(FPipeline, settings.Video.CreateElement("camera"));
  GstElement* format = AddToBin(FPipeline, CapsFilter(settings.VideoCaps));
  GstElement* decoder = Decoder(settings.VideoCaps);
  if (decoder) AddToBin(FPipeline, decoder);
  GstElement* convert = AddToBin(FPipeline, Make("videoconvert"));
  GstElement* bgr = AddToBin(FPipeline, CapsFilter("video/x-raw,format=BGR"));
  GstElement* sink = AddToBin(FPipeline, Make("appsink", "frames"));
  // Live capture is not paced by the clock; at most two frames wait and older ones are dropped
  // when the handler lags, so the camera never backs up.
  g_object_set(sink, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = TCaptureGraphCallbacks::OnNewSample;
  // The callbacks carry this pointer, so the graph must stay alive while the pipeline can deliver.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);

  if (!settings.Record) {
    LinkChain({source, format});
    LinkThroughDecoder(format, decoder, convert);
    LinkChain({convert, bgr, sink});
  } else {
    GstElement* tee = AddToBin(FPipeline, Make("tee"));
    GstElement* previewQueue = AddToBin(FPipeline, Make("queue"));
    GstElement* fileQueue = AddToBin(FPipeline, Make("queue"));
    GstElement* mux = AddToBin(FPipeline, Make("avimux", "mux"));
    GstElement* file = AddToBin(FPipeline, Make("filesink"));
    g_object_set(file, "location", settings.RecordFile.c_str(), nullptr);
    // The tee splits the camera's own format, before any decoding; each branch decodes on its own.
    LinkChain({source, format, tee, previewQueue});
    LinkThroughDecoder(previewQueue, decoder, convert);
    LinkChain({convert, bgr, sink});
    // With a compressor the file branch decodes and converts again before encoding; without one,
    // the camera's format goes into the muxer as it comes.
    if (settings.VideoCompressor.Valid()) {
      GstElement* recDecoder = Decoder(settings.VideoCaps);
      if (recDecoder) AddToBin(FPipeline, recDecoder);
      GstElement* recConvert = AddToBin(FPipeline, Make("videoconvert"));
      GstElement* encoder = AddToBin(FPipeline, settings.VideoCompressor.CreateElement("compressor"));
      LinkThroughDecoder(fileQueue, recDecoder, recConvert);
      LinkChain({tee, fileQueue});
      LinkChain({recConvert, encoder, mux});
    } else {
      LinkChain({tee, fileQueue, mux});
    }
    LinkChain({mux, file});
    if (settings.Audio.Valid()) {
      GstElement* mic = AddToBin(FPipeline, settings.Audio.CreateElement("microphone"));
      GstElement* audioFormat = AddToBin(FPipeline, CapsFilter(settings.AudioCaps));
      GstElement* audioQueue = AddToBin(FPipeline, Make("queue"));
      GstElement* audioConvert = AddToBin(FPipeline, Make("audioconvert"));
      // Named "volume" so SetVolume can find it by name later.
      GstElement* volume = AddToBin(FPipeline, Make("volume", "volume"));
      GstElement* audioEncoder =
          settings.AudioCompressor.Valid() ? AddToBin(FPipeline, settings.AudioCompressor.CreateElement("audiocompressor"))
                                           : nullptr;
      // A null audio encoder is skipped, so raw audio then goes straight into the muxer.
      LinkChain({mic, audioFormat, audioQueue, audioConvert, volume, audioEncoder, mux});
      // Applies a volume chosen before the build.
      SetVolume(FVolume);
    }
  }

  GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(FPipeline)));
  // The watch id is kept for Clear to remove.
  FBusWatch = gst_bus_add_watch(bus.get(), TCaptureGraphCallbacks::OnBusMessage, this);
}

void TCaptureGraph::BuildFile(const std::string& fileName) {
  Clear();
  GstElement* playbin = Make("playbin", "player");
  FPipeline = static_cast<GstElement*>(gst_object_ref_sink(playbin));
  FPlayback = true;
  GError* error = nullptr;
  // sync=true paces playback at the file's own speed, unlike live capture.
  GstElement* frames = gst_parse_bin_from_description(
      "videoconvert ! video/x-raw,format=BGR ! appsink name=frames sync=true", TRUE, &error);
  ErrorPtr owned(error);
  if (!frames) throw TPlatformError(PlatformErrorText(error ? error->message : "cannot build the player", kFail));
  GstPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(frames), "frames"));
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = TCaptureGraphCallbacks::OnNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);
  // The parsed bin becomes playbin's video sink.
  g_object_set(FPipeline, "video-sink", frames, nullptr);

  GCharPtr uri(gst_filename_to_uri(fileName.c_str(), nullptr));
  if (!uri) {
    Clear();
    throw TPlatformError(PlatformErrorText("Cannot render " + fileName, kFail));
  }
  g_object_set(FPipeline, "uri", uri.get(), nullptr);
  // Rendering the file means opening it: paused, the player has found its streams.
  if (gst_element_set_state(FPipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(FPipeline, nullptr, nullptr, kFinishTimeout) != GST_STATE_CHANGE_SUCCESS) {
    // The error text is popped before Clear destroys the bus it sits on.
    const std::string text = TakeErrorText();
    Clear();
    throw TPlatformError(PlatformErrorText(text, kFail));
  }
  GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(FPipeline)));
  FBusWatch = gst_bus_add_watch(bus.get(), TCaptureGraphCallbacks::OnBusMessage, this);
}

bool TCaptureGraph::Pause() {
  if (!FPipeline) return false;
  // An asynchronous change reports false here; only an immediate change counts as paused.
  return gst_element_set_state(FPipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_SUCCESS;
}

bool TCaptureGraph::GetPositions(TPositions& positions) const {
  if (!FPipeline) return false;
  // Frame counts are not reliably answered by the player's position query; positions
  // are kept in media time, which every file allows.
  for (GstFormat format : {GST_FORMAT_TIME}) {
    gint64 duration = 0, current = 0;
    // An unknown or zero duration returns false and leaves positions untouched.
    if (!gst_element_query_duration(FPipeline, format, &duration) || duration <= 0) continue;
    if (!gst_element_query_position(FPipeline, format, &current)) continue;
    // With only the time format tried, Frames ends up false.
    positions.Frames = format == GST_FORMAT_DEFAULT;
    positions.Duration = duration;
    positions.Stop = duration;
    // At the end of the stream the position is the stop position, exactly.
    positions.Current = FEnded ? duration : std::min<gint64>(current, duration);
    return true;
  }
  return false;
}

bool TCaptureGraph::SetPosition(int64_t position, bool frames) {
  if (!FPipeline) return false;
  const GstFormat format = frames ? GST_FORMAT_DEFAULT : GST_FORMAT_TIME;
  // Flush drops frames already queued; accurate seeks to the exact time rather than the nearest
  // keyframe.
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!gst_element_seek(FPipeline, FRate, format, flags, GST_SEEK_TYPE_SET, position, GST_SEEK_TYPE_NONE, 0))
    return false;
  // After a successful seek the stream is no longer at its end, so positions are read from the
  // player again.
  FEnded = false;
  return true;
}

bool TCaptureGraph::SetRate(double rate) {
  // A zero rate is refused; seeking from the current position changes only the speed, not where
  // playback stands.
  if (!FPipeline || rate == 0.0) return false;
  gint64 current = 0;
  if (!gst_element_query_position(FPipeline, GST_FORMAT_TIME, &current)) return false;
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!gst_element_seek(FPipeline, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, current, GST_SEEK_TYPE_NONE, 0))
    return false;
  // Kept only after success, so later SetPosition seeks repeat the same rate.
  FRate = rate;
  return true;
}

std::string TCaptureGraph::TakeErrorText() {
  GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(FPipeline)));
  // Takes the first error message still on the bus; ones the watch already handled are gone.
  MessagePtr message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
  if (!message) return "The graph could not be started";
  GError* error = nullptr;
  gst_message_parse_error(message.get(), &error, nullptr);
  ErrorPtr owned(error);
  return error ? error->message : "The graph could not be started";
}

void TCaptureGraph::Run() {
  if (!FPipeline) throw TPlatformError(PlatformErrorText("No graph to run", kFail));
  // Success and asynchronous changes pass; only an immediate failure throws, later errors arrive
  // through the bus watch.
  if (gst_element_set_state(FPipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    const std::string text = TakeErrorText();
    Clear();
    throw TPlatformError(PlatformErrorText(text, kFail));
  }
}

bool TCaptureGraph::Running() const {
  if (!FPipeline) return false;
  GstState state = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
  // A zero timeout reads the state without waiting; a pending PLAYING counts, so a just-started
  // recording still gets its end of stream.
  gst_element_get_state(FPipeline, &state, &pending, 0);
  return state == GST_STATE_PLAYING || pending == GST_STATE_PLAYING;
}

bool TCaptureGraph::Stop() {
  if (!FPipeline) return false;
  const bool wasRunning = Running();
  // Only a running recording gets end of stream; a paused or unstarted one is torn down directly.
  if (FRecording && wasRunning) {
    // avimux writes its index at end of stream: let EOS run through, bounded.
    gst_element_send_event(FPipeline, gst_event_new_eos());
    GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(FPipeline)));
    // Waits at most kFinishTimeout for end of stream or an error; the message itself is only a
    // signal to go on.
    MessagePtr done(gst_bus_timed_pop_filtered(bus.get(), kFinishTimeout,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  }
  Clear();
  return wasRunning;
}

void TCaptureGraph::Clear() {
  if (!FPipeline) return;
  // The watch goes before teardown, so no bus message reaches a half-cleared graph.
  if (FBusWatch) g_source_remove(FBusWatch);
  FBusWatch = 0;
  // The NULL state releases devices and files before the last reference is dropped.
  gst_element_set_state(FPipeline, GST_STATE_NULL);
  gst_object_unref(FPipeline);
  FPipeline = nullptr;
  FRecording = false;
  FPlayback = false;
  FEnded = false;
  // Flags are reset so the next build starts from a known state.
  FRate = 1.0;
}

void TCaptureGraph::SetVolume(int volume) {
  // Stored even without a pipeline, so the next recording build applies it.
  FVolume = volume;
  if (!FPipeline) return;
  GstPtr<GstElement> element(gst_bin_get_by_name(GST_BIN(FPipeline), "volume"));
  // 0 … 10000 maps to 0.0 … 1.0, so 5000 gives 0.5; without a named volume element nothing
  // changes.
  if (element) g_object_set(element.get(), "volume", std::clamp(volume, 0, 10000) / 10000.0, nullptr);
}

}  // namespace qelvane

/*
 * Builds and runs a GStreamer pipeline that either shows a live camera, optionally recording it to
 * an AVI file through a tee, or plays a file through playbin. Each decoded picture reaches the
 * frame handler on the streaming thread as a TVideoFrame that keeps its buffer mapped while any
 * reference lives; bus errors reach the error handlers on the main context. Build hands BuildInto
 * a graph built in locals that the members take only once every element is made and linked; Run
 * sets it playing. Stop lets a recording see end of stream before Clear sets the pipeline to NULL
 * and resets the members.
 */
#include "CaptureGraph.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>

#include "GstPtr.h"
#include "PlatformError.h"
#include "PlatformLog.h"

namespace qelvane {

namespace {

constexpr unsigned kFail = 0x80004005u;  // the generic failure code shown with platform errors
// Bounds both the wait for a recording's end of stream in Stop and the wait for a file to open in
// BuildFile.
constexpr GstClockTime kFinishTimeout = 5 * GST_SECOND;

// Every build or start failure leaves through here as a TPlatformError carrying kFail.
[[noreturn]] void Fail(const std::string& text) { throw TPlatformError(PlatformErrorText(text, kFail)); }

// Puts an element into the bin, which owns it from then on; one that is missing or cannot
// be added throws, and nothing is left behind.
GstElement* Add(GstElement* bin, GstElement* element, const std::string& what) {
  // A null element, such as a factory that could not make it, throws before the bin is touched.
  if (!element) Fail("Missing GStreamer element " + what);
  if (!gst_bin_add(GST_BIN(bin), element)) {
    // A refused element was never taken by the bin, so its floating reference is sunk and dropped
    // here rather than leaked.
    gst_object_unref(gst_object_ref_sink(element));
    Fail("Could not add " + what + " to the graph");
  }
  return element;
}

// The factory name doubles as the description in error messages.
GstElement* Add(GstElement* bin, const char* factory, const char* name = nullptr) {
  return Add(bin, gst_element_factory_make(factory, name), factory);
}

// rfind at position 0 is a starts-with test: "video/x-raw, format=YUY2" counts as raw.
bool IsRaw(const std::string& caps) { return caps.rfind("video/x-raw", 0) == 0; }
bool IsJpeg(const std::string& caps) { return caps.rfind("image/jpeg", 0) == 0; }

// Links a chain of elements that are already in a bin.
void LinkChain(std::initializer_list<GstElement*> chain) {
  // Null entries are skipped, so an absent optional element can sit in the list: {volume, nullptr,
  // mux} links volume straight to mux.
  GstElement* previous = nullptr;
  for (GstElement* e : chain) {
    if (!e) continue;
    if (previous && !gst_element_link(previous, e))
      Fail(std::string("Could not link ") + GST_ELEMENT_NAME(previous) + " to " + GST_ELEMENT_NAME(e));
    previous = e;
  }
}

// The caps are parsed before the filter is made, so a bad media type leaves nothing behind.
GstElement* AddCapsFilter(GstElement* bin, const std::string& caps) {
  // Empty caps make a filter with no caps, which passes any format.
  CapsPtr parsed;
  if (!caps.empty()) {
    parsed.reset(gst_caps_from_string(caps.c_str()));
    if (!parsed) Fail("Invalid media type " + caps);
  }
  GstElement* filter = Add(bin, "capsfilter");
  if (parsed) g_object_set(filter, "caps", parsed.get(), nullptr);
  return filter;
}

// Decodes whatever the camera's format needs into raw video: nothing for raw, jpegdec for
// MJPG, decodebin otherwise (linked once its pad appears).
GstElement* AddDecoder(GstElement* bin, const std::string& caps) {
  // Empty caps are neither raw nor JPEG, so a camera left in its own format gets decodebin.
  if (IsRaw(caps)) return nullptr;
  if (IsJpeg(caps)) return Add(bin, "jpegdec");
  return Add(bin, "decodebin");
}

void LinkThroughDecoder(GstElement* from, GstElement* decoder, GstElement* to) {
  // No decoder: the two ends are linked directly.
  if (!decoder) return LinkChain({from, to});
  LinkChain({from, decoder});
  // A direct link works for jpegdec; for decodebin it fails because its source pad only appears
  // once it has seen the stream.
  if (gst_element_link(decoder, to)) return;
  // decodebin: link its video pad when it appears.
  g_signal_connect(decoder, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer target) {
                     // The first pad added is linked to `to`'s sink; later pads find the sink
                     // linked and are left alone.
                     GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(target), "sink");
                     if (!gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
                     gst_object_unref(sink);
                   }),
                   to);
}

}  // namespace

namespace {

// The elements that write the recording's file.
bool IsRecordElement(GstObject* source) {
  // Matches the names BuildInto gives the muxer and the file sink.
  const char* name = source ? GST_OBJECT_NAME(source) : nullptr;
  return name && (std::strcmp(name, "mux") == 0 || std::strcmp(name, "recordfile") == 0);
}

}  // namespace

// Static functions registered with GStreamer; they reach the graph through the pointer passed as
// user data.
struct TCaptureGraphCallbacks {
  // Main-context thread. Whatever the handler throws stops here: it is logged, not lost
  // in GLib's dispatch.
  static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<TCaptureGraph*>(data);
    // End of stream is noted for GetPositions, which then reports the position as the full
    // duration; messages other than errors stop here.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) self->FEnded = true;
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return G_SOURCE_CONTINUE;
    const TBusError error = ReadBusError(message);
    PlatformLog(TLogLevel::Error, "graph error: " + error.Detail() + "; graph: " + self->FDescription);
    // Errors from the muxer or the file sink go to the recording handler only while recording and
    // when it is set; every other error, or any error when it is not set, goes to the general
    // handler.
    const auto& handler = self->FRecording && self->FRecordErrorHandler && IsRecordElement(GST_MESSAGE_SRC(message))
                              ? self->FRecordErrorHandler
                              : self->FErrorHandler;
    // With no handler the error is only logged.
    if (!handler) return G_SOURCE_CONTINUE;
    try {
      handler(PlatformErrorText(error.Message, kFail));
    } catch (const std::exception& e) {
      PlatformLog(TLogLevel::Error, std::string("the graph's error handler failed: ") + e.what());
    } catch (...) {
      PlatformLog(TLogLevel::Error, "the graph's error handler failed");
    }
    return G_SOURCE_CONTINUE;
  }

  // Streaming thread. After the handler has thrown once, the graph's frames go nowhere
  // until it is stopped.
  static GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<TCaptureGraph*>(data);
    // A null pull means the sink has nothing left to give, reported upstream as end of stream.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_EOS;
    // After a failure each sample is released unseen; returning OK keeps the pipeline streaming
    // instead of stopping it with an error flow.
    if (self->FHandlerFailed) {
      gst_sample_unref(sample);
      return GST_FLOW_OK;
    }
    try {
      TFramePtr frame = FrameFromSample(sample);  // takes the sample
      if (frame) {
        // The size of the newest frame is recorded before the handler sees it.
        self->FVideoWidth = frame->Format.Width;
        self->FVideoHeight = frame->Format.Height;
        if (self->FFrameHandler) self->FFrameHandler(frame);
      }
    } catch (const std::exception& e) {
      // Only the first failure is reported; see ReportHandlerFailure.
      self->ReportHandlerFailure(GST_ELEMENT(sink), e.what());
    } catch (...) {
      self->ReportHandlerFailure(GST_ELEMENT(sink), "unknown exception");
    }
    return GST_FLOW_OK;
  }
};

namespace {

// Formats outside this list give no frame; BGRA is taken as BGRx, its alpha ignored.
bool PixelFormatOf(GstVideoFormat format, TPixelFormat& pixel) {
  switch (format) {
    case GST_VIDEO_FORMAT_BGR: pixel = TPixelFormat::BGR; return true;
    case GST_VIDEO_FORMAT_RGB: pixel = TPixelFormat::RGB; return true;
    case GST_VIDEO_FORMAT_BGRx:
    case GST_VIDEO_FORMAT_BGRA: pixel = TPixelFormat::BGRx; return true;
    case GST_VIDEO_FORMAT_I420: pixel = TPixelFormat::I420; return true;
    case GST_VIDEO_FORMAT_YV12: pixel = TPixelFormat::YV12; return true;
    case GST_VIDEO_FORMAT_Y42B: pixel = TPixelFormat::I422; return true;
    case GST_VIDEO_FORMAT_Y444: pixel = TPixelFormat::I444; return true;
    case GST_VIDEO_FORMAT_NV12: pixel = TPixelFormat::NV12; return true;
    case GST_VIDEO_FORMAT_NV21: pixel = TPixelFormat::NV21; return true;
    case GST_VIDEO_FORMAT_YUY2: pixel = TPixelFormat::YUY2; return true;
    case GST_VIDEO_FORMAT_UYVY: pixel = TPixelFormat::UYVY; return true;
    default: return false;
  }
}

}  // namespace

// Adds the video meta to allocation queries reaching the sink, so upstream elements may hand over
// buffers with their own plane offsets and strides, which FrameFromSample then reads from the
// meta. The probe stays for the pad's life.
void AcceptVideoMeta(GstElement* appsink) {
  GstPtr<GstPad> pad(gst_element_get_static_pad(appsink, "sink"));
  if (!pad) return;
  gst_pad_add_probe(
      pad.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
      +[](GstPad*, GstPadProbeInfo* info, gpointer) -> GstPadProbeReturn {
        GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
        if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION &&
            !gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr))
          gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
        return GST_PAD_PROBE_OK;
      },
      nullptr, nullptr);
}

namespace {

// "deep-element-added": a video decoder with libav's thread count gets one thread.
void DecodeOnOneThread(GstBin*, GstBin*, GstElement* element, gpointer) {
  GstElementFactory* factory = gst_element_get_factory(element);
  const char* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
  // The element's class string must name both a decoder and video, for instance
  // "Codec/Decoder/Video"; others are left alone.
  if (!klass || !std::strstr(klass, "Decoder") || !std::strstr(klass, "Video")) return;
  GParamSpec* threads = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads");
  // Only set where the element has an integer "max-threads" property.
  if (threads && threads->value_type == G_TYPE_INT) g_object_set(element, "max-threads", 1, nullptr);
}

}  // namespace

void DecodeVideoOnOneThread(GstElement* bin) {
  // "deep-element-added" fires for elements added at any depth, so decoders created later inside
  // decodebin or playbin are caught too.
  g_signal_connect(bin, "deep-element-added", G_CALLBACK(DecodeOnOneThread), nullptr);
}

TFramePtr FrameFromSample(void* sampleHandle) {
  // Taken at once, so every early return below releases the sample.
  SamplePtr sample(static_cast<GstSample*>(sampleHandle));
  GstVideoInfo info;
  GstCaps* caps = gst_sample_get_caps(sample.get());
  GstBuffer* buffer = gst_sample_get_buffer(sample.get());
  // A sample without caps, a buffer or readable video info gives no frame.
  if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return nullptr;
  TFrameFormat format;
  if (!PixelFormatOf(GST_VIDEO_INFO_FORMAT(&info), format.Pixel)) return nullptr;
  format.Width = GST_VIDEO_INFO_WIDTH(&info);
  format.Height = GST_VIDEO_INFO_HEIGHT(&info);
  // A decoder may lay its planes out its own way and say so in the buffer's video meta.
  const GstVideoMeta* meta = gst_buffer_get_video_meta(buffer);
  // The buffer's video meta, when present, wins over the layout worked out from the caps.
  const auto offset = [&](int plane) { return meta ? meta->offset[plane] : GST_VIDEO_INFO_PLANE_OFFSET(&info, plane); };
  const auto stride = [&](int plane) { return meta ? meta->stride[plane] : GST_VIDEO_INFO_PLANE_STRIDE(&info, plane); };
  format.Stride = stride(0);
  // A packed format has one plane, NV12 two (only the second plane's values are set), I420 three.
  if (GST_VIDEO_INFO_N_PLANES(&info) > 1) {
    format.Offset1 = offset(1);
    format.Stride1 = stride(1);
  }
  if (GST_VIDEO_INFO_N_PLANES(&info) > 2) {
    format.Offset2 = offset(2);
    format.Stride2 = stride(2);
  }
  switch (info.colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709: format.Matrix = TYuvMatrix::BT709; break;
    case GST_VIDEO_COLOR_MATRIX_BT2020: format.Matrix = TYuvMatrix::BT2020; break;
    // Any other matrix, unknown included, is treated as BT.601.
    default: format.Matrix = TYuvMatrix::BT601; break;
  }
  // Only an explicit 0..255 range is full range; anything else is taken as limited.
  format.FullRange = info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;

  // The frame owns the sample and its mapping; both go when the last reference does.
  struct Mapped : TVideoFrame {
    SamplePtr Sample;
    GstMapInfo Map{};
    // The destructor body runs before the members are destroyed, so Sample still holds the buffer
    // while it is unmapped.
    ~Mapped() { gst_buffer_unmap(gst_sample_get_buffer(Sample.get()), &Map); }
  };
  auto frame = std::make_shared<Mapped>();
  if (!gst_buffer_map(buffer, &frame->Map, GST_MAP_READ)) return nullptr;
  frame->Sample = std::move(sample);
  // The sample moves into the frame only after a successful map, so the frame keeps alive the
  // buffer Data points into.
  frame->Data = frame->Map.data;
  frame->Length = frame->Map.size;
  frame->Format = format;
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  // Nanoseconds to seconds: a PTS of 1,500,000,000 gives 1.5; a frame without a PTS gets 0.
  frame->SampleTime = GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<double>(pts) / GST_SECOND : 0.0;
  return frame;
}

// GStreamer is initialised before any element can be made.
TCaptureGraph::TCaptureGraph() { EnsureGstInit(); }

// Stopping on destruction lets a recording still finish its file.
TCaptureGraph::~TCaptureGraph() { Stop(); }

void TCaptureGraph::ReportHandlerFailure(GstElement* sink, const char* what) {
  // exchange returns the old value, so only the first failure is logged and posted.
  if (FHandlerFailed.exchange(true)) return;
  PlatformLog(TLogLevel::Error, std::string("the frame handler threw: ") + what + "; frames stop until the graph does");
  GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, what);
  // The error goes out on the bus and reaches OnBusMessage on the main context; the sink is named
  // "frames", so it goes to the general handler.
  gst_element_post_message(sink, gst_message_new_error(GST_OBJECT(sink), error, "the frame handler threw"));
  g_error_free(error);
}

namespace {

// "<device>, <format>[, recording to <file>]", for the log.
std::string Describe(const TGraphSettings& settings) {
  std::string text = "camera \"" + settings.Video.FriendlyName() + "\", " +
                     (settings.VideoCaps.empty() ? std::string("its own format") : settings.VideoCaps);
  if (settings.Record) {
    text += ", recording to " + settings.RecordFile;
    if (settings.VideoCompressor.Valid()) text += " through " + settings.VideoCompressor.FriendlyName();
    if (settings.Audio.Valid()) text += " with sound from " + settings.Audio.FriendlyName();
  }
  return text;
}

}  // namespace

void TCaptureGraph::Build(const TGraphSettings& settings) {
  // The previous graph is released first, even when the new build then fails.
  Clear();
  const std::string description = Describe(settings);
  try {
    BuildInto(settings);
  } catch (const TPlatformError& e) {
    PlatformLog(TLogLevel::Error, std::string("cannot build the graph (") + description + "): " + e.what());
    // Logged with the description, then passed on; FDescription is set only when the build
    // succeeds.
    throw;
  }
  FDescription = description;
  PlatformLog(TLogLevel::Info, "graph built: " + FDescription);
}

// Built into locals and kept only when every element is made and linked.
void TCaptureGraph::BuildInto(const TGraphSettings& settings) {
  // The sunk reference is held by a local, so a throw anywhere below destroys the pipeline with
  // every element already added.
  GstPtr<GstElement> pipeline(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new("qelvane-capture"))));
  GstElement* bin = pipeline.get();
  // Connected before any element is added, so no decoder appears unseen.
  DecodeVideoOnOneThread(bin);

  GstElement* source = Add(bin, settings.Video.CreateElement("camera"), "camera");
  GstElement* format = AddCapsFilter(bin, settings.VideoCaps);
  GstElement* decoder = AddDecoder(bin, settings.VideoCaps);
  GstElement* convert = Add(bin, "videoconvert");
  GstElement* layouts = AddCapsFilter(bin, kFrameCaps);
  GstElement* sink = Add(bin, "appsink", "frames");
  // Frames are handed over as they arrive rather than timed by the clock; at most two wait, and
  // the oldest is dropped when the handler falls behind.
  g_object_set(sink, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
  AcceptVideoMeta(sink);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = TCaptureGraphCallbacks::OnNewSample;
  // `this` is the callbacks' user data, so the graph must outlive the pipeline; Clear releases the
  // pipeline, and the destructor calls Stop, which calls Clear.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);

  if (!settings.Record) {
    LinkChain({source, format});
    LinkThroughDecoder(format, decoder, convert);
    LinkChain({convert, layouts, sink});
  } else {
    // The tee splits the camera's stream before decoding; each branch has its own queue, and so
    // its own thread, so a slow branch does not stall the other.
    GstElement* tee = Add(bin, "tee");
    GstElement* previewQueue = Add(bin, "queue");
    GstElement* fileQueue = Add(bin, "queue");
    GstElement* mux = Add(bin, "avimux", "mux");
    GstElement* file = Add(bin, "filesink", "recordfile");
    g_object_set(file, "location", settings.RecordFile.c_str(), nullptr);
    LinkChain({source, format, tee, previewQueue});
    LinkThroughDecoder(previewQueue, decoder, convert);
    LinkChain({convert, layouts, sink});
    // With a compressor the file branch decodes a second time and encodes; without one the
    // camera's stream goes into avimux as it is.
    if (settings.VideoCompressor.Valid()) {
      GstElement* recDecoder = AddDecoder(bin, settings.VideoCaps);
      GstElement* recConvert = Add(bin, "videoconvert");
      GstElement* encoder = Add(bin, settings.VideoCompressor.CreateElement("compressor"), "compressor");
      LinkThroughDecoder(fileQueue, recDecoder, recConvert);
      LinkChain({tee, fileQueue});
      LinkChain({recConvert, encoder, mux});
    } else {
      LinkChain({tee, fileQueue, mux});
    }
    LinkChain({mux, file});
    if (settings.Audio.Valid()) {
      GstElement* mic = Add(bin, settings.Audio.CreateElement("microphone"), "microphone");
      GstElement* audioFormat = AddCapsFilter(bin, settings.AudioCaps);
      GstElement* audioQueue = Add(bin, "queue");
      GstElement* audioConvert = Add(bin, "audioconvert");
      // Named "volume" so SetVolume can find it by name.
      GstElement* volume = Add(bin, "volume", "volume");
      GstElement* audioEncoder =
          settings.AudioCompressor.Valid()
              ? Add(bin, settings.AudioCompressor.CreateElement("audiocompressor"), "audio compressor")
              : nullptr;
      // With no audio compressor the null entry is skipped and volume links straight to the muxer.
      LinkChain({mic, audioFormat, audioQueue, audioConvert, volume, audioEncoder, mux});
    }
  }

  // The members take the graph only here, after every element is made and linked.
  TBusWatch watch(bin, TCaptureGraphCallbacks::OnBusMessage, this);
  FPipeline = std::move(pipeline);
  FBusWatch = std::move(watch);
  FRecording = settings.Record;
  FRecordFile = settings.Record ? settings.RecordFile : std::string();
  // A failure of the previous graph's handler does not carry over to this one.
  FHandlerFailed = false;
  // Reapplies the stored volume; a graph without sound has no volume element, so nothing is set.
  SetVolume(FVolume);
}

void TCaptureGraph::BuildFile(const std::string& fileName) {
  Clear();
  GstPtr<GstElement> player(static_cast<GstElement*>(gst_object_ref_sink(gst_element_factory_make("playbin", "player"))));
  if (!player) Fail("Missing GStreamer element playbin");
  GError* error = nullptr;
  // The file's video ends in an appsink synced to the clock, so frames come at the file's own
  // pace, unlike the live graph's unsynced sink.
  const std::string framesDescription = std::string("videoconvert ! ") + kFrameCaps + " ! appsink name=frames sync=true";
  // TRUE gives the bin ghost pads for its unlinked pads, so playbin can link to it.
  GstElement* frames = gst_parse_bin_from_description(framesDescription.c_str(), TRUE, &error);
  ErrorPtr owned(error);
  // ErrorPtr owns the error, and its message is read before it is released.
  if (!frames) Fail(error ? error->message : "cannot build the player");
  // The player takes the floating bin.
  g_object_set(player.get(), "video-sink", frames, nullptr);
  DecodeVideoOnOneThread(player.get());
  // gst_bin_get_by_name returns a new reference, released by the GstPtr; the bin keeps its own.
  GstPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(frames), "frames"));
  AcceptVideoMeta(sink.get());
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = TCaptureGraphCallbacks::OnNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);

  // Turns a path into a file URI; a path that cannot be turned throws.
  GCharPtr uri(gst_filename_to_uri(fileName.c_str(), nullptr));
  if (!uri) Fail("Cannot render " + fileName);
  g_object_set(player.get(), "uri", uri.get(), nullptr);
  // Rendering the file means opening it: paused, the player has found its streams.
  FPipeline = std::move(player);
  FPlayback = true;
  FHandlerFailed = false;
  FDescription = "file " + fileName;
  // Waits up to five seconds to reach PAUSED; an asynchronous change still pending at the timeout
  // counts as failure too.
  if (gst_element_set_state(FPipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(FPipeline.get(), nullptr, nullptr, kFinishTimeout) != GST_STATE_CHANGE_SUCCESS)
    FailStart("Cannot render " + fileName);
  // The watch is added only after opening, so an error while opening stays on the bus for
  // FailStart to pop.
  FBusWatch = TBusWatch(FPipeline.get(), TCaptureGraphCallbacks::OnBusMessage, this);
  PlatformLog(TLogLevel::Info, "graph built: " + FDescription);
}

bool TCaptureGraph::Pause() {
  if (!FPipeline) return false;
  // A change that completes asynchronously returns false here.
  return gst_element_set_state(FPipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_SUCCESS;
}

bool TCaptureGraph::GetPositions(TPositions& positions) const {
  if (!FPipeline) return false;
  // Frame counts are not reliably answered by the player's position query; positions
  // are kept in media time, which every file allows.
  for (GstFormat format : {GST_FORMAT_TIME}) {
    gint64 duration = 0, current = 0;
    // A file whose duration is unknown or zero gives no positions.
    if (!gst_element_query_duration(FPipeline.get(), format, &duration) || duration <= 0) continue;
    if (!gst_element_query_position(FPipeline.get(), format, &current)) continue;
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
  // Frames map to GST_FORMAT_DEFAULT, which counts video frames.
  const GstFormat format = frames ? GST_FORMAT_DEFAULT : GST_FORMAT_TIME;
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  // A flushing, accurate seek at the current rate; the stop position is left as it is.
  if (!gst_element_seek(FPipeline.get(), FRate, format, flags, GST_SEEK_TYPE_SET, position, GST_SEEK_TYPE_NONE, 0))
    return false;
  // A seek away from the end clears the end-of-stream mark.
  FEnded = false;
  return true;
}

bool TCaptureGraph::SetRate(double rate) {
  // Rate zero is refused.
  if (!FPipeline || rate == 0.0) return false;
  gint64 current = 0;
  if (!gst_element_query_position(FPipeline.get(), GST_FORMAT_TIME, &current)) return false;
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  // Seeking to the current position carries the new rate; FRate changes only when the seek is
  // accepted.
  if (!gst_element_seek(FPipeline.get(), rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, current, GST_SEEK_TYPE_NONE, 0))
    return false;
  FRate = rate;
  return true;
}

void TCaptureGraph::FailStart(const std::string& fallback) {
  // The pipeline's own error, when the bus holds one, explains better than the fallback.
  const TBusError error = PopBusError(FPipeline.get());
  PlatformLog(TLogLevel::Error,
              "cannot start the graph (" + FDescription + "): " + (error.Empty() ? fallback : error.Detail()));
  // Cleared before throwing, so a failed start leaves no graph; the log above uses FDescription
  // before Clear empties it.
  Clear();
  Fail(error.Empty() ? fallback : error.Message);
}

void TCaptureGraph::Run() {
  if (!FPipeline) Fail("No graph to run");
  // Only an outright failure fails: an asynchronous change still counts as started.
  if (gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    FailStart("The graph could not be started");
  PlatformLog(TLogLevel::Info, "graph started: " + FDescription);
}

bool TCaptureGraph::Running() const {
  if (!FPipeline) return false;
  GstState state = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
  // A zero timeout reads the state without waiting; a pending change to PLAYING counts as running.
  gst_element_get_state(FPipeline.get(), &state, &pending, 0);
  return state == GST_STATE_PLAYING || pending == GST_STATE_PLAYING;
}

bool TCaptureGraph::Stop() {
  if (!FPipeline) return false;
  const bool wasRunning = Running();
  // Only a running recording is sent end of stream; a graph that never played has nothing to
  // finish.
  if (FRecording && wasRunning) {
    // avimux writes its index at end of stream: let EOS run through, bounded.
    gst_element_send_event(FPipeline.get(), gst_event_new_eos());
    GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(FPipeline.get())));
    // Waits at most kFinishTimeout for the end of stream or an error, taking that message off the
    // bus.
    MessagePtr done(gst_bus_timed_pop_filtered(bus.get(), kFinishTimeout,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (!done)
      PlatformLog(TLogLevel::Warning, "the recording did not finish within 5 s; its file may lack an index: " +
                                          FDescription);
    else if (GST_MESSAGE_TYPE(done.get()) == GST_MESSAGE_ERROR)
      PlatformLog(TLogLevel::Error, "the recording failed while finishing: " + ReadBusError(done.get()).Detail());
  }
  PlatformLog(TLogLevel::Info, std::string(wasRunning ? "graph stopped: " : "graph released: ") + FDescription);
  Clear();
  // Returns whether the graph was running, after releasing it either way.
  return wasRunning;
}

void TCaptureGraph::Clear() {
  if (!FPipeline) return;
  // The watch goes first, so no bus callback runs while the pipeline is torn down.
  FBusWatch.Reset();
  // Setting NULL stops the streaming threads before the last reference goes.
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
  FPipeline.reset();
  FRecording = false;
  FRecordFile.clear();
  FPlayback = false;
  FEnded = false;
  // The rate returns to normal for the next graph; FVolume is kept on purpose, and SetVolume
  // reapplies it.
  FRate = 1.0;
  FDescription.clear();
}

void TCaptureGraph::SetVolume(int volume) {
  FVolume = volume;
  if (!FPipeline) return;
  GstPtr<GstElement> element(gst_bin_get_by_name(GST_BIN(FPipeline.get()), "volume"));
  // 0..10000 maps onto 0.0..1.0: 2500 gives 0.25, and 12000 is held to 1.0.
  if (element) g_object_set(element.get(), "volume", std::clamp(volume, 0, 10000) / 10000.0, nullptr);
}

}  // namespace qelvane

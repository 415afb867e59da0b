// A GstPushSrc that draws TScriptedScene frames. Raw BGR is drawn straight into the
// outgoing buffer; other formats are drawn into one BGR picture kept per negotiated size
// and converted (GstVideoConverter) or compressed (TJpegEncoder) into the buffer.
#include "SceneSource.h"

#include <gst/base/gstpushsrc.h>
#include <gst/video/video.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ClipScene.h"
#include "DoorClips.h"
#include "JpegEncoder.h"
#include "ScriptedScene.h"

namespace qelvane {
namespace {

// The default of the quality property and the first value of JpegQuality. It is read only when a
// JPEG format is negotiated.
constexpr int kDefaultJpegQuality = 75;

// A buffer that holds any JPEG picture of this size: far above what quality 75 needs for
// camera pictures, plus room for the headers.
size_t JpegCapacity(int width, int height) { return static_cast<size_t>(width) * height * 3 / 2 + 4096; }

// Per negotiated format: what fill needs besides the outgoing buffer.
struct TSceneFormat {
  bool Jpeg = false;
  GstVideoInfo Out{};  // raw output, or for JPEG the geometry and rate
  GstVideoInfo Bgr{};  // the picture the scene is drawn into when it is not the output
  std::vector<uint8_t> Picture;
  // Wraps Picture with no free function, so Picture owns the bytes. Picture must not be resized
  // while this buffer lives.
  GstBuffer* PictureBuffer = nullptr;  // wraps Picture without copying
  GstVideoConverter* Converter = nullptr;
  std::unique_ptr<TJpegEncoder> Encoder;
  std::vector<uint8_t> Compressed;  // the encoder's output, kept between frames

  // The body runs before the members are destroyed, so the wrapping buffer is released while
  // Picture's bytes still exist.
  ~TSceneFormat() {
    if (Converter) gst_video_converter_free(Converter);
    if (PictureBuffer) gst_buffer_unref(PictureBuffer);
  }
};

// Allocated in instance init and deleted in Finalize; every callback reaches it through
// Self(...)->State.
struct TSceneSrcState {
  TScriptedScene Scene;
  std::unique_ptr<TClipScene> Clip;  // a door clip drawn instead of the scene, when named
  std::unique_ptr<TSceneFormat> Format;
  // Counts the frames filled since Start; it gives each buffer's PTS, duration and offsets.
  guint64 Frame = 0;
  // Properties; they take effect at the next negotiation.
  std::atomic<int> JpegQuality{kDefaultJpegQuality};
  std::atomic<bool> OptimizeCoding{false};
  std::atomic<bool> Lamp{false};  // takes effect at the next start
  std::atomic<bool> Door{false};  // the door scene; takes effect at the next start
  std::string ClipName;           // a door clip's name (under the object's lock); ditto
  // The failure round this source has already answered (see FailSceneSources).
  unsigned FailRound = 0;
};

// Raised by FailSceneSources: each running source fails once per round.
std::atomic<unsigned> gFailRound{0};

}  // namespace
}  // namespace qelvane

// The GstPushSrc parent comes first, so GObject and GStreamer casts of this struct reach the base
// class.
struct QelvaneSceneSrc {
  GstPushSrc Parent;
  qelvane::TSceneSrcState* State;
};

struct QelvaneSceneSrcClass {
  GstPushSrcClass ParentClass;
};

// Defines qelvane_scene_src_get_type and qelvane_scene_src_parent_class; every chain-up below goes
// through that parent class.
G_DEFINE_TYPE(QelvaneSceneSrc, qelvane_scene_src, GST_TYPE_PUSH_SRC)

namespace qelvane {
namespace {

// GObject property ids must be nonzero, so PROP_0 only takes the zero.
enum { PROP_0, PROP_IS_LIVE, PROP_QUALITY, PROP_OPTIMIZE_CODING, PROP_LAMP, PROP_DOOR, PROP_CLIP };

// Offers raw BGR, YUY2 or I420, or JPEG, at 1 to 16384 pixels each way and any positive rate.
// Fixate prefers the first structure.
GstStaticPadTemplate SrcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) { BGR, YUY2, I420 }, width = (int) [ 1, 16384 ], "
                    "height = (int) [ 1, 16384 ], framerate = (fraction) [ 1/2147483647, 2147483647/1 ]; "
                    "image/jpeg, width = (int) [ 1, 16384 ], height = (int) [ 1, 16384 ], "
                    "framerate = (fraction) [ 1/2147483647, 2147483647/1 ]"));

QelvaneSceneSrc* Self(gpointer object) { return reinterpret_cast<QelvaneSceneSrc*>(object); }

// Gives the start of a frame as frame × GST_SECOND × FPS_D / FPS_N, scaled in 64 bits without
// overflow and rounded down: at 30/1, frame 3 gives 100 ms; at 30000/1001, frame 1 gives 33366666
// ns.
GstClockTime FrameTime(const GstVideoInfo& info, guint64 frame) {
  return gst_util_uint64_scale(frame, GST_SECOND * static_cast<guint64>(GST_VIDEO_INFO_FPS_D(&info)),
                               static_cast<guint64>(GST_VIDEO_INFO_FPS_N(&info)));
}

// Numeric properties are atomic stores; the clip name is a std::string, so it is written under the
// object lock that Start also takes to copy it.
void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  TSceneSrcState& state = *Self(object)->State;
  switch (id) {
    case PROP_IS_LIVE: gst_base_src_set_live(GST_BASE_SRC(object), g_value_get_boolean(value)); break;
    // Only SetCaps reads this, so a new quality reaches the encoder at the next negotiation.
    case PROP_QUALITY: state.JpegQuality = g_value_get_int(value); break;
    case PROP_OPTIMIZE_CODING: state.OptimizeCoding = g_value_get_boolean(value); break;
    case PROP_LAMP: state.Lamp = g_value_get_boolean(value); break;
    case PROP_DOOR: state.Door = g_value_get_boolean(value); break;
    case PROP_CLIP: {
      const char* name = g_value_get_string(value);
      GST_OBJECT_LOCK(object);
      state.ClipName = name ? name : "";
      GST_OBJECT_UNLOCK(object);
      break;
    }
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  const TSceneSrcState& state = *Self(object)->State;
  switch (id) {
    case PROP_IS_LIVE: g_value_set_boolean(value, gst_base_src_is_live(GST_BASE_SRC(object))); break;
    case PROP_QUALITY: g_value_set_int(value, state.JpegQuality); break;
    case PROP_OPTIMIZE_CODING: g_value_set_boolean(value, state.OptimizeCoding); break;
    case PROP_LAMP: g_value_set_boolean(value, state.Lamp); break;
    case PROP_DOOR: g_value_set_boolean(value, state.Door); break;
    case PROP_CLIP:
      GST_OBJECT_LOCK(object);
      // g_value_set_string copies the text, so holding the lock only while copying is enough.
      g_value_set_string(value, state.ClipName.c_str());
      GST_OBJECT_UNLOCK(object);
      break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
}

// Deleting State destroys the format (converter, wrapped buffer, encoder) and any clip scene
// before the parent class finalizes.
void Finalize(GObject* object) {
  delete Self(object)->State;
  G_OBJECT_CLASS(qelvane_scene_src_parent_class)->finalize(object);
}

// Without other wishes downstream: the first listed format at 640×480, 30 frames/s.
GstCaps* Fixate(GstBaseSrc* src, GstCaps* caps) {
  // Truncating keeps only the first structure, so without downstream preferences raw BGR wins.
  // Each field is then moved nearest to 640×480 at 30/1.
  caps = gst_caps_truncate(gst_caps_make_writable(caps));
  GstStructure* s = gst_caps_get_structure(caps, 0);
  gst_structure_fixate_field_nearest_int(s, "width", 640);
  gst_structure_fixate_field_nearest_int(s, "height", 480);
  gst_structure_fixate_field_nearest_fraction(s, "framerate", 30, 1);
  // JPEG caps have no format field; for raw caps this picks the first format in the remaining
  // list.
  if (gst_structure_has_field(s, "format")) gst_structure_fixate_field(s, "format");
  return GST_BASE_SRC_CLASS(qelvane_scene_src_parent_class)->fixate(src, caps);
}

// Builds BGR video info with the JPEG caps' size and rate, so the picture drawn before encoding
// gets BGR plane sizes and strides. Caps without a positive rate are rejected.
bool JpegInfo(GstCaps* caps, GstVideoInfo& info) {
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  int width = 0, height = 0, fpsN = 0, fpsD = 1;
  if (!gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height) ||
      !gst_structure_get_fraction(s, "framerate", &fpsN, &fpsD) || fpsN <= 0 || fpsD <= 0)
    return false;
  gst_video_info_set_format(&info, GST_VIDEO_FORMAT_BGR, static_cast<guint>(width), static_cast<guint>(height));
  GST_VIDEO_INFO_FPS_N(&info) = fpsN;
  GST_VIDEO_INFO_FPS_D(&info) = fpsD;
  return true;
}

// Builds a whole new format first and installs it only at the end. On any failure the new one is
// freed and the old Format stays.
gboolean SetCaps(GstBaseSrc* src, GstCaps* caps) {
  auto format = std::make_unique<TSceneFormat>();
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  format->Jpeg = gst_structure_has_name(s, "image/jpeg");
  if (format->Jpeg ? !JpegInfo(caps, format->Out) : !gst_video_info_from_caps(&format->Out, caps)) return FALSE;
  // FrameTime divides by FPS_N, so a rate of 0/1 is refused here.
  if (GST_VIDEO_INFO_FPS_N(&format->Out) <= 0) return FALSE;

  const GstVideoInfo& out = format->Out;
  // An intermediate BGR picture is needed whenever the output is not raw BGR: it is the
  // converter's input or the encoder's input.
  if (format->Jpeg || GST_VIDEO_INFO_FORMAT(&out) != GST_VIDEO_FORMAT_BGR) {
    gst_video_info_set_format(&format->Bgr, GST_VIDEO_FORMAT_BGR, GST_VIDEO_INFO_WIDTH(&out), GST_VIDEO_INFO_HEIGHT(&out));
    GST_VIDEO_INFO_FPS_N(&format->Bgr) = GST_VIDEO_INFO_FPS_N(&out);
    GST_VIDEO_INFO_FPS_D(&format->Bgr) = GST_VIDEO_INFO_FPS_D(&out);
    format->Picture.resize(GST_VIDEO_INFO_SIZE(&format->Bgr));
    format->PictureBuffer = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, format->Picture.data(),
                                                        format->Picture.size(), 0, format->Picture.size(), nullptr, nullptr);
  }
  if (format->Jpeg) {
    const TSceneSrcState& state = *Self(src)->State;
    // Quality and optimize-coding are fixed into the encoder here, which is why changing them only
    // takes effect at the next negotiation.
    format->Encoder = std::make_unique<TJpegEncoder>(state.JpegQuality, state.OptimizeCoding);
  } else if (GST_VIDEO_INFO_FORMAT(&out) != GST_VIDEO_FORMAT_BGR) {
    // Converts the BGR picture to YUY2 or I420; if none can be made, negotiation fails.
    format->Converter = gst_video_converter_new(&format->Bgr, &format->Out, nullptr);
    if (!format->Converter) return FALSE;
  }
  // Replacing the old format frees its converter, wrapped buffer and encoder.
  Self(src)->State->Format = std::move(format);
  return TRUE;
}

// Raw frames come from a video buffer pool; JPEG frames vary in size, so each is a plain
// buffer from the allocator (see Alloc).
gboolean DecideAllocation(GstBaseSrc* src, GstQuery* query) {
  const TSceneFormat* format = Self(src)->State->Format.get();
  if (!format) return FALSE;
  // With no pool left in the query, the base class hands out buffers through Alloc, each big
  // enough for any JPEG picture.
  if (format->Jpeg) {
    while (gst_query_get_n_allocation_pools(query) > 0) gst_query_remove_nth_allocation_pool(query, 0);
    return GST_BASE_SRC_CLASS(qelvane_scene_src_parent_class)->decide_allocation(src, query);
  }
  GstCaps* caps = nullptr;
  gst_query_parse_allocation(query, &caps, nullptr);
  GstBufferPool* pool = nullptr;
  // A raw BGR 640×480 frame has a stride of 1920 bytes, so 921600 bytes; a larger size proposed
  // downstream wins.
  guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&format->Out)), min = 0, max = 0;
  const bool update = gst_query_get_n_allocation_pools(query) > 0;
  if (update) {
    guint proposed = 0;
    gst_query_parse_nth_allocation_pool(query, 0, &pool, &proposed, &min, &max);
    size = MAX(size, proposed);
  }
  // Downstream's first proposed pool is reused when it exists; otherwise a new video buffer pool
  // is made.
  if (!pool) pool = gst_video_buffer_pool_new();
  GstStructure* config = gst_buffer_pool_get_config(pool);
  gst_buffer_pool_config_set_params(config, caps, size, min, max);
  // Video meta is turned on only when downstream supports it; FillRaw then writes with the pool's
  // strides.
  if (gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr))
    gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
  gst_buffer_pool_set_config(pool, config);
  if (update)
    gst_query_set_nth_allocation_pool(query, 0, pool, size, min, max);
  else
    gst_query_add_allocation_pool(query, pool, size, min, max);
  // Gives back the reference from the query parse or from gst_video_buffer_pool_new; the query
  // keeps its own.
  gst_object_unref(pool);
  return GST_BASE_SRC_CLASS(qelvane_scene_src_parent_class)->decide_allocation(src, query);
}

GstFlowReturn Alloc(GstBaseSrc* src, guint64 offset, guint length, GstBuffer** buffer) {
  const TSceneFormat* format = Self(src)->State->Format.get();
  if (format && format->Jpeg) {
    const GstVideoInfo& out = format->Out;
    *buffer = gst_buffer_new_allocate(nullptr, JpegCapacity(GST_VIDEO_INFO_WIDTH(&out), GST_VIDEO_INFO_HEIGHT(&out)), nullptr);
    return *buffer ? GST_FLOW_OK : GST_FLOW_ERROR;
  }
  return GST_BASE_SRC_CLASS(qelvane_scene_src_parent_class)->alloc(src, offset, length, buffer);
}

// A door clip, when Start made one, is drawn instead of the scripted scene.
void Draw(TSceneSrcState& state, double t, uint8_t* bgr, int width, int height, int stride) {
  if (state.Clip)
    state.Clip->Render(t, bgr, width, height, stride);
  else
    state.Scene.Render(t, bgr, width, height, stride);
}

bool FillRaw(TSceneSrcState& state, GstBuffer* buffer, double t) {
  TSceneFormat& format = *state.Format;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &format.Out, buffer, GST_MAP_WRITE)) return false;
  const int width = GST_VIDEO_FRAME_WIDTH(&frame), height = GST_VIDEO_FRAME_HEIGHT(&frame);
  bool ok = true;
  // Raw BGR output is drawn straight into plane 0, with the mapped frame's stride, which can
  // differ from the default one.
  if (!format.Converter) {
    Draw(state, t, static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), width, height,
         GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
  } else {
    Draw(state, t, format.Picture.data(), width, height, GST_VIDEO_INFO_PLANE_STRIDE(&format.Bgr, 0));
    GstVideoFrame picture;
    // The wrapped picture is mapped as a video frame so the converter can read it with BGR
    // strides.
    ok = gst_video_frame_map(&picture, &format.Bgr, format.PictureBuffer, GST_MAP_READ);
    if (ok) {
      gst_video_converter_frame(format.Converter, &picture, &frame);
      gst_video_frame_unmap(&picture);
    }
  }
  gst_video_frame_unmap(&frame);
  return ok;
}

bool FillJpeg(TSceneSrcState& state, GstBuffer* buffer, double t) {
  TSceneFormat& format = *state.Format;
  const int width = GST_VIDEO_INFO_WIDTH(&format.Bgr), height = GST_VIDEO_INFO_HEIGHT(&format.Bgr);
  const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&format.Bgr, 0);
  Draw(state, t, format.Picture.data(), width, height, stride);
  std::string error;
  if (!format.Encoder->Encode(format.Picture.data(), width, height, stride, format.Compressed, error)) return false;
  // A picture that does not fit the buffer from Alloc fails the frame instead of being cut short.
  if (format.Compressed.size() > gst_buffer_get_size(buffer)) return false;
  gst_buffer_fill(buffer, 0, format.Compressed.data(), format.Compressed.size());
  gst_buffer_set_size(buffer, static_cast<gssize>(format.Compressed.size()));
  return true;
}

GstFlowReturn Fill(GstPushSrc* src, GstBuffer* buffer) {
  TSceneSrcState& state = *Self(src)->State;
  if (!state.Format) return GST_FLOW_NOT_NEGOTIATED;
  // FailSceneSources raises gFailRound; each source fails once on its first Fill after a raise,
  // however many raises came in between, then goes on drawing.
  if (state.FailRound != gFailRound.load()) {
    state.FailRound = gFailRound.load();
    GST_ELEMENT_ERROR(src, RESOURCE, READ, ("Could not read from resource."), ("the scene source was told to fail"));
    return GST_FLOW_ERROR;
  }
  const GstVideoInfo& out = state.Format->Out;
  // Times come from the frame count, not the clock. At 30/1, frame 45 has PTS 1.5 s, and the scene
  // is drawn at t = 1.5.
  const GstClockTime pts = FrameTime(out, state.Frame);
  const double t = static_cast<double>(pts) / GST_SECOND;
  if (!(state.Format->Jpeg ? FillJpeg(state, buffer, t) : FillRaw(state, buffer, t))) {
    GST_ELEMENT_ERROR(src, RESOURCE, FAILED, ("Could not draw frame %" G_GUINT64_FORMAT, state.Frame), (nullptr));
    return GST_FLOW_ERROR;
  }
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DTS(buffer) = pts;
  // Each duration is the difference of two frame starts, so durations add up without drift. At
  // 30000/1001, frame 0 lasts 33366666 ns and frame 1 lasts 33366667 ns.
  GST_BUFFER_DURATION(buffer) = FrameTime(out, state.Frame + 1) - pts;
  GST_BUFFER_OFFSET(buffer) = state.Frame;
  GST_BUFFER_OFFSET_END(buffer) = state.Frame + 1;
  ++state.Frame;
  return GST_FLOW_OK;
}

// A live source is synchronised on each buffer's own time span, as a camera would be.
void GetTimes(GstBaseSrc* src, GstBuffer* buffer, GstClockTime* start, GstClockTime* end) {
  *start = *end = GST_CLOCK_TIME_NONE;
  // A source that is not live returns no times, so the base class pushes frames without waiting on
  // the clock.
  if (!gst_base_src_is_live(src)) return;
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  if (!GST_CLOCK_TIME_IS_VALID(pts)) return;
  *start = pts;
  if (GST_BUFFER_DURATION_IS_VALID(buffer)) *end = pts + GST_BUFFER_DURATION(buffer);
}

gboolean Query(GstBaseSrc* src, GstQuery* query) {
  const TSceneFormat* format = Self(src)->State->Format.get();
  // Reports one frame duration as minimum latency (33.3 ms at 30/1) and no maximum. Before
  // negotiation, the base class answers.
  if (GST_QUERY_TYPE(query) == GST_QUERY_LATENCY && format) {
    // A frame is ready one frame duration after its time starts.
    gst_query_set_latency(query, gst_base_src_is_live(src), FrameTime(format->Out, 1), GST_CLOCK_TIME_NONE);
    return TRUE;
  }
  return GST_BASE_SRC_CLASS(qelvane_scene_src_parent_class)->query(src, query);
}

gboolean Start(GstBaseSrc* src) {
  GST_OBJECT_LOCK(src);
  // Copies the name under the same lock SetProperty uses, then works only on the copy.
  const std::string clipName = Self(src)->State->ClipName;
  GST_OBJECT_UNLOCK(src);
  // Drops any clip from an earlier run, so an empty name goes back to the scripted scene.
  Self(src)->State->Clip.reset();
  if (!clipName.empty()) {
    const TClip* clip = FindDoorClip(clipName);
    // An unknown clip name fails the start with a not-found error.
    if (!clip) {
      GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND, ("No door clip named \"%s\".", clipName.c_str()), (nullptr));
      return FALSE;
    }
    Self(src)->State->Clip = std::make_unique<TClipScene>(*clip);
  }
  Self(src)->State->Frame = 0;
  Self(src)->State->Scene.SetLamp(Self(src)->State->Lamp);
  Self(src)->State->Scene.SetDoor(Self(src)->State->Door);
  // Rounds raised before this start are taken as already answered, so a restarted source does not
  // fail at once.
  Self(src)->State->FailRound = gFailRound.load();
  return TRUE;
}

// Without a format, Fill returns not-negotiated and DecideAllocation fails until caps are set
// again.
gboolean Stop(GstBaseSrc* src) {
  Self(src)->State->Format.reset();
  return TRUE;
}

}  // namespace
}  // namespace qelvane

static void qelvane_scene_src_class_init(QelvaneSceneSrcClass* klass) {
  using namespace qelvane;
  GObjectClass* objectClass = G_OBJECT_CLASS(klass);
  objectClass->set_property = SetProperty;
  objectClass->get_property = GetProperty;
  objectClass->finalize = Finalize;
  // The default TRUE matches what instance init sets.
  g_object_class_install_property(
      objectClass, PROP_IS_LIVE,
      g_param_spec_boolean("is-live", "Is live", "Pace frames by the clock like a camera", TRUE,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      objectClass, PROP_QUALITY,
      g_param_spec_int("quality", "Quality", "JPEG quality of image/jpeg frames", 1, 100, kDefaultJpegQuality,
                       static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      objectClass, PROP_OPTIMIZE_CODING,
      g_param_spec_boolean("optimize-coding", "Optimize coding",
                           "Smaller image/jpeg frames through Huffman tables made for each frame", FALSE,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      objectClass, PROP_LAMP,
      g_param_spec_boolean("lamp", "Lamp", "A light switched on and off in every cycle, while nobody is there", FALSE,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      objectClass, PROP_DOOR,
      g_param_spec_boolean("door", "Door",
                           "Two people come in by the door on the right and go out again, one after the other", FALSE,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      objectClass, PROP_CLIP,
      g_param_spec_string("clip", "Clip", "A door clip to play instead of the scene, by name (DoorClips.h)", "",
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));

  GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(elementClass, "Qelvane scripted scene source", "Source/Video",
                                        "A still room that a visitor walks into every 20 seconds", "Qelvane");
  gst_element_class_add_static_pad_template(elementClass, &SrcTemplate);

  GstBaseSrcClass* baseClass = GST_BASE_SRC_CLASS(klass);
  baseClass->fixate = Fixate;
  baseClass->set_caps = SetCaps;
  baseClass->decide_allocation = DecideAllocation;
  baseClass->get_times = GetTimes;
  baseClass->query = Query;
  baseClass->start = Start;
  baseClass->stop = Stop;
  baseClass->alloc = Alloc;
  // Fill produces every frame; the base class calls the other virtual methods around it for
  // negotiation, allocation, timing and start and stop.
  GST_PUSH_SRC_CLASS(klass)->fill = Fill;
}

static void qelvane_scene_src_init(QelvaneSceneSrc* self) {
  self->State = new qelvane::TSceneSrcState();
  // Time format, so segments and buffer times are in nanoseconds, as FrameTime gives them.
  gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
  gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
}

namespace qelvane {

bool RegisterSceneSource() {
  // A local static registers the element once, even with calls from several threads. A null plugin
  // registers it for this process only.
  static const bool registered = gst_element_register(nullptr, "qelvanescenesrc", GST_RANK_NONE, qelvane_scene_src_get_type());
  return registered;
}

// Each running source fails on its next Fill; see the round check in Fill and Start.
void FailSceneSources() { ++gFailRound; }

}  // namespace qelvane

// The virtual camera through GStreamer: the device as the monitor lists it, frames of
// each offered media type through the element it creates, live pacing, and the scene's
// alarms through the capture path's own conversions.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "VirtualCamera.h"
#include "scene_alarms.h"

namespace qelvane {
namespace {

// Every suite built on this fixture, the two parameterised ones included, runs this set-up once
// before its tests; FindCamera is static so those suites can call it as well.
class VirtualCameraTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Null argc and argv mean no command-line options are parsed.
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(RegisterVirtualCameras());
  }

  // The virtual camera as the device monitor lists it, or null.
  static GstDevice* FindCamera() {
    // The monitor is never started, so asking it for devices makes GStreamer probe its providers
    // once.
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    // A null caps filter accepts a video source of any media type.
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    GstDevice* camera = nullptr;
    for (GList* item = devices; item; item = item->next) {
      GstDevice* device = GST_DEVICE(item->data);
      gchar* name = gst_device_get_display_name(device);
      // Only the first device with the camera's name is kept, and it gets its own reference
      // because the list's references are dropped below. The caller owns the returned device and
      // must unref it.
      if (!camera && std::string(name) == kVirtualCameraName) camera = GST_DEVICE(gst_object_ref(device));
      g_free(name);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return camera;
  }
};

// A pipeline with an appsink named "sink", torn down on destruction.
class TPipeline {
 public:
  // Takes over the pipeline reference, which the destructor releases.
  explicit TPipeline(GstElement* pipeline) : FPipeline(pipeline) {}
  explicit TPipeline(const std::string& description) : TPipeline(gst_parse_launch(description.c_str(), nullptr)) {}
  // The sink reference is dropped first. The pipeline is then set to NULL, which stops its
  // streaming threads before the last reference goes.
  ~TPipeline() {
    if (FSink) gst_object_unref(FSink);
    gst_element_set_state(FPipeline, GST_STATE_NULL);
    gst_object_unref(FPipeline);
  }
  // A copy would unref the same pipeline and sink a second time.
  TPipeline(const TPipeline&) = delete;
  TPipeline& operator=(const TPipeline&) = delete;

  // An asynchronous state change counts as success, so a negotiation failure shows up later on the
  // bus (see Error), not here.
  bool Play() { return gst_element_set_state(FPipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE; }
  // The next frame, or null at the end of the stream or after 10 s.
  GstSample* Pull() {
    // Looked up once and cached. gst_bin_get_by_name returns a new reference, which the destructor
    // releases; an element named "sink" that is an appsink must exist.
    if (!FSink) FSink = gst_bin_get_by_name(GST_BIN(FPipeline), "sink");
    // Returns null either at end of stream or after the timeout. A sample that is returned belongs
    // to the caller.
    return gst_app_sink_try_pull_sample(GST_APP_SINK(FSink), 10 * GST_SECOND);
  }
  // The first error message posted within 10 s, or an empty text.
  std::string Error() {
    GstBus* bus = gst_element_get_bus(FPipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GST_MESSAGE_ERROR);
    std::string text;
    if (message) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      // A message whose error cannot be parsed still gives a non-empty text, so an empty result
      // means no error arrived in time.
      text = error ? error->message : "error";
      g_clear_error(&error);
      gst_message_unref(message);
    }
    gst_object_unref(bus);
    return text;
  }
  GstElement* Get() const { return FPipeline; }

 private:
  GstElement* FPipeline;
  GstElement* FSink = nullptr;
};

// A second and third registration still report success, and the camera stays discoverable
// afterwards.
TEST_F(VirtualCameraTest, RegisteringTwiceIsHarmless) {
  EXPECT_TRUE(RegisterVirtualCameras());
  EXPECT_TRUE(RegisterVirtualCameras());
  GstDevice* camera = FindCamera();
  ASSERT_NE(camera, nullptr);
  gst_object_unref(camera);
}

TEST_F(VirtualCameraTest, MonitorListsTheCameraWithItsMediaTypes) {
  GstDevice* camera = FindCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(gst_device_has_classes(camera, "Video/Source"));

  // The caps are compared structure by structure and in order, so the device must offer its three
  // formats in exactly this order.
  GstCaps* caps = gst_device_get_caps(camera);
  ASSERT_NE(caps, nullptr);
  const char* expected[] = {"video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)30/1",
                            "image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction)30/1",
                            "video/x-raw, format=(string)YUY2, width=(int)320, height=(int)240, framerate=(fraction)30/1"};
  // The size is checked first, so every index in the loop exists.
  ASSERT_EQ(gst_caps_get_size(caps), 3U);
  for (guint i = 0; i < 3; ++i) {
    GstStructure* wanted = gst_structure_from_string(expected[i], nullptr);
    EXPECT_TRUE(gst_structure_is_equal(gst_caps_get_structure(caps, i), wanted)) << i;
    gst_structure_free(wanted);
  }
  gst_caps_unref(caps);

  GstStructure* properties = gst_device_get_properties(camera);
  ASSERT_NE(properties, nullptr);
  EXPECT_STREQ(gst_structure_get_string(properties, "device.api"), "qelvane-virtual");
  gst_structure_free(properties);
  gst_object_unref(camera);
}

// Name becomes the test name, and Caps is the capsfilter string. Jpeg inserts jpegdec. Width and
// Height are what the delivered sample must have.
struct TMediaCase {
  const char* Name;
  const char* Caps;
  bool Jpeg;
  int Width, Height;
};

class VirtualCameraMediaTest : public VirtualCameraTest, public ::testing::WithParamInterface<TMediaCase> {};

// device element ! capsfilter [! jpegdec] ! appsink: a few frames of the chosen size, with
// frame-numbered timestamps.
TEST_P(VirtualCameraMediaTest, DeliversFramesOfTheChosenType) {
  const TMediaCase& c = GetParam();
  GstDevice* camera = FindCamera();
  ASSERT_NE(camera, nullptr);
  // The element keeps working after the device reference is dropped on the next line.
  GstElement* source = gst_device_create_element(camera, "camera");
  gst_object_unref(camera);
  ASSERT_NE(source, nullptr);
  constexpr int frames = 5;
  // A non-live source ignores the clock. Five buffers then end of stream end the pull loop with
  // null, so it does not have to wait for the timeout.
  g_object_set(source, "is-live", FALSE, "num-buffers", frames, nullptr);

  TPipeline run(gst_pipeline_new(nullptr));
  GstElement* pipeline = run.Get();
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstCaps* caps = gst_caps_from_string(c.Caps);
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  GstElement* decoder = c.Jpeg ? gst_element_factory_make("jpegdec", nullptr) : nullptr;
  GstElement* sink = gst_element_factory_make("appsink", "sink");
  // With sync off, the appsink hands buffers on without waiting for their timestamps.
  g_object_set(sink, "sync", FALSE, nullptr);
  // The decoder is added separately because the list ends at the first null. A null decoder in it
  // would keep the sink out of the bin.
  gst_bin_add_many(GST_BIN(pipeline), source, filter, sink, nullptr);
  if (decoder) {
    gst_bin_add(GST_BIN(pipeline), decoder);
    ASSERT_TRUE(gst_element_link_many(source, filter, decoder, sink, nullptr));
  } else {
    ASSERT_TRUE(gst_element_link_many(source, filter, sink, nullptr));
  }

  ASSERT_TRUE(run.Play());
  int count = 0;
  while (GstSample* sample = run.Pull()) {
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
    EXPECT_EQ(GST_VIDEO_INFO_WIDTH(&info), c.Width);
    EXPECT_EQ(GST_VIDEO_INFO_HEIGHT(&info), c.Height);
    // After jpegdec the raw format is whatever the decoder chose, so only the YUY2 cases check it.
    if (!c.Jpeg) {
      EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_FORMAT_YUY2);
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    // The buffer may be larger than the packed frame size when rows are padded.
    EXPECT_GE(gst_buffer_get_size(buffer), GST_VIDEO_INFO_SIZE(&info));
    // Frame n is stamped n/30 s. For count 3 that is 3 × 10^9 / 30 = 100,000,000 ns.
    EXPECT_EQ(GST_BUFFER_PTS(buffer), gst_util_uint64_scale(count, GST_SECOND, 30));
    gst_sample_unref(sample);
    ++count;
  }
  // A pull that timed out would also end the loop, so this count also catches a stalled stream.
  EXPECT_EQ(count, frames);
}

// The lambda names each instance after its case. gtest only accepts letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    MediaTypes, VirtualCameraMediaTest,
    ::testing::Values(
        TMediaCase{"YUY2_640x480", "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1", false, 640, 480},
        TMediaCase{"MJPG_1280x720", "image/jpeg,width=1280,height=720,framerate=30/1", true, 1280, 720},
        TMediaCase{"YUY2_320x240", "video/x-raw,format=YUY2,width=320,height=240,framerate=30/1", false, 320, 240}),
    [](const auto& info) { return std::string(info.param.Name); });

// An empty Caps adds no capsfilter, and an empty Decoder adds no decoder. GST_VIDEO_FORMAT_UNKNOWN
// skips the format check, which the JPEG case needs because it has no raw format.
struct TNegotiationCase {
  const char* Name;
  const char* Caps;  // what downstream asks for; empty: anything
  const char* Decoder;
  GstVideoFormat Format;  // before any decoder
  int Width, Height, FpsN, FpsD;
};

class SceneSourceNegotiationTest : public VirtualCameraTest,
                                   public ::testing::WithParamInterface<TNegotiationCase> {};

// Whatever downstream asks for, frame n shows the scene at stream time n / rate: decoded
// and converted back to BGR it matches the scene drawn directly, up to what subsampling
// and compression lose (videoconvert's own round trip through YUV comes out about four
// levels darker; a wrong matrix, range or plane order errs by tens of levels).
TEST_P(SceneSourceNegotiationTest, FramesShowTheSceneAtTheirTime) {
  // The frame count is kVisitEnterSeconds + 2 seconds at the case's rate, truncated by the cast to
  // int.
  const TNegotiationCase& c = GetParam();
  // The last frame falls into the visitor's walk, where a frame's time shows.
  const int frames = static_cast<int>((kVisitEnterSeconds + 2.0) * c.FpsN / c.FpsD);
  // Caps text placed between two elements becomes an implicit capsfilter. The identity named "raw"
  // comes before any decoder, so its pad holds the caps the source itself negotiated.
  std::string description = "qelvanescenesrc is-live=false num-buffers=" + std::to_string(frames);
  if (*c.Caps) description += std::string(" ! ") + c.Caps;
  description += " ! identity name=raw";
  if (*c.Decoder) description += std::string(" ! ") + c.Decoder;
  // Every case is converted to BGR so that it can be compared with the scene, which TScriptedScene
  // renders into a BGR buffer.
  description += " ! videoconvert ! video/x-raw,format=BGR ! appsink name=sink sync=false";
  TPipeline run(description);
  ASSERT_TRUE(run.Play());

  // Only the newest sample is kept; each earlier one is released as the next arrives.
  GstSample* last = nullptr;
  int count = 0;
  while (GstSample* sample = run.Pull()) {
    if (last) gst_sample_unref(last);
    last = sample;
    ++count;
  }
  ASSERT_EQ(count, frames);
  ASSERT_NE(last, nullptr);
  GstBuffer* buffer = gst_sample_get_buffer(last);
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  // The last frame is stamped (frames − 1) × FpsD / FpsN seconds, rounded down in nanoseconds. At
  // 30000/1001, frame 1 is 10^9 × 1001 / 30000 = 33,366,666 ns.
  EXPECT_EQ(pts, gst_util_uint64_scale(frames - 1, GST_SECOND * c.FpsD, c.FpsN));

  GstElement* raw = gst_bin_get_by_name(GST_BIN(run.Get()), "raw");
  GstPad* pad = gst_element_get_static_pad(raw, "src");
  // These caps belong to the caller and are released below along with the pad and the element.
  GstCaps* caps = gst_pad_get_current_caps(pad);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  int width = 0, height = 0, fpsN = 0, fpsD = 0;
  EXPECT_TRUE(gst_structure_get_int(s, "width", &width) && gst_structure_get_int(s, "height", &height));
  EXPECT_TRUE(gst_structure_get_fraction(s, "framerate", &fpsN, &fpsD));
  EXPECT_EQ(width, c.Width);
  EXPECT_EQ(height, c.Height);
  // The rates are compared by cross-multiplication, so the same rate written differently, such as
  // 60000/2002 for 30000/1001, still passes.
  EXPECT_EQ(fpsN * c.FpsD, c.FpsN * fpsD);
  if (c.Format != GST_VIDEO_FORMAT_UNKNOWN) {
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, caps));
    EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), c.Format);
  }
  gst_caps_unref(caps);
  gst_object_unref(pad);
  gst_object_unref(raw);

  GstVideoInfo info;
  ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(last)));
  GstMapInfo map;
  ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
  // The expected image is packed at width × 3 bytes per row. The received rows are read through
  // their stride because BGR rows are padded to four bytes: width 161 gives 483 bytes of pixels in
  // a 484-byte row.
  std::vector<uint8_t> expected(static_cast<size_t>(width) * height * 3);
  TScriptedScene scene;
  // The scene is drawn at the last frame's own timestamp in seconds.
  scene.Render(static_cast<double>(pts) / GST_SECOND, expected.data(), width, height, width * 3);
  const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
  double difference = 0;
  // Sums absolute byte differences over the pixels only, skipping any row padding.
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < width * 3; ++i)
      difference += std::abs(map.data[static_cast<size_t>(y) * stride + i] - expected[static_cast<size_t>(y) * width * 3 + i]);
  gst_buffer_unmap(buffer, &map);
  gst_sample_unref(last);
  // The mean difference per byte must stay below 6 levels.
  EXPECT_LT(difference / expected.size(), 6.0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SceneSourceNegotiationTest,
    ::testing::Values(
        TNegotiationCase{"Defaults", "", "", GST_VIDEO_FORMAT_BGR, 640, 480, 30, 1},
        TNegotiationCase{"I420_352x288_15", "video/x-raw,format=I420,width=352,height=288,framerate=15/1", "",
                         GST_VIDEO_FORMAT_I420, 352, 288, 15, 1},
        TNegotiationCase{"YUY2_odd_width", "video/x-raw,format=YUY2,width=161,height=120,framerate=30000/1001", "",
                         GST_VIDEO_FORMAT_YUY2, 161, 120, 30000, 1001},
        TNegotiationCase{"MJPG_320x180_25", "image/jpeg,width=320,height=180,framerate=25/1", "jpegdec",
                         GST_VIDEO_FORMAT_UNKNOWN, 320, 180, 25, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// Live, frames come no faster than the clock: 15 frames at 30 frames/s span 14 frame times.
TEST_F(VirtualCameraTest, LiveSourceIsPacedByTheClock) {
  // The appsink does not sync, so any pacing comes from the live source alone.
  TPipeline run("qelvanescenesrc name=camera is-live=true ! "
                "video/x-raw,format=BGR,width=160,height=120,framerate=30/1 ! appsink name=sink sync=false");
  ASSERT_TRUE(run.Play());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 15; ++i) {
    GstSample* sample = run.Pull();
    ASSERT_NE(sample, nullptr);
    gst_sample_unref(sample);
  }
  // The first frame does not wait, so 15 frames span 14 intervals: 14000 / 30 = 466 ms in integer
  // arithmetic, minus 20 ms of slack, gives 446 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(14 * 1000 / 30 - 20));

  // It says so to downstream, with a frame's duration of latency.
  GstElement* camera = gst_bin_get_by_name(GST_BIN(run.Get()), "camera");
  GstQuery* latency = gst_query_new_latency();
  EXPECT_TRUE(gst_element_query(camera, latency));
  gboolean live = FALSE;
  GstClockTime least = 0;
  gst_query_parse_latency(latency, &live, &least, nullptr);
  EXPECT_TRUE(live);
  // One frame at 30 frames/s is 10^9 / 30 = 33,333,333 ns.
  EXPECT_EQ(least, gst_util_uint64_scale(GST_SECOND, 1, 30));
  gst_query_unref(latency);
  gst_object_unref(camera);
}

TEST_F(VirtualCameraTest, FormatItCannotDrawFailsNegotiation) {
  // RGB16 is not among the formats the source can draw, so caps negotiation fails once streaming
  // starts. Play still succeeds; the failure arrives as a bus error.
  TPipeline run("qelvanescenesrc is-live=false ! video/x-raw,format=RGB16 ! appsink name=sink");
  ASSERT_TRUE(run.Play());
  EXPECT_FALSE(run.Error().empty());
}

// Feeds every BGR frame that the pipeline's appsink delivers to the detection core, the
// frame number taken from the timestamp; returns the number of frames.
int AnalyseAll(TPipeline& run, TSceneAlarms& alarms) {
  int count = 0;
  while (GstSample* sample = run.Pull()) {
    GstVideoInfo info;
    EXPECT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    // The frame number is the timestamp rounded at 30 frames/s, which is correct only for streams
    // running at that rate.
    const long frame = static_cast<long>(gst_util_uint64_scale_round(GST_BUFFER_PTS(buffer), 30, GST_SECOND));
    // Frames must arrive in order, with no gaps and no repeats.
    EXPECT_EQ(frame, count);
    GstMapInfo map;
    // A frame that cannot be mapped is not analysed but is still counted.
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      // The plane stride is passed so that the core can step over padded rows.
      const TFrameFormat format{GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                                GST_VIDEO_INFO_PLANE_STRIDE(&info, 0)};
      alarms.Frame(frame, map.data, map.size, format);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    ++count;
  }
  return count;
}

// The scene's alarms through the capture path: YUY2 from the camera, converted to BGR
// frames whose rows may be padded, analysed as the watch control analyses them.
TEST_F(VirtualCameraTest, SceneRaisesOneAlarmPerVisitThroughTheCapturePath) {
  constexpr double seconds = 30.0;
  const int frames = static_cast<int>(seconds * TSceneAlarms::kFramesPerSecond);
  // YUY2 at 640 × 480, converted by videoconvert, follows the capture path. max-buffers=4 blocks
  // the non-live source while analysis falls behind, so no frame is dropped.
  TPipeline run("qelvanescenesrc is-live=false num-buffers=" + std::to_string(frames) +
                " ! video/x-raw,format=YUY2,width=640,height=480,framerate=30/1 ! videoconvert ! "
                "video/x-raw,format=BGR ! appsink name=sink sync=false max-buffers=4");
  ASSERT_TRUE(run.Play());
  TSceneAlarms alarms;
  EXPECT_EQ(AnalyseAll(run, alarms), frames);
  alarms.ExpectOneAlarmPerVisit(seconds);
}

// The clip the build ships: 30 s at 640×480 holding a whole visit, which raises its alarm
// after motion JPEG compression too.
TEST_F(VirtualCameraTest, DemoClipHoldsAVisitThatRaisesOneAlarm) {
  // The clip path is quoted so the pipeline text stays intact if the path contains spaces.
  TPipeline run(std::string("filesrc location=\"") + QELVANE_DEMO_CLIP +
                "\" ! avidemux ! jpegdec ! videoconvert ! video/x-raw,format=BGR ! "
                "appsink name=sink sync=false max-buffers=4");
  ASSERT_TRUE(run.Play());
  TSceneAlarms alarms;
  // 900 frames are 30 s at 30 frames/s.
  EXPECT_EQ(AnalyseAll(run, alarms), 900);
  alarms.ExpectOneAlarmPerVisit(30.0);
}

struct TWantedCase {
  const char* Name;
  const char* Value;  // null: unset
  bool Wanted;
};

// These cases only read the environment and need no GStreamer set-up, so this suite has no shared
// fixture.
class VirtualCamerasWantedTest : public ::testing::TestWithParam<TWantedCase> {};

TEST_P(VirtualCamerasWantedTest, FollowsTheEnvironment) {
  const char* old = std::getenv("QELVANE_VIRTUAL_CAMERA");
  // The old value is copied, because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  if (GetParam().Value)
    setenv("QELVANE_VIRTUAL_CAMERA", GetParam().Value, 1);
  else
    unsetenv("QELVANE_VIRTUAL_CAMERA");
  EXPECT_EQ(VirtualCamerasWanted(), GetParam().Wanted);
  // The earlier value is restored, or the variable is removed, so later tests see the environment
  // as it was.
  if (old)
    setenv("QELVANE_VIRTUAL_CAMERA", saved.c_str(), 1);
  else
    unsetenv("QELVANE_VIRTUAL_CAMERA");
}

// QELVANE_VIRTUAL_CAMERA=lamp gives the scene a lamp, =door plays the door scene; any other
// value keeps the plain scene.
TEST_F(VirtualCameraTest, TheCameraHasTheLampOrTheDoorOnlyWhenAskedForIt) {
  const char* old = std::getenv("QELVANE_VIRTUAL_CAMERA");
  const std::string saved = old ? old : "";
  struct Case {
    const char* value;
    bool lamp, door;
  };
  // Matching is case-sensitive: "Lamp" and "Door" select neither option. Every value here is
  // non-empty and not "0", so the camera is wanted in each case.
  for (const Case& c : {Case{"1", false, false}, Case{"yes", false, false}, Case{"Lamp", false, false},
                        Case{"lamp", true, false}, Case{"Door", false, false}, Case{"door", false, true}}) {
    SCOPED_TRACE(c.value);
    setenv("QELVANE_VIRTUAL_CAMERA", c.value, 1);
    EXPECT_TRUE(VirtualCamerasWanted());
    EXPECT_EQ(VirtualCameraLampWanted(), c.lamp);
    EXPECT_EQ(VirtualCameraDoorWanted(), c.door);
    GstDevice* camera = FindCamera();
    ASSERT_NE(camera, nullptr);
    // A new element is created after each setenv, and its lamp and door properties must follow the
    // current value.
    GstElement* source = gst_device_create_element(camera, nullptr);
    ASSERT_NE(source, nullptr);
    // The locals start at the opposite of the expected value, so a property that is never written
    // fails the check.
    gboolean lamp = !c.lamp, door = !c.door;
    g_object_get(source, "lamp", &lamp, "door", &door, nullptr);
    EXPECT_EQ(static_cast<bool>(lamp), c.lamp);
    EXPECT_EQ(static_cast<bool>(door), c.door);
    gst_object_unref(source);
    gst_object_unref(camera);
  }
  if (old)
    setenv("QELVANE_VIRTUAL_CAMERA", saved.c_str(), 1);
  else
    unsetenv("QELVANE_VIRTUAL_CAMERA");
}

// The source with the lamp draws the lit room at the lamp's times.
TEST_F(VirtualCameraTest, TheLampsSourceDrawsTheLitRoomAtItsTimes) {
  // At 10 frames/s this runs one second past kLampOnSeconds.
  const int frames = static_cast<int>((kLampOnSeconds + 1.0) * 10);
  TPipeline run("qelvanescenesrc is-live=false lamp=true num-buffers=" + std::to_string(frames) +
                " ! video/x-raw,format=BGR,width=160,height=120,framerate=10/1 ! appsink name=sink sync=false");
  ASSERT_TRUE(run.Play());
  std::vector<double> brightness;
  while (GstSample* sample = run.Pull()) {
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    EXPECT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
    double sum = 0;
    // Brightness is the mean of every byte of the BGR frame.
    for (size_t i = 0; i < map.size; ++i) sum += map.data[i];
    brightness.push_back(sum / static_cast<double>(map.size));
    gst_buffer_unmap(buffer, &map);
    gst_sample_unref(sample);
  }
  ASSERT_EQ(static_cast<int>(brightness.size()), frames);
  // Index kLampOnSeconds × 10 is the first frame at the lamp's time, and the index before it is
  // the last unlit frame.
  const double before = brightness[static_cast<size_t>(kLampOnSeconds * 10) - 1];
  const double after = brightness[static_cast<size_t>(kLampOnSeconds * 10)];
  EXPECT_GT(after - before, 30.0) << "the frame at " << kLampOnSeconds << " s is lit";
  // The frames at 1 s and 2 s must differ by less than 2 levels.
  EXPECT_NEAR(brightness[10], brightness[20], 2.0) << "unlit before";
}

INSTANTIATE_TEST_SUITE_P(Values, VirtualCamerasWantedTest,
                         ::testing::Values(TWantedCase{"Unset", nullptr, false}, TWantedCase{"Empty", "", false},
                                           TWantedCase{"Zero", "0", false}, TWantedCase{"One", "1", true},
                                           TWantedCase{"Yes", "yes", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qelvane

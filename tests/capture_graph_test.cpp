// The capture graph's own faults: an exception of the frame handler, a build that fails
// halfway, and bus errors read with their element and debug text. No toolkit: the bus
// watch is served by iterating GLib's default main context here.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaptureGraph.h"
#include "FrameFormat.h"
#include "GstPtr.h"
#include "PlatformError.h"
#include "VirtualCamera.h"

namespace qelvane {
namespace {

class CaptureGraphFaultTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureGstInit();
    ASSERT_TRUE(RegisterVirtualCameras());
  }

  static TMoniker VirtualCamera() {
    const TSysDevEnum cameras(TDeviceCategory::VideoInput);
    for (int i = 0; i < cameras.Count(); ++i)
      if (cameras.FriendlyName(i) == kVirtualCameraName) return cameras.Moniker(i);
    return {};
  }

  // Serves the default main context until `done` or 10 s have passed.
  template <typename F>
  static bool RunUntil(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
    return done();
  }
};

TEST_F(CaptureGraphFaultTest, AFrameHandlerThatThrowsReachesTheErrorHandlerOnce) {
  TGraphSettings settings;
  settings.Video = VirtualCamera();
  ASSERT_TRUE(settings.Video.Valid());
  settings.VideoCaps = "video/x-raw,format=YUY2,width=320,height=240";
  TCaptureGraph graph;
  std::atomic<int> frames{0};
  graph.SetFrameHandler([&](const TFramePtr&) {
    ++frames;
    throw std::runtime_error("analysis failed");
  });
  std::vector<std::string> errors;
  graph.SetErrorHandler([&](const std::string& text) { errors.push_back(text); });
  graph.Build(settings);
  graph.Run();
  ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
  // A few more frames' worth of time: they go nowhere, and no second error comes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  RunUntil([&] { return std::chrono::steady_clock::now() >= until; });
  graph.Stop();
  EXPECT_EQ(frames.load(), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "analysis failed ($80004005).");
}

TEST_F(CaptureGraphFaultTest, ABuildThatFailsHalfwayLeavesNothingBuilt) {
  TGraphSettings settings;
  settings.Video = VirtualCamera();
  ASSERT_TRUE(settings.Video.Valid());
  TCaptureGraph graph;
  settings.VideoCaps = "video/x-raw,format=YUY2,width=320,height=240";
  graph.Build(settings);
  EXPECT_TRUE(graph.Built());
  // The camera is made and added before the media type turns out to be unreadable.
  settings.VideoCaps = "video/x-raw,width=(int)notanumber";
  EXPECT_THROW(graph.Build(settings), TPlatformError);
  EXPECT_FALSE(graph.Built());
  EXPECT_THROW(graph.Run(), TPlatformError);
  // A recording whose compressor cannot be linked fails the same way.
  settings.VideoCaps = "video/x-raw,format=YUY2,width=320,height=240";
  settings.Record = true;
  settings.RecordFile = "/dev/null";
  GstPtr<GstElementFactory> audioEncoder(gst_element_factory_find("wavenc"));
  ASSERT_TRUE(audioEncoder);
  settings.VideoCompressor = TMoniker::FromFactory(audioEncoder.get());
  EXPECT_THROW(graph.Build(settings), TPlatformError);
  EXPECT_FALSE(graph.Built());
}

TEST(BusErrorTest, KeepsTheElementNameAndTheDebugText) {
  EnsureGstInit();
  GstPtr<GstElement> pipeline(static_cast<GstElement*>(
      gst_object_ref_sink(gst_parse_launch("filesrc name=reader location=/qelvane/no-such-file ! fakesink", nullptr))));
  ASSERT_TRUE(pipeline);
  EXPECT_EQ(gst_element_set_state(pipeline.get(), GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
  const TBusError error = PopBusError(pipeline.get());
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  ASSERT_FALSE(error.Empty());
  EXPECT_EQ(error.Element, "reader");
  EXPECT_NE(error.Debug.find("/qelvane/no-such-file"), std::string::npos) << error.Debug;
  EXPECT_EQ(error.Detail().rfind("reader: " + error.Message + " (", 0), 0u) << error.Detail();
  EXPECT_TRUE(PopBusError(pipeline.get()).Empty()) << "taken once";
  EXPECT_TRUE(PopBusError(nullptr).Empty());
}

// Video decoders added anywhere inside a graph, at any depth, get one decoding thread;
// decoders outside it keep libav's own choice.
TEST(DecoderThreadsTest, VideoDecodersAddedLaterDecodeOnOneThread) {
  EnsureGstInit();
  GstPtr<GstElement> pipeline(static_cast<GstElement*>(gst_object_ref_sink(gst_pipeline_new(nullptr))));
  DecodeVideoOnOneThread(pipeline.get());
  GstElement* inner = gst_bin_new("inner");
  GstElement* innermost = gst_bin_new("innermost");
  ASSERT_TRUE(gst_bin_add(GST_BIN(pipeline.get()), inner));
  ASSERT_TRUE(gst_bin_add(GST_BIN(inner), innermost));
  for (const char* factory : {"avdec_h264", "avdec_mpeg4"}) {
    GstElement* top = gst_element_factory_make(factory, nullptr);
    GstElement* deep = gst_element_factory_make(factory, nullptr);
    ASSERT_TRUE(top && deep) << factory;
    ASSERT_TRUE(gst_bin_add(GST_BIN(pipeline.get()), top));
    ASSERT_TRUE(gst_bin_add(GST_BIN(innermost), deep));
    for (GstElement* decoder : {top, deep}) {
      int threads = -1;
      g_object_get(decoder, "max-threads", &threads, nullptr);
      EXPECT_EQ(threads, 1) << factory << " in " << GST_OBJECT_NAME(GST_OBJECT_PARENT(decoder));
    }
  }
  GstPtr<GstElement> outside(static_cast<GstElement*>(gst_object_ref_sink(gst_element_factory_make("avdec_h264", nullptr))));
  int threads = -1;
  g_object_get(outside.get(), "max-threads", &threads, nullptr);
  EXPECT_EQ(threads, 0) << "a decoder of no such graph is left alone";
}

// The frame handler now takes the camera's or decoder's own layout and converts it with
// libyuv. Against the scene as drawn (BGR straight from the source) the picture must be at
// least as true as videoconvert's was, and within a few levels of what it showed.
struct TLayoutCase {
  const char* Name;
  int Width, Height;
  const char* Chain;   // from the scene source to the frame handler's videoconvert
  TPixelFormat Pixel;  // what reaches the frame handler
  bool FullRange;
  double TrueWithin;   // mean difference per channel from the scene as drawn
};

class FrameLayoutTest : public ::testing::TestWithParam<TLayoutCase> {
 protected:
  static void SetUpTestSuite() {
    EnsureGstInit();
    ASSERT_TRUE(RegisterVirtualCameras());
  }

  // The third frame of each named appsink of the pipeline (the first ones are no different,
  // but the third shows that frames go on coming).
  static std::vector<TFramePtr> ThirdFrames(const std::string& description, std::initializer_list<const char*> sinks) {
    GstPtr<GstElement> pipeline(
        static_cast<GstElement*>(gst_object_ref_sink(gst_parse_launch(description.c_str(), nullptr))));
    std::vector<GstPtr<GstElement>> appsinks;
    for (const char* name : sinks) {
      appsinks.emplace_back(gst_bin_get_by_name(GST_BIN(pipeline.get()), name));
      AcceptVideoMeta(appsinks.back().get());
    }
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    std::vector<TFramePtr> frames(appsinks.size());
    for (int n = 0; n < 3; ++n)
      for (size_t i = 0; i < appsinks.size(); ++i)
        frames[i] = FrameFromSample(gst_app_sink_try_pull_sample(GST_APP_SINK(appsinks[i].get()), 10 * GST_SECOND));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return frames;
  }

  static std::vector<uint8_t> Bgr(const TVideoFrame& f) {
    std::vector<uint8_t> out(static_cast<size_t>(f.Format.Width) * f.Format.Height * 3);
    ConvertFrameRows(f.Data, f.Format, 0, f.Format.Height, out.data(), f.Format.Width * 3);
    return out;
  }

  static double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
  }
};

TEST_P(FrameLayoutTest, TheFrameComesInItsOwnLayoutAndLooksAtLeastAsTrueAsBefore) {
  const TLayoutCase& c = GetParam();
  const std::string size = ",width=" + std::to_string(c.Width) + ",height=" + std::to_string(c.Height) +
                           ",framerate=30/1";
  const std::vector<TFramePtr> drawn =
      ThirdFrames("qelvanescenesrc is-live=false num-buffers=3 ! video/x-raw,format=BGR" + size +
                      " ! appsink name=drawn sync=false",
                  {"drawn"});
  const std::vector<TFramePtr> shown = ThirdFrames(
      std::string("qelvanescenesrc is-live=false num-buffers=3 ! ") + c.Chain +
          " ! tee name=t t. ! queue ! videoconvert ! video/x-raw,format=BGR ! appsink name=before sync=false"
          " t. ! queue ! videoconvert ! " + kFrameCaps + " ! appsink name=now sync=false",
      {"before", "now"});
  ASSERT_TRUE(drawn[0] && shown[0] && shown[1]);
  const TVideoFrame& now = *shown[1];
  EXPECT_STREQ(PixelFormatName(now.Format.Pixel), PixelFormatName(c.Pixel));
  EXPECT_EQ(now.Format.FullRange, c.FullRange);
  ASSERT_TRUE(FrameFits(now.Data, now.Length, now.Format));
  ASSERT_EQ(now.Format.Width, c.Width);

  const std::vector<uint8_t> scene = Bgr(*drawn[0]), before = Bgr(*shown[0]), after = Bgr(now);
  const double errorNow = MeanDifference(after, scene), errorBefore = MeanDifference(before, scene);
  EXPECT_LE(errorNow, c.TrueWithin) << "videoconvert was off by " << errorBefore;
  EXPECT_LE(errorNow, errorBefore + 0.1);
  EXPECT_LT(MeanDifference(after, before), 5.0) << "the same colours as before, within a few levels";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FrameLayoutTest,
    ::testing::Values(
        TLayoutCase{"YUY2_640x480", 640, 480, "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1",
                    TPixelFormat::YUY2, false, 1.5},
        TLayoutCase{"MJPG_1280x720_jpegdec", 1280, 720, "image/jpeg,width=1280,height=720,framerate=30/1 ! jpegdec",
                    TPixelFormat::I420, true, 3.0},
        TLayoutCase{"I420_1280x720", 1280, 720, "video/x-raw,format=I420,width=1280,height=720,framerate=30/1",
                    TPixelFormat::I420, false, 1.5},
        TLayoutCase{"NV12_640x360", 640, 360,
                    "video/x-raw,format=I420,width=640,height=360,framerate=30/1 ! videoconvert ! "
                    "video/x-raw,format=NV12",
                    TPixelFormat::NV12, false, 1.5},
        TLayoutCase{"BGR_320x240", 320, 240, "video/x-raw,format=BGR,width=320,height=240,framerate=30/1",
                    TPixelFormat::BGR, true, 0.0}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qelvane

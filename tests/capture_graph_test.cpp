// The capture graph's own faults: an exception of the frame handler, a build that fails
// halfway, and bus errors read with their element and debug text. No toolkit: the bus
// watch is served by iterating GLib's default main context here.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaptureGraph.h"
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

}  // namespace
}  // namespace qelvane

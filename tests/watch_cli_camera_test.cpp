// qelvane-watch on a camera that is unplugged while it watches: the run ends with status 1
// and a message, or with --reconnect it waits for the camera and goes on. A zone that the
// camera's frames cannot use ends the run as a bad option would.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include "GstPtr.h"
#include "VirtualCamera.h"
#include "WatchRun.h"

using namespace qelvane;

namespace {

gboolean Unplug(gpointer) {
  SetVirtualCameraPresent(false);
  return G_SOURCE_REMOVE;
}
gboolean PlugIn(gpointer) {
  SetVirtualCameraPresent(true);
  return G_SOURCE_REMOVE;
}

class WatchCliCameraTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureGstInit();
    ASSERT_TRUE(RegisterVirtualCameras());
  }
  void TearDown() override { SetVirtualCameraPresent(true); }
  TRunOptions Run(bool reconnect) {
    TRunOptions run;
    run.Camera = kVirtualCameraName;
    run.FormatIndex = 2;
    run.Seconds = reconnect ? 5 : 30;
    run.Reconnect = reconnect;
    return run;
  }
};

TEST_F(WatchCliCameraTest, UnpluggedCameraEndsTheRunWithStatusOne) {
  g_timeout_add(1500, Unplug, nullptr);
  ::testing::internal::CaptureStderr();
  const int status = RunWatch(TDetectionOptions(), Run(false));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(errors.find("camera lost"), std::string::npos) << errors;
}

TEST_F(WatchCliCameraTest, WithReconnectTheRunWaitsAndGoesOn) {
  g_timeout_add(1500, Unplug, nullptr);
  g_timeout_add(2500, PlugIn, nullptr);
  ::testing::internal::CaptureStderr();
  const int status = RunWatch(TDetectionOptions(), Run(true));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_NE(errors.find("camera lost"), std::string::npos) << errors;
  EXPECT_NE(errors.find("camera back, watching again"), std::string::npos) << errors;
}

// The virtual camera's third format is 320 x 240: sampled 16 x 16, the zone
// [163, 166) x [123, 125) holds no sample point, which only its frames can tell.
TEST_F(WatchCliCameraTest, AZoneTooSmallForTheCamerasFramesEndsTheRunWithStatusTwo) {
  TDetectionOptions options;
  options.Zone = TDetectionZone{0.51, 0.51, 0.01, 0.01};
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int status = RunWatch(options, Run(false));
  const std::string output = ::testing::internal::GetCapturedStdout();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_NE(errors.find("on 320x240 frames sampled 16 x 16 px: the zone is too small"), std::string::npos) << errors;
  EXPECT_EQ(output, "") << "no events, no summary";
}

}  // namespace

// qelvane-watch on a camera that is unplugged while it watches: the run ends with status 1
// and a message, or with --reconnect it waits for the camera and goes on.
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

}  // namespace

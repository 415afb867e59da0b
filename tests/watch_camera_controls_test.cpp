// The watch control's image controls reach the watched camera's V4L2 node, held open while
// it is watched, or else the chosen camera's node, opened for each call; nothing at all
// when no camera is chosen or the camera has no such node. Besides the virtual camera, the
// cameras here come from a device provider of the test.
#include <QtTest/QTest>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <string>
#include <vector>

#include "GstPtr.h"
#include "VideoWatchWindow.h"
#include "VirtualCamera.h"
#include "fake_v4l2_device.h"
#include "v4l2_test_cameras.h"

using namespace qelvane;
using namespace qelvane::testcams;

namespace {

// The out values start at this sentinel, so a call that writes nothing can be told apart from any
// value the device gives.
constexpr int32_t kUntouched = -777;

// Hands the test's fake device to each call and logs which nodes were opened.
class WatchCameraControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureGstInit();
    ASSERT_TRUE(RegisterVirtualCameras());
    ASSERT_TRUE(RegisterTestCameras());
  }

  void SetUp() override {
    // The opener is replaced, so every node the control opens is the fake device, and each open is
    // logged. Brightness gets the range −64 to 64, step 1, default 0, value 12; zoom gets 100 to
    // 500, step 10, default 100, value 150.
    VW.OpenCameraDevice = Device.Opener();
    Device.Add(V4L2_CID_BRIGHTNESS, {-64, 64, 1, 0}, 12);
    Device.Add(V4L2_CID_ZOOM_ABSOLUTE, {100, 500, 10, 100}, 150);
  }
  void TearDown() override {
    // Stops watching and puts camera A back, since a test may have removed it.
    VW.Stop();
    SetTestCameraPresent(kCameraA, true);
  }

  void Choose(const char* camera) {
    QStringList cameras;
    VW.GetVideoInputDeviceList(&cameras);
    const int index = static_cast<int>(cameras.indexOf(camera));
    ASSERT_GE(index, 0) << cameras.join(", ").toStdString();
    VW.SetVideoInputDeviceIndex(index);
  }

  // All six calls; returns the out values in call order.
  std::vector<int32_t> CallAll() {
    std::vector<int32_t> outs;
    VW.SetVideoProcAmpProperty(VideoProcAmp_Brightness, VideoProcAmp_Flags_Manual, 33);
    // The sentinel is cast into the flag enums so that flags left unwritten show it too.
    tagVideoProcAmpFlags ampFlags = tagVideoProcAmpFlags(kUntouched), ampCaps = tagVideoProcAmpFlags(kUntouched);
    int32_t v = kUntouched, mn = kUntouched, mx = kUntouched, step = kUntouched, def = kUntouched;
    VW.GetVideoProcAmpProperty(VideoProcAmp_Brightness, ampFlags, v);
    VW.GetVideoProcAmpPropertyRange(VideoProcAmp_Brightness, mn, mx, step, def, ampCaps);
    outs.insert(outs.end(), {ampFlags, v, mn, mx, step, def, ampCaps});

    VW.SetVideoCameraControlProperty(CameraControl_Zoom, CameraControl_Flags_Manual, 240);
    tagCameraControlFlags camFlags = tagCameraControlFlags(kUntouched);
    int32_t caps = kUntouched;
    v = mn = mx = step = def = kUntouched;
    VW.GetVideoCameraControlProperty(CameraControl_Zoom, camFlags, v);
    VW.GetVideoCameraControlPropertyRange(CameraControl_Zoom, mn, mx, step, def, caps);
    outs.insert(outs.end(), {camFlags, v, mn, mx, step, def, caps});
    return outs;
  }

  void Watch(const char* camera) {
    Choose(camera);
    // Play(false) watches without recording.
    VW.Play(false);
    ASSERT_EQ(VW.WatchState(), wsWatch);
  }

  // The out values of CallAll on the fake device.
  static std::vector<int32_t> DeviceOuts() {
    // The values are the ones just set (33 and 240), not the device's starting values, followed by
    // the ranges given to Device.Add.
    return {VideoProcAmp_Flags_Manual, 33, -64, 64, 1, 0, VideoProcAmp_Flags_Manual,
            CameraControl_Flags_Manual, 240, 100, 500, 10, 100, CameraControl_Flags_Manual};
  }

  TFakeV4l2Device Device;  // outlives the watch control, which may hold a handle on it
  TVideoWatchWindow VW;
};

TEST_F(WatchCameraControlsTest, TheChosenV4l2CameraIsReachedThroughItsNode) {
  Choose(kCameraA.Name);
  EXPECT_EQ(CallAll(), DeviceOuts());
  // Unwatched, each of the six calls opens the node once and closes it again.
  EXPECT_EQ(Device.Opened, std::vector<std::string>(6, kCameraA.Node));
  EXPECT_EQ(Device.OpenHandles, 0);
}

TEST_F(WatchCameraControlsTest, WhileWatchingEveryCallGoesToTheOneOpenNode) {
  Watch(kCameraA.Name);
  EXPECT_EQ(Device.Opened, std::vector<std::string>{kCameraA.Node});
  // The request count taken here shows the calls below reach the device through the node already
  // open.
  const size_t ioctls = Device.Requests.size();
  EXPECT_EQ(CallAll(), DeviceOuts());
  EXPECT_EQ(CallAll(), DeviceOuts());
  EXPECT_EQ(Device.Opened.size(), 1u);
  EXPECT_EQ(Device.OpenHandles, 1);
  EXPECT_GT(Device.Requests.size(), ioctls);

  // Stopped, the node is closed and each call opens the chosen camera's node again.
  VW.Stop();
  EXPECT_EQ(Device.OpenHandles, 0);
  EXPECT_EQ(CallAll(), DeviceOuts());
  // One opening from the watch plus six from the unwatched calls makes 7.
  EXPECT_EQ(Device.Opened.size(), 7u);
  EXPECT_EQ(Device.OpenHandles, 0);
}

TEST_F(WatchCameraControlsTest, ARestartInAnotherFormatKeepsTheNodeOpen) {
  Watch(kCameraA.Name);
  // The control's own opening counter must not change across the format switch.
  const uint64_t openings = VW.CameraDeviceOpenings();
  VW.SetVideoDescriptionIndex(1);
  ASSERT_EQ(VW.WatchState(), wsWatch);
  EXPECT_EQ(Device.Opened, std::vector<std::string>{kCameraA.Node});
  EXPECT_EQ(Device.OpenHandles, 1);
  EXPECT_EQ(VW.CameraDeviceOpenings(), openings);
  EXPECT_EQ(CallAll(), DeviceOuts());
}

TEST_F(WatchCameraControlsTest, AnotherCameraOpensItsNodeOnceInPlaceOfTheOld) {
  Watch(kCameraA.Name);
  const uint64_t openings = VW.CameraDeviceOpenings();
  Choose(kCameraB.Name);
  ASSERT_EQ(VW.WatchState(), wsWatch);
  // B's node replaces A's handle: one new opening, one handle still open.
  EXPECT_EQ(Device.Opened, (std::vector<std::string>{kCameraA.Node, kCameraB.Node}));
  EXPECT_EQ(Device.OpenHandles, 1);
  EXPECT_EQ(VW.CameraDeviceOpenings(), openings + 1);
  EXPECT_EQ(CallAll(), DeviceOuts());
  EXPECT_EQ(Device.Opened.size(), 2u);
}

TEST_F(WatchCameraControlsTest, ALostCameraClosesItsNodeAndOpensItAgainWhenBack) {
  Watch(kCameraA.Name);
  bool lost = false, back = false;
  VW.OnCameraLost = [&](const QString&) { lost = true; };
  VW.OnCameraBack = [&](const QString&) { back = true; };
  SetTestCameraPresent(kCameraA, false);
  // Waits up to 5 s for the loss to be reported.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lost; }, 5000));
  EXPECT_EQ(Device.OpenHandles, 0);
  const uint64_t openings = VW.CameraDeviceOpenings();
  SetTestCameraPresent(kCameraA, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return back; }, 8000));
  ASSERT_EQ(VW.WatchState(), wsWatch);
  EXPECT_EQ(Device.Opened, (std::vector<std::string>{kCameraA.Node, kCameraA.Node}));
  EXPECT_EQ(Device.OpenHandles, 1);
  EXPECT_GT(VW.CameraDeviceOpenings(), openings);
  EXPECT_EQ(CallAll(), DeviceOuts());
  // After the return, the set reached the reopened node.
  EXPECT_EQ(Device.ValueOf(V4L2_CID_BRIGHTNESS), 33);
}

TEST_F(WatchCameraControlsTest, NoCameraChosenAsksNothing) {
  ASSERT_EQ(VW.VideoInputDeviceIndex(), -1);
  // With no camera chosen, all 14 outputs keep the sentinel and no node is opened.
  EXPECT_EQ(CallAll(), std::vector<int32_t>(14, kUntouched));
  EXPECT_TRUE(Device.Opened.empty());
}

TEST_F(WatchCameraControlsTest, ACameraWithoutV4l2NodeAsksNothingChosenOrWatched) {
  // Both a test camera without a node and the virtual camera are checked.
  for (const char* camera : {kCameraWithoutNode.Name, kVirtualCameraName}) {
    SCOPED_TRACE(camera);
    Choose(camera);
    EXPECT_EQ(CallAll(), std::vector<int32_t>(14, kUntouched));
    VW.Play(false);
    ASSERT_EQ(VW.WatchState(), wsWatch);
    EXPECT_EQ(CallAll(), std::vector<int32_t>(14, kUntouched));
    VW.Stop();
  }
  EXPECT_TRUE(Device.Opened.empty());
  EXPECT_TRUE(Device.Requests.empty());
}

TEST_F(WatchCameraControlsTest, ANodeThatCannotBeOpenedLeavesTheOutValues) {
  std::vector<std::string> opened;
  VW.OpenCameraDevice = [&](const std::string& path) -> std::unique_ptr<IV4l2Device> {
    opened.push_back(path);
    return nullptr;
  };
  Choose(kCameraA.Name);
  EXPECT_EQ(CallAll(), std::vector<int32_t>(14, kUntouched));
  // Unwatched, each call tries to open the node, so there are six attempts.
  EXPECT_EQ(opened.size(), 6u);
  // Watched, it is tried once, at the start.
  VW.Play(false);
  ASSERT_EQ(VW.WatchState(), wsWatch);
  EXPECT_EQ(CallAll(), std::vector<int32_t>(14, kUntouched));
  // The watch made one more attempt at its start, and the calls made while watching did not try
  // again.
  EXPECT_EQ(opened.size(), 7u);
}

}  // namespace

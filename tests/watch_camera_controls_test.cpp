// The watch control's image controls reach the chosen camera's V4L2 node, and nothing
// at all when no camera is chosen or the camera has no such node. Besides the virtual
// camera, the cameras here come from a device provider of the test: one that names a V4L2
// node and one that names none.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <string>
#include <vector>

#include "GstPtr.h"
#include "VideoWatchWindow.h"
#include "VirtualCamera.h"
#include "fake_v4l2_device.h"

using namespace qelvane;

// ---- Cameras of the test's own device provider ----

struct QelvaneTestCam {
  GstDevice parent;
};
struct QelvaneTestCamClass {
  GstDeviceClass parent_class;
};
G_DEFINE_TYPE(QelvaneTestCam, qelvane_test_cam, GST_TYPE_DEVICE)
static void qelvane_test_cam_class_init(QelvaneTestCamClass*) {}
static void qelvane_test_cam_init(QelvaneTestCam*) {}

struct QelvaneTestCams {
  GstDeviceProvider parent;
};
struct QelvaneTestCamsClass {
  GstDeviceProviderClass parent_class;
};
G_DEFINE_TYPE(QelvaneTestCams, qelvane_test_cams, GST_TYPE_DEVICE_PROVIDER)

namespace {

constexpr char kV4l2Camera[] = "Test V4L2 camera";
constexpr char kPlainCamera[] = "Test camera without node";
constexpr char kNode[] = "/dev/video-test";

GstDevice* MakeCamera(const char* name, const char* node) {
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=YUY2,width=320,height=240");
  GstStructure* props = gst_structure_new_empty("properties");
  if (node) gst_structure_set(props, "device.api", G_TYPE_STRING, "v4l2", "device.path", G_TYPE_STRING, node, nullptr);
  auto* device = static_cast<GstDevice*>(g_object_new(qelvane_test_cam_get_type(), "display-name", name,
                                                      "device-class", "Video/Source", "caps", caps, "properties",
                                                      props, nullptr));
  gst_caps_unref(caps);
  gst_structure_free(props);
  return device;
}

GList* ProbeCameras(GstDeviceProvider*) {
  GList* devices = g_list_append(nullptr, MakeCamera(kV4l2Camera, kNode));
  return g_list_append(devices, MakeCamera(kPlainCamera, nullptr));
}

}  // namespace

static void qelvane_test_cams_class_init(QelvaneTestCamsClass* klass) {
  GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
  provider->probe = ProbeCameras;
  gst_device_provider_class_set_static_metadata(provider, "Test cameras", "Source/Video", "Cameras of the test",
                                                "Qelvane");
}
static void qelvane_test_cams_init(QelvaneTestCams*) {}

namespace {

constexpr int32_t kUntouched = -777;

// Hands the test's fake device to each call and logs which nodes were opened.
class WatchCameraControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureGstInit();
    ASSERT_TRUE(RegisterVirtualCameras());
    static const bool registered =
        gst_device_provider_register(nullptr, "qelvanetestcams", GST_RANK_PRIMARY, qelvane_test_cams_get_type());
    ASSERT_TRUE(registered);
  }

  void SetUp() override {
    VW.OpenCameraDevice = [this](const std::string& path) -> std::unique_ptr<IV4l2Device> {
      Opened.push_back(path);
      return std::make_unique<TFakeV4l2Handle>(Device);
    };
    Device.Add(V4L2_CID_BRIGHTNESS, {-64, 64, 1, 0}, 12);
    Device.Add(V4L2_CID_ZOOM_ABSOLUTE, {100, 500, 10, 100}, 150);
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

  TVideoWatchWindow VW;
  TFakeV4l2Device Device;
  std::vector<std::string> Opened;
};

TEST_F(WatchCameraControlsTest, TheChosenV4l2CameraIsReachedThroughItsNode) {
  Choose(kV4l2Camera);
  const std::vector<int32_t> outs = CallAll();
  EXPECT_EQ(outs, (std::vector<int32_t>{VideoProcAmp_Flags_Manual, 33, -64, 64, 1, 0, VideoProcAmp_Flags_Manual,
                                        CameraControl_Flags_Manual, 240, 100, 500, 10, 100,
                                        CameraControl_Flags_Manual}));
  EXPECT_EQ(Opened, std::vector<std::string>(6, kNode));
}

TEST_F(WatchCameraControlsTest, NoCameraChosenAsksNothing) {
  ASSERT_EQ(VW.VideoInputDeviceIndex(), -1);
  EXPECT_EQ(CallAll(), std::vector<int32_t>(14, kUntouched));
  EXPECT_TRUE(Opened.empty());
}

TEST_F(WatchCameraControlsTest, ACameraWithoutV4l2NodeAsksNothing) {
  for (const char* camera : {kPlainCamera, kVirtualCameraName}) {
    SCOPED_TRACE(camera);
    Choose(camera);
    EXPECT_EQ(CallAll(), std::vector<int32_t>(14, kUntouched));
  }
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(Device.Requests.empty());
}

TEST_F(WatchCameraControlsTest, ANodeThatCannotBeOpenedLeavesTheOutValues) {
  VW.OpenCameraDevice = [this](const std::string& path) -> std::unique_ptr<IV4l2Device> {
    Opened.push_back(path);
    return nullptr;
  };
  Choose(kV4l2Camera);
  EXPECT_EQ(CallAll(), std::vector<int32_t>(14, kUntouched));
  EXPECT_EQ(Opened.size(), 6u);
}

}  // namespace

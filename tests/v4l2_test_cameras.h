#pragma once
// Cameras of a device provider of the test's own, listed as a table. A camera may name a
// V4L2 node, as a USB camera's device does, so that its image controls reach whatever
// device the watch control's opener hands out. A camera plays videotestsrc, so a watch runs
// on it, unless it is broken or has used up the openings its test allows; then its source
// is a V4L2 source on a node that is not there, and the start fails as with a camera that
// another program holds. Cameras can be plugged out and in again. Include it in one source
// of a program.
#include <gst/gst.h>

#include <atomic>
#include <cstddef>
#include <span>

namespace qelvane::testcams {

// Two formats, so that a change of format restarts the watch on the same camera.
inline constexpr char kTwoFormats[] =
    "video/x-raw, format=(string)YUY2, width=(int)320, height=(int)240, framerate=(fraction)30/1; "
    "video/x-raw, format=(string)YUY2, width=(int)160, height=(int)120, framerate=(fraction)30/1";
inline constexpr char kOneFormat[] =
    "video/x-raw, format=(string)YUY2, width=(int)320, height=(int)240, framerate=(fraction)30/1";

struct TTestCamera {
  const char* Name;
  const char* Node = nullptr;  // null: no V4L2 node
  const char* Caps = kTwoFormats;
  bool Broken = false;                    // never opens
  std::atomic<int>* OpensLeft = nullptr;  // how many more times it opens; null or below 0: without end
};

inline constexpr TTestCamera kCameraA{.Name = "Test camera A", .Node = "/dev/video-test-a"};
inline constexpr TTestCamera kCameraB{.Name = "Test camera B", .Node = "/dev/video-test-b"};
inline constexpr TTestCamera kCameraWithoutNode{.Name = "Test camera without node"};
// The cameras a program lists unless it registers its own.
inline constexpr const TTestCamera* kCameras[] = {&kCameraA, &kCameraB, &kCameraWithoutNode};

inline constexpr char kProviderName[] = "qelvanetestcams";
inline constexpr size_t kMostCameras = 8;

// The registered list, and which of its places are plugged out.
inline std::span<const TTestCamera* const> gCameras;
inline std::atomic<bool> gUnplugged[kMostCameras];

// Whether the camera opens this time; counts the opening.
inline bool TakeOpening(const TTestCamera& camera) {
  if (camera.Broken) return false;
  if (!camera.OpensLeft) return true;
  int left = camera.OpensLeft->load();
  while (left > 0 && !camera.OpensLeft->compare_exchange_weak(left, left - 1)) {
  }
  return left != 0;
}

}  // namespace qelvane::testcams

struct QelvaneTestCam {
  GstDevice parent;
  size_t place;  // in the registered list
};
struct QelvaneTestCamClass {
  GstDeviceClass parent_class;
};
G_DEFINE_TYPE(QelvaneTestCam, qelvane_test_cam, GST_TYPE_DEVICE)

static GstElement* CreateTestCamSource(GstDevice* device, const gchar* name) {
  const auto& camera = *qelvane::testcams::gCameras[reinterpret_cast<QelvaneTestCam*>(device)->place];
  if (!qelvane::testcams::TakeOpening(camera)) {
    GstElement* source = gst_element_factory_make("v4l2src", name);
    g_object_set(source, "device", "/dev/video-missing", nullptr);
    return source;
  }
  GstElement* source = gst_element_factory_make("videotestsrc", name);
  g_object_set(source, "is-live", TRUE, nullptr);
  return source;
}
static void qelvane_test_cam_class_init(QelvaneTestCamClass* klass) {
  GST_DEVICE_CLASS(klass)->create_element = CreateTestCamSource;
}
static void qelvane_test_cam_init(QelvaneTestCam*) {}

struct QelvaneTestCams {
  GstDeviceProvider parent;
};
struct QelvaneTestCamsClass {
  GstDeviceProviderClass parent_class;
};
G_DEFINE_TYPE(QelvaneTestCams, qelvane_test_cams, GST_TYPE_DEVICE_PROVIDER)

namespace qelvane::testcams {

inline GstDevice* MakeCamera(size_t place) {
  const TTestCamera& camera = *gCameras[place];
  GstCaps* caps = gst_caps_from_string(camera.Caps);
  GstStructure* props = gst_structure_new_empty("properties");
  if (camera.Node)
    gst_structure_set(props, "device.api", G_TYPE_STRING, "v4l2", "device.path", G_TYPE_STRING, camera.Node, nullptr);
  auto* device = static_cast<GstDevice*>(g_object_new(qelvane_test_cam_get_type(), "display-name", camera.Name,
                                                      "device-class", "Video/Source", "caps", caps, "properties",
                                                      props, nullptr));
  reinterpret_cast<QelvaneTestCam*>(device)->place = place;
  gst_caps_unref(caps);
  gst_structure_free(props);
  return device;
}

inline GList* ProbeCameras(GstDeviceProvider*) {
  GList* devices = nullptr;
  for (size_t place = 0; place < gCameras.size(); ++place)
    if (!gUnplugged[place]) devices = g_list_append(devices, MakeCamera(place));
  return devices;
}

// Registers the provider with this process, listing `cameras` in that order (a camera may
// stand twice: two cameras of one name). The first call's list stays: a later call with
// another list fails. GStreamer must be initialised.
inline bool RegisterTestCameras(std::span<const TTestCamera* const> cameras = kCameras) {
  static const bool registered = [cameras] {
    gCameras = cameras;
    return cameras.size() <= kMostCameras &&
           gst_device_provider_register(nullptr, kProviderName, GST_RANK_PRIMARY, qelvane_test_cams_get_type());
  }();
  return registered && gCameras.data() == cameras.data() && gCameras.size() == cameras.size();
}

// Plugs a camera out or in: a started provider reports it to whoever monitors devices.
inline void SetTestCameraPresent(const TTestCamera& camera, bool present) {
  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name(kProviderName);
  for (size_t place = 0; place < gCameras.size(); ++place) {
    if (gCameras[place] != &camera || gUnplugged[place].exchange(!present) == !present) continue;
    if (!provider || !gst_device_provider_is_started(provider)) continue;
    if (present) {
      gst_device_provider_device_add(provider, MakeCamera(place));
      continue;
    }
    GList* devices = gst_device_provider_get_devices(provider);
    for (GList* d = devices; d; d = d->next)
      if (reinterpret_cast<QelvaneTestCam*>(d->data)->place == place)
        gst_device_provider_device_remove(provider, GST_DEVICE(d->data));
    g_list_free_full(devices, gst_object_unref);
  }
  if (provider) gst_object_unref(provider);
}

}  // namespace qelvane::testcams

static void qelvane_test_cams_class_init(QelvaneTestCamsClass* klass) {
  GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
  provider->probe = qelvane::testcams::ProbeCameras;
  gst_device_provider_class_set_static_metadata(provider, "Test cameras", "Source/Video", "Cameras of the test",
                                                "Qelvane");
}
static void qelvane_test_cams_init(QelvaneTestCams*) {}

#pragma once
// Cameras of a device provider of the test's own: two that name a V4L2 node, as a USB
// camera's device does, and one that names none. All of them play videotestsrc, so a watch
// runs on them; their image controls reach whatever device the watch control's opener
// hands out. They can be plugged out and in again. Include it in one source of a program.
#include <gst/gst.h>

#include <atomic>
#include <cstring>
#include <iterator>

struct QelvaneNodeCam {
  GstDevice parent;
};
struct QelvaneNodeCamClass {
  GstDeviceClass parent_class;
};
G_DEFINE_TYPE(QelvaneNodeCam, qelvane_node_cam, GST_TYPE_DEVICE)

static GstElement* CreateNodeCamSource(GstDevice*, const gchar* name) {
  GstElement* source = gst_element_factory_make("videotestsrc", name);
  g_object_set(source, "is-live", TRUE, nullptr);
  return source;
}
static void qelvane_node_cam_class_init(QelvaneNodeCamClass* klass) {
  GST_DEVICE_CLASS(klass)->create_element = CreateNodeCamSource;
}
static void qelvane_node_cam_init(QelvaneNodeCam*) {}

struct QelvaneNodeCams {
  GstDeviceProvider parent;
};
struct QelvaneNodeCamsClass {
  GstDeviceProviderClass parent_class;
};
G_DEFINE_TYPE(QelvaneNodeCams, qelvane_node_cams, GST_TYPE_DEVICE_PROVIDER)

namespace qelvane::testcams {

struct TTestCamera {
  const char* Name;
  const char* Node;  // null: no V4L2 node
};
inline constexpr TTestCamera kCameraA{"Test camera A", "/dev/video-test-a"};
inline constexpr TTestCamera kCameraB{"Test camera B", "/dev/video-test-b"};
inline constexpr TTestCamera kCameraWithoutNode{"Test camera without node", nullptr};
inline constexpr const TTestCamera* kCameras[] = {&kCameraA, &kCameraB, &kCameraWithoutNode};

// Two formats, so that a change of format restarts the watch on the same camera.
inline constexpr char kCameraCaps[] =
    "video/x-raw, format=(string)YUY2, width=(int)320, height=(int)240, framerate=(fraction)30/1; "
    "video/x-raw, format=(string)YUY2, width=(int)160, height=(int)120, framerate=(fraction)30/1";

inline std::atomic<bool> gPresent[std::size(kCameras)] = {true, true, true};

inline GstDevice* MakeCamera(const TTestCamera& camera) {
  GstCaps* caps = gst_caps_from_string(kCameraCaps);
  GstStructure* props = gst_structure_new_empty("properties");
  if (camera.Node)
    gst_structure_set(props, "device.api", G_TYPE_STRING, "v4l2", "device.path", G_TYPE_STRING, camera.Node, nullptr);
  auto* device = static_cast<GstDevice*>(g_object_new(qelvane_node_cam_get_type(), "display-name", camera.Name,
                                                      "device-class", "Video/Source", "caps", caps, "properties",
                                                      props, nullptr));
  gst_caps_unref(caps);
  gst_structure_free(props);
  return device;
}

inline GList* ProbeCameras(GstDeviceProvider*) {
  GList* devices = nullptr;
  for (size_t i = 0; i < std::size(kCameras); ++i)
    if (gPresent[i]) devices = g_list_append(devices, MakeCamera(*kCameras[i]));
  return devices;
}

// Registers the provider with this process (once); GStreamer must be initialised.
inline bool RegisterTestCameras() {
  static const bool registered =
      gst_device_provider_register(nullptr, "qelvanenodecams", GST_RANK_PRIMARY, qelvane_node_cams_get_type());
  return registered;
}

// Plugs a camera out or in: a started provider reports it to whoever monitors devices.
inline void SetTestCameraPresent(const TTestCamera& camera, bool present) {
  size_t index = 0;
  while (kCameras[index] != &camera) ++index;
  if (gPresent[index].exchange(present) == present) return;
  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("qelvanenodecams");
  if (!provider) return;
  if (gst_device_provider_is_started(provider)) {
    if (present) {
      gst_device_provider_device_add(provider, MakeCamera(camera));
    } else {
      GList* devices = gst_device_provider_get_devices(provider);
      for (GList* d = devices; d; d = d->next) {
        gchar* name = gst_device_get_display_name(GST_DEVICE(d->data));
        if (std::strcmp(name, camera.Name) == 0) gst_device_provider_device_remove(provider, GST_DEVICE(d->data));
        g_free(name);
      }
      g_list_free_full(devices, gst_object_unref);
    }
  }
  gst_object_unref(provider);
}

}  // namespace qelvane::testcams

static void qelvane_node_cams_class_init(QelvaneNodeCamsClass* klass) {
  GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
  provider->probe = qelvane::testcams::ProbeCameras;
  gst_device_provider_class_set_static_metadata(provider, "Test cameras", "Source/Video", "Cameras of the test",
                                                "Qelvane");
}
static void qelvane_node_cams_init(QelvaneNodeCams*) {}

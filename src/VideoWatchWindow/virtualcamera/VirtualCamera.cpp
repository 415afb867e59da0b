// A device provider that needs no plugin file: registered in-process, its probe offers one
// device whose element is the scripted scene source.
#include "VirtualCamera.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "SceneSource.h"

namespace {

// The media types the device offers, in the order a camera's driver would list them.
constexpr char kCameraCaps[] =
    "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)30/1; "
    "image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction)30/1; "
    "video/x-raw, format=(string)YUY2, width=(int)320, height=(int)240, framerate=(fraction)30/1";

// Whether the camera is plugged in; tests unplug it (SetVirtualCameraPresent).
std::atomic<bool> gPresent{true};

}  // namespace

// Instance struct for the virtual device; GObject requires the parent instance as the first member
// so that casts to GstDevice work.
struct QelvaneVirtualDevice {
  GstDevice Parent;
};
struct QelvaneVirtualDeviceClass {
  GstDeviceClass ParentClass;
};
// Defines qelvane_virtual_device_get_type and links it to the class_init and init functions below.
G_DEFINE_TYPE(QelvaneVirtualDevice, qelvane_virtual_device, GST_TYPE_DEVICE)

static GstElement* qelvane_virtual_device_create_element(GstDevice*, const gchar* name) {
  // Builds the scene source under the element name GStreamer asks for. Lamp and door each need an
  // exact environment value, so at most one of the two properties is set. A failed creation
  // returns nullptr unchanged.
  GstElement* source = gst_element_factory_make("qelvanescenesrc", name);
  if (source && qelvane::VirtualCameraLampWanted()) g_object_set(source, "lamp", TRUE, nullptr);
  if (source && qelvane::VirtualCameraDoorWanted()) g_object_set(source, "door", TRUE, nullptr);
  return source;
}

static void qelvane_virtual_device_class_init(QelvaneVirtualDeviceClass* klass) {
  GST_DEVICE_CLASS(klass)->create_element = qelvane_virtual_device_create_element;
}

static void qelvane_virtual_device_init(QelvaneVirtualDevice*) {}

struct QelvaneVirtualCamProvider {
  GstDeviceProvider Parent;
};
struct QelvaneVirtualCamProviderClass {
  GstDeviceProviderClass ParentClass;
};
G_DEFINE_TYPE(QelvaneVirtualCamProvider, qelvane_virtual_cam_provider, GST_TYPE_DEVICE_PROVIDER)

static GstDevice* NewVirtualDevice() {
  GstCaps* caps = gst_caps_from_string(kCameraCaps);
  GstStructure* properties =
      gst_structure_new("qelvanevirtualcam-proplist", "device.api", G_TYPE_STRING, "qelvane-virtual", nullptr);
  // The device is built with the camera's fixed caps list and a property set marking it as the
  // in-process virtual API.
  gpointer device = g_object_new(qelvane_virtual_device_get_type(), "display-name", qelvane::kVirtualCameraName,
                                 "device-class", "Video/Source", "caps", caps, "properties", properties, nullptr);
  // The device holds its own caps and structure once constructed, so the local ones are released
  // here.
  gst_caps_unref(caps);
  gst_structure_free(properties);
  return GST_DEVICE(device);
}

// Each probe builds a fresh device while the camera counts as plugged in; when unplugged it
// returns an empty list (nullptr).
static GList* qelvane_virtual_cam_provider_probe(GstDeviceProvider*) {
  return gPresent ? g_list_append(nullptr, NewVirtualDevice()) : nullptr;
}

static void qelvane_virtual_cam_provider_class_init(QelvaneVirtualCamProviderClass* klass) {
  GstDeviceProviderClass* providerClass = GST_DEVICE_PROVIDER_CLASS(klass);
  providerClass->probe = qelvane_virtual_cam_provider_probe;
  gst_device_provider_class_set_static_metadata(providerClass, "Qelvane virtual camera", "Source/Video",
                                                "Offers the scripted scene as a camera", "Qelvane");
}

static void qelvane_virtual_cam_provider_init(QelvaneVirtualCamProvider*) {}

namespace qelvane {

bool RegisterVirtualCameras() {
  // The lambda runs once per process, even with concurrent callers. Its result is cached, so a
  // failed registration is never retried. GStreamer is initialised first if the host has not done
  // it yet.
  static const bool registered = [] {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    return RegisterSceneSource() && gst_device_provider_register(nullptr, "qelvanevirtualcam", GST_RANK_PRIMARY,
                                                                 qelvane_virtual_cam_provider_get_type());
  }();
  return registered;
}

void SetVirtualCameraPresent(bool present) {
  // exchange returns the previous state, so a repeated call with the same value does nothing. The
  // flag is stored even when registration then fails.
  if (gPresent.exchange(present) == present || !RegisterVirtualCameras()) return;
  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("qelvanevirtualcam");
  if (!provider) return;
  // A provider nobody watches lists afresh at each probe; a started one reports the change.
  if (gst_device_provider_is_started(provider)) {
    if (present) {
      gst_device_provider_device_add(provider, NewVirtualDevice());
    } else {
      // Removes every device the started provider currently lists, then drops the list's
      // references.
      GList* devices = gst_device_provider_get_devices(provider);
      for (GList* d = devices; d; d = d->next) gst_device_provider_device_remove(provider, GST_DEVICE(d->data));
      g_list_free_full(devices, gst_object_unref);
    }
  }
  // Releases the reference gst_device_provider_factory_get_by_name returned.
  gst_object_unref(provider);
}

bool VirtualCamerasWanted() {
  const char* value = std::getenv("QELVANE_VIRTUAL_CAMERA");
  // Any non-empty value except "0" enables the camera, so "lamp" and "door" enable it as well as
  // selecting their scene.
  return value && *value && std::strcmp(value, "0") != 0;
}

bool VirtualCameraLampWanted() {
  const char* value = std::getenv("QELVANE_VIRTUAL_CAMERA");
  return value && std::strcmp(value, "lamp") == 0;
}

bool VirtualCameraDoorWanted() {
  const char* value = std::getenv("QELVANE_VIRTUAL_CAMERA");
  return value && std::strcmp(value, "door") == 0;
}

}  // namespace qelvane

/*
 * Turns GStreamer's device monitor, filtered to the "Video/Source" class, into calls of one
 * handler. Start attaches a bus watch whose data is this object, and the static OnMessage casts it
 * back and passes each added or removed camera on. The watch holds a raw pointer to this object,
 * so Stop, which the destructor calls, removes the watch before the monitor is stopped and
 * released.
 */
#include "DeviceWatch.h"

#include "DeviceEnumerator.h"
#include "PlatformLog.h"

namespace qelvane {

bool TDeviceWatch::Start(THandler handler) {
  // The handler is replaced even on a second call; that call then returns at once without
  // restarting the monitor.
  FHandler = std::move(handler);
  if (FMonitor) return true;
  EnsureGstInit();
  GstPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
  gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
  GstPtr<GstBus> bus(gst_device_monitor_get_bus(monitor.get()));
  const guint id = gst_bus_add_watch(bus.get(), &TDeviceWatch::OnMessage, this);
  if (!gst_device_monitor_start(monitor.get())) {
    // On failure the watch is removed and nothing is kept, so Started() stays false and a later
    // Start may try again.
    g_source_remove(id);
    PlatformLog(TLogLevel::Warning, "the device monitor could not start: cameras that come and go are not noticed");
    return false;
  }
  FMonitor = std::move(monitor);
  FWatchId = id;
  PlatformLog(TLogLevel::Info, "device monitor started on video sources");
  return true;
}

void TDeviceWatch::Stop() {
  if (!FMonitor) return;
  g_source_remove(FWatchId);
  FWatchId = 0;
  gst_device_monitor_stop(FMonitor.get());
  FMonitor.reset();
}

gboolean TDeviceWatch::OnMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<TDeviceWatch*>(data);
  const bool added = GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED;
  if (!added && GST_MESSAGE_TYPE(message) != GST_MESSAGE_DEVICE_REMOVED) return G_SOURCE_CONTINUE;
  GstDevice* device = nullptr;
  if (added) gst_message_parse_device_added(message, &device);
  else gst_message_parse_device_removed(message, &device);
  const TMoniker moniker = TMoniker::FromDevice(device);
  // The parsed device carries its own reference, which is dropped once the moniker has read it.
  if (device) gst_object_unref(device);
  const TCameraIdentity camera{moniker.FriendlyName(), moniker.DevicePath()};
  PlatformLog(TLogLevel::Info, std::string(added ? "camera added: \"" : "camera removed: \"") + camera.Name + "\"" +
                                   (camera.DevicePath.empty() ? "" : " at " + camera.DevicePath));
  // No exception may cross GLib's dispatch.
  try {
    if (self->FHandler) self->FHandler(added, camera);
  } catch (const std::exception& e) {
    PlatformLog(TLogLevel::Error, std::string("the device watch's handler failed: ") + e.what());
  } catch (...) {
    PlatformLog(TLogLevel::Error, "the device watch's handler failed");
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace qelvane

#pragma once
// Watches the video sources coming and going: GStreamer's device monitor, started on the
// "Video/Source" class, reports each camera added or removed through its bus. No polling:
// the providers' own notifications (udev for V4L2, the sound-and-video server, the
// virtual camera's provider) drive it. Messages are delivered on the thread that runs
// GLib's default main context (the user-interface thread under Qt).
#include <functional>
#include <string>

#include "GstPtr.h"

namespace qelvane {

// A camera as the watch sees it: its list name and, where the platform has one, its node.
struct TCameraIdentity {
  std::string Name;
  std::string DevicePath;
  // The same camera: the same name, and the same node when both have one.
  bool SameAs(const TCameraIdentity& other) const {
    return Name == other.Name && (DevicePath.empty() || other.DevicePath.empty() || DevicePath == other.DevicePath);
  }
};

class TDeviceWatch {
 public:
  using THandler = std::function<void(bool added, const TCameraIdentity& camera)>;
  TDeviceWatch() = default;
  ~TDeviceWatch() { Stop(); }
  TDeviceWatch(const TDeviceWatch&) = delete;
  TDeviceWatch& operator=(const TDeviceWatch&) = delete;

  // Starts the monitor (once); false when GStreamer could not start it. The handler runs
  // for each change; providers may first report the cameras already present as added.
  bool Start(THandler handler);
  void Stop();
  bool Started() const { return FMonitor != nullptr; }

 private:
  static gboolean OnMessage(GstBus* bus, GstMessage* message, gpointer data);
  GstPtr<GstDeviceMonitor> FMonitor;
  guint FWatchId = 0;
  THandler FHandler;
};

}  // namespace qelvane

/*
 * Bus watches on GLib's default main context, and GStreamer's one-time start-up.
 */
#include "GstPtr.h"

namespace qelvane {

TBusWatch::TBusWatch(GstElement* pipeline, GstBusFunc func, gpointer data) {
  GstPtr<GstBus> bus(gst_element_get_bus(pipeline));
  if (bus) FId = gst_bus_add_watch(bus.get(), func, data);
}

void TBusWatch::Reset() {
  if (FId) g_source_remove(FId);
  FId = 0;
}

void EnsureGstInit() {
  // A function-local static: its initialiser, and so gst_init, runs on the first call only.
  static const bool once = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)once;
}

}  // namespace qelvane

// The floor for the whole-process measurement: the virtual camera, the same conversion
// to 24-bit frames as the capture graph, and a sink that throws the frames away.
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GstPtr.h"
#include "VirtualCamera.h"

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::string caps = argc > 2 ? argv[2] : "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1";
  qelvane::EnsureGstInit();
  qelvane::RegisterVirtualCameras();
  const std::string description =
      "qelvanescenesrc is-live=true ! " + caps + " ! videoconvert ! video/x-raw,format=BGR ! fakesink sync=false";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    std::fprintf(stderr, "bench-bare-pipeline: %s\n", error ? error->message : "cannot build");
    return 1;
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(bus, static_cast<GstClockTime>(seconds) * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
  const bool failed = message != nullptr;
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return failed ? 1 : 0;
}

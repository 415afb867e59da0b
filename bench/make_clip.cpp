// Records the scripted scene into a file for the file benchmarks, as fast as the encoder
// takes it.
// Usage: bench-make-clip OUTPUT SECONDS "CAPS ! ENCODER ! MUXER"
//   e.g. bench-make-clip h264.mkv 20 "video/x-raw,format=I420,width=768,height=432,framerate=30/1 ! x264enc ! matroskamux"
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GstPtr.h"
#include "PlatformError.h"
#include "VirtualCamera.h"

// Builds a finite pipeline from the scene source, the caller's caps, encoder and muxer, and a file
// sink, then waits for it to finish; it returns 2 for wrong usage and 1 for any failure.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench-make-clip OUTPUT SECONDS \"CAPS ! ENCODER ! MUXER\"\n");
    return 2;
  }
  qelvane::EnsureGstInit();
  qelvane::RegisterVirtualCameras();
  // The count assumes 30 frames a second, so 20 seconds gives 600 buffers.
  const int frames = std::atoi(argv[2]) * 30;
  // With is-live=false the source pushes as fast as downstream accepts, and num-buffers ends the
  // stream after the last frame.
  const std::string description = "qelvanescenesrc is-live=false num-buffers=" + std::to_string(frames) + " ! " +
                                  argv[3] + " ! filesink location=\"" + argv[1] + "\"";
  GError* error = nullptr;
  qelvane::GstPtr<GstElement> pipeline(gst_parse_launch(description.c_str(), &error));
  // Owns the error whether or not a pipeline came back, so it is always released.
  qelvane::ErrorPtr owned(error);
  if (!pipeline) {
    std::fprintf(stderr, "bench-make-clip: %s\n", error ? error->message : "cannot build");
    return 1;
  }
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  qelvane::GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
  // A null message means the 600-second wait ran out.
  qelvane::MessagePtr message(gst_bus_timed_pop_filtered(
      bus.get(), 600 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
  const qelvane::TBusError failure = qelvane::ReadBusError(message.get());
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  // Success needs a message whose failure is Empty.
  if (!message || !failure.Empty()) {
    std::fprintf(stderr, "bench-make-clip: %s\n", message ? failure.Detail().c_str() : "timed out");
    return 1;
  }
  return 0;
}

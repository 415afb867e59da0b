// Records the demo clip that the build ships: 30 s of the scripted scene (one whole visit
// and the still room around it) as motion JPEG at 640×480, 30 frames/s, in AVI. Frames are
// drawn as fast as the muxer takes them. The file appears under its name only when
// complete. With --lamp the room's light is also switched on and off (14 to 17 s), for
// showing the light-switch guard. With --door it is 40 s of the door scene instead (two
// people in by the door on the right and out again), for trying the door's direction.
//
// Usage: qelvane-make-demo-clip [--lamp | --door] OUTPUT.avi
#include <gst/gst.h>

#include <cstdio>
#include <string>

#include "VirtualCamera.h"

namespace {

// Quality 25 with Huffman tables per frame keeps 30 s under 10 MB; the scene's flat
// colours stay clean at that quality.
constexpr char kPipeline[] =
    "qelvanescenesrc name=scene is-live=false num-buffers=900 quality=25 optimize-coding=true ! "
    "image/jpeg,width=640,height=480,framerate=30/1 ! avimux ! filesink name=file";

int Fail(const std::string& text) {
  std::fprintf(stderr, "qelvane-make-demo-clip: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc == 3 ? argv[1] : "";
  const bool lamp = option == "--lamp", door = option == "--door";
  if (argc != 2 && !lamp && !door) return Fail("usage: qelvane-make-demo-clip [--lamp | --door] OUTPUT.avi");
  gst_init(nullptr, nullptr);
  if (!qelvane::RegisterVirtualCameras()) return Fail("cannot register the scene source");

  const std::string output = argv[argc - 1];
  const std::string partial = output + ".part";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(kPipeline, &error);
  if (pipeline && (lamp || door)) {
    GstElement* scene = gst_bin_get_by_name(GST_BIN(pipeline), "scene");
    if (lamp) g_object_set(scene, "lamp", TRUE, nullptr);
    if (door) g_object_set(scene, "door", TRUE, "num-buffers", 1200, nullptr);
    gst_object_unref(scene);
  }
  if (!pipeline) {
    const std::string text = error ? error->message : "cannot build the pipeline";
    g_clear_error(&error);
    return Fail(text);
  }
  GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
  g_object_set(file, "location", partial.c_str(), nullptr);
  gst_object_unref(file);

  std::string failure;
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    failure = "cannot start the pipeline";
  } else {
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 300 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message) {
      failure = "timed out";
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      gst_message_parse_error(message, &error, nullptr);
      failure = error ? error->message : "pipeline error";
      g_clear_error(&error);
    }
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);

  if (failure.empty() && std::rename(partial.c_str(), output.c_str()) != 0) failure = "cannot rename " + partial;
  if (!failure.empty()) {
    std::remove(partial.c_str());
    return Fail(failure);
  }
  return 0;
}

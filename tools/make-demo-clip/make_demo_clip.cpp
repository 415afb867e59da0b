// Records the demo clip that the build ships: 30 s of the scripted scene (one whole visit
// and the still room around it) as motion JPEG at 640×480, 30 frames/s, in AVI. Frames are
// drawn as fast as the muxer takes them. The file appears under its name only when
// complete. With --lamp the room's light is also switched on and off (14 to 17 s), for
// showing the light-switch guard. With --door it is 40 s of the door scene instead (two
// people in by the door on the right and out again), for trying the door's direction.
// With --clip NAME it is one of the door clips (DoorClips.h) at quality 60, as long as its
// script. --clips lists them; --script NAME prints one's script (NAME door: the door
// scene's) for bench/door-direction, as tab-separated lines "zone L,T,W,H", "direction D",
// "threshold PERCENT", "seconds S", "goal yes|no" (whether one person crosses at a time
// through a zone the camera sees well), then "crossing FROM TO PASSAGE WHAT" per person,
// in seconds of the clip.
//
// Usage: qelvane-make-demo-clip [--lamp | --door | --clip NAME] OUTPUT.avi
//        qelvane-make-demo-clip --clips | --script NAME
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DoorClips.h"
#include "ScriptedScene.h"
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

int PrintClips() {
  for (const qelvane::TClip& clip : qelvane::DoorClips())
    std::printf("%s\t%s\n", clip.Name.c_str(), clip.About.c_str());
  return 0;
}

void PrintHead(const char* zone, qelvane::TEntryDirection entry, int threshold, double seconds, bool goal) {
  std::printf("zone\t%s\ndirection\t%s\nthreshold\t%d\nseconds\t%.1f\ngoal\t%s\n", zone,
              qelvane::EntryDirectionName(entry), threshold, seconds, goal ? "yes" : "no");
}

void PrintCrossing(double from, double to, qelvane::TDoorPassage want, const std::string& what) {
  std::printf("crossing\t%.3f\t%.3f\t%s\t%s\n", from, to, qelvane::DoorPassageName(want), what.c_str());
}

// The door scene: one cycle, its people as large as the demo's visitor, at the designed
// threshold.
int PrintDoorSceneScript() {
  PrintHead(qelvane::kDoorZoneText, qelvane::TEntryDirection::Left, 8, qelvane::kDoorCycleSeconds, true);
  std::vector<qelvane::TScriptedCrossing> crossings;
  for (const qelvane::TDoorVisitor& who : qelvane::kDoorVisitors) {
    crossings.push_back(
        {who.Enter, who.Enter + qelvane::kDoorWalkSeconds, qelvane::TDoorPassage::In, "comes in by the door"});
    crossings.push_back(
        {who.Leave, who.Leave + qelvane::kDoorWalkSeconds, qelvane::TDoorPassage::Out, "goes out by the door"});
  }
  std::sort(crossings.begin(), crossings.end(), [](const auto& a, const auto& b) { return a.From < b.From; });
  for (const auto& crossing : crossings) PrintCrossing(crossing.From, crossing.To, crossing.Want, crossing.What);
  return 0;
}

int PrintScript(const qelvane::TClip& clip) {
  PrintHead(clip.Zone.c_str(), clip.Entry, clip.ThresholdPercent, clip.Seconds, clip.OneAtATime);
  for (const qelvane::TScriptedCrossing& crossing : clip.Crossings())
    PrintCrossing(crossing.From, crossing.To, crossing.Want, crossing.What);
  return 0;
}

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: qelvane-make-demo-clip [--lamp | --door | --clip NAME] OUTPUT.avi\n"
      "       qelvane-make-demo-clip --clips | --script NAME";
  const std::string option = argc >= 3 ? argv[1] : "";
  if (argc == 2 && std::string(argv[1]) == "--clips") return PrintClips();
  const qelvane::TClip* clip = nullptr;
  if (option == "--script" && argc == 3 && std::string(argv[2]) == "door") return PrintDoorSceneScript();
  if (option == "--clip" || option == "--script") {
    clip = qelvane::FindDoorClip(argv[2]);
    if (!clip) return Fail(std::string("no door clip named \"") + argv[2] + "\" (--clips lists them)");
    if (option == "--script") return argc == 3 ? PrintScript(*clip) : Fail(kUsage);
  }
  const bool lamp = option == "--lamp" && argc == 3, door = option == "--door" && argc == 3;
  if (argc != 2 && !lamp && !door && !(clip && argc == 4)) return Fail(kUsage);
  gst_init(nullptr, nullptr);
  if (!qelvane::RegisterVirtualCameras()) return Fail("cannot register the scene source");

  const std::string output = argv[argc - 1];
  const std::string partial = output + ".part";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(kPipeline, &error);
  if (pipeline && (lamp || door || clip)) {
    GstElement* scene = gst_bin_get_by_name(GST_BIN(pipeline), "scene");
    if (lamp) g_object_set(scene, "lamp", TRUE, nullptr);
    if (door) g_object_set(scene, "door", TRUE, "num-buffers", 1200, nullptr);
    // The clips are measured, not shipped: a camera's usual quality rather than the
    // smallest file.
    if (clip)
      g_object_set(scene, "clip", clip->Name.c_str(), "num-buffers", static_cast<int>(std::lround(clip->Seconds * 30)),
                   "quality", 60, nullptr);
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

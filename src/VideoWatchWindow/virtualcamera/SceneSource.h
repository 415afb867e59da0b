#pragma once
// The GStreamer source element "qelvanescenesrc": the scripted scene as a camera would
// deliver it, raw (BGR, YUY2, I420) or as motion JPEG, at any size and frame rate.
// Property "is-live" (default true): frames are paced by the clock like a camera's; when
// false they come as fast as downstream takes them. Buffer n has PTS n × frame duration,
// and the scene is drawn at that stream time. Properties "quality" (1–100, default 75) and
// "optimize-coding" (default false) shape the JPEG frames. Property "clip": the name of a
// door clip (DoorClips.h) drawn instead of the scripted scene, from the next start.

namespace qelvane {

// Registers the element with this process; GStreamer must be initialised. Idempotent.
bool RegisterSceneSource();

// Every source running now fails at its next frame with a resource error, as a camera
// that was unplugged does; sources started later run normally. Any thread.
void FailSceneSources();

}  // namespace qelvane

#pragma once
// The virtual camera: a GStreamer device provider whose one video source device plays the
// scripted scene (element "qelvanescenesrc"), so that the real capture graph runs on a
// machine without a webcam.

namespace qelvane {

inline constexpr char kVirtualCameraName[] = "Qelvane虚拟摄像头";

// Registers the scene source element and the device provider "qelvanevirtualcam" with this
// process, initialising GStreamer if needed. Idempotent; false when registration failed.
bool RegisterVirtualCameras();

// Whether the user asked for the virtual camera: QELVANE_VIRTUAL_CAMERA is set to a
// non-empty value other than "0".
bool VirtualCamerasWanted();

}  // namespace qelvane

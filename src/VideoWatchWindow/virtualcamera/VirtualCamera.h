#pragma once
// The virtual camera: a GStreamer device provider whose one video source device plays the
// scripted scene (element "qelvanescenesrc"), so that the real capture graph runs on a
// machine without a webcam.

namespace qelvane {

inline constexpr char kVirtualCameraName[] = "Qelvane虚拟摄像头";

// Registers the scene source element and the device provider "qelvanevirtualcam" with this
// process, initialising GStreamer if needed. Idempotent; false when registration failed.
bool RegisterVirtualCameras();

// Plugs the virtual camera out (false) or back in (true), as a USB camera comes and goes:
// its provider reports the device removed or added to whoever monitors devices. Scene
// sources already running go on; FailSceneSources makes them fail as an unplugged one would.
void SetVirtualCameraPresent(bool present);

// Whether the user asked for the virtual camera: QELVANE_VIRTUAL_CAMERA is set to a
// non-empty value other than "0".
bool VirtualCamerasWanted();
// Whether the virtual camera's scene has the lamp: QELVANE_VIRTUAL_CAMERA is "lamp".
bool VirtualCameraLampWanted();
// Whether it plays the door scene instead of the visit: QELVANE_VIRTUAL_CAMERA is "door".
bool VirtualCameraDoorWanted();

}  // namespace qelvane

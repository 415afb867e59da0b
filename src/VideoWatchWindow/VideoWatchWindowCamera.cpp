// The camera's image controls. While a camera is watched they go to its device node, held
// open from the start of watching to its end, so that a call costs the ioctls alone; a
// watched camera without a V4L2 node (the virtual camera) offers none. Otherwise each call
// finds the chosen camera's node, opens it for that call and closes it again; no camera
// chosen, or one without a node, offers none. Where none are offered, nothing is asked and
// out values stay as they were.
#include "VideoWatchWindow.h"

namespace qelvane {

namespace {

template <typename Call>
void WithChosenCamera(const TV4l2DeviceOpener& open, int deviceIndex, Call call) {
  if (deviceIndex < 0 || !open) return;
  const std::string path = TSysDevEnum(TDeviceCategory::VideoInput).Moniker(deviceIndex).DevicePath();
  if (path.empty()) return;
  const std::unique_ptr<IV4l2Device> device = open(path);
  if (!device) return;
  TCameraControls controls(*device);
  call(controls);
}

}  // namespace

std::unique_ptr<TVideoWatchWindow::TCameraDevice> TVideoWatchWindow::HoldCameraDevice(
    std::unique_ptr<TCameraDevice> previous, const std::string& path) {
  if (previous && previous->Path == path) return previous;
  previous.reset();  // one node open at a time
  auto held = std::make_unique<TCameraDevice>();
  held->Path = path;
  if (!path.empty() && OpenCameraDevice) held->Device = OpenCameraDevice(path);
  ++FCameraDeviceOpenings;
  return held;
}

template <typename Call>
void TVideoWatchWindow::WithCameraControls(Call call) {
  if (!FCameraDevice) {
    WithChosenCamera(OpenCameraDevice, FVideoInputDeviceIndex, call);
    return;
  }
  if (!FCameraDevice->Device) return;
  TCameraControls controls(*FCameraDevice->Device);
  call(controls);
}

void TVideoWatchWindow::SetVideoProcAmpProperty(tagVideoProcAmpProperty prop, tagVideoProcAmpFlags flags,
                                                int32_t val) {
  WithCameraControls([&](TCameraControls& c) { c.SetVideoProcAmpProperty(prop, flags, val); });
}

void TVideoWatchWindow::GetVideoProcAmpProperty(tagVideoProcAmpProperty prop, tagVideoProcAmpFlags& flags,
                                                int32_t& val) {
  WithCameraControls([&](TCameraControls& c) { c.GetVideoProcAmpProperty(prop, flags, val); });
}

void TVideoWatchWindow::GetVideoProcAmpPropertyRange(tagVideoProcAmpProperty prop, int32_t& pMin, int32_t& pMax,
                                                     int32_t& pSteppingDelta, int32_t& pDefault,
                                                     tagVideoProcAmpFlags& pCapsFlags) {
  WithCameraControls([&](TCameraControls& c) {
    c.GetVideoProcAmpPropertyRange(prop, pMin, pMax, pSteppingDelta, pDefault, pCapsFlags);
  });
}

void TVideoWatchWindow::SetVideoCameraControlProperty(tagCameraControlProperty CameraControlProperty,
                                                      tagCameraControlFlags flags, int32_t val) {
  WithCameraControls([&](TCameraControls& c) { c.SetVideoCameraControlProperty(CameraControlProperty, flags, val); });
}

void TVideoWatchWindow::GetVideoCameraControlProperty(tagCameraControlProperty prop, tagCameraControlFlags& flags,
                                                      int32_t& val) {
  WithCameraControls([&](TCameraControls& c) { c.GetVideoCameraControlProperty(prop, flags, val); });
}

void TVideoWatchWindow::GetVideoCameraControlPropertyRange(tagCameraControlProperty prop, int32_t& pMin,
                                                           int32_t& pMax, int32_t& pSteppingDelta,
                                                           int32_t& pDefault, int32_t& pCapsFlags) {
  WithCameraControls([&](TCameraControls& c) {
    c.GetVideoCameraControlPropertyRange(prop, pMin, pMax, pSteppingDelta, pDefault, pCapsFlags);
  });
}

}  // namespace qelvane

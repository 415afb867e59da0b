// The camera's image controls: each call opens the chosen camera's device node, forwards
// to its controls and closes it again. A camera without a V4L2 node (the virtual camera)
// or no camera chosen offers none: nothing is asked and out values stay as they were.
#include "VideoWatchWindow.h"

namespace qelvane {

namespace {

template <typename Call>
void WithCameraControls(const TV4l2DeviceOpener& open, int deviceIndex, Call call) {
  if (deviceIndex < 0 || !open) return;
  const std::string path = TSysDevEnum(TDeviceCategory::VideoInput).Moniker(deviceIndex).DevicePath();
  if (path.empty()) return;
  const std::unique_ptr<IV4l2Device> device = open(path);
  if (!device) return;
  TCameraControls controls(*device);
  call(controls);
}

}  // namespace

void TVideoWatchWindow::SetVideoProcAmpProperty(tagVideoProcAmpProperty prop, tagVideoProcAmpFlags flags,
                                                int32_t val) {
  WithCameraControls(OpenCameraDevice, FVideoInputDeviceIndex,
                     [&](TCameraControls& c) { c.SetVideoProcAmpProperty(prop, flags, val); });
}

void TVideoWatchWindow::GetVideoProcAmpProperty(tagVideoProcAmpProperty prop, tagVideoProcAmpFlags& flags,
                                                int32_t& val) {
  WithCameraControls(OpenCameraDevice, FVideoInputDeviceIndex,
                     [&](TCameraControls& c) { c.GetVideoProcAmpProperty(prop, flags, val); });
}

void TVideoWatchWindow::GetVideoProcAmpPropertyRange(tagVideoProcAmpProperty prop, int32_t& pMin, int32_t& pMax,
                                                     int32_t& pSteppingDelta, int32_t& pDefault,
                                                     tagVideoProcAmpFlags& pCapsFlags) {
  WithCameraControls(OpenCameraDevice, FVideoInputDeviceIndex, [&](TCameraControls& c) {
    c.GetVideoProcAmpPropertyRange(prop, pMin, pMax, pSteppingDelta, pDefault, pCapsFlags);
  });
}

void TVideoWatchWindow::SetVideoCameraControlProperty(tagCameraControlProperty CameraControlProperty,
                                                      tagCameraControlFlags flags, int32_t val) {
  WithCameraControls(OpenCameraDevice, FVideoInputDeviceIndex,
                     [&](TCameraControls& c) { c.SetVideoCameraControlProperty(CameraControlProperty, flags, val); });
}

void TVideoWatchWindow::GetVideoCameraControlProperty(tagCameraControlProperty prop, tagCameraControlFlags& flags,
                                                      int32_t& val) {
  WithCameraControls(OpenCameraDevice, FVideoInputDeviceIndex,
                     [&](TCameraControls& c) { c.GetVideoCameraControlProperty(prop, flags, val); });
}

void TVideoWatchWindow::GetVideoCameraControlPropertyRange(tagCameraControlProperty prop, int32_t& pMin,
                                                           int32_t& pMax, int32_t& pSteppingDelta,
                                                           int32_t& pDefault, int32_t& pCapsFlags) {
  WithCameraControls(OpenCameraDevice, FVideoInputDeviceIndex, [&](TCameraControls& c) {
    c.GetVideoCameraControlPropertyRange(prop, pMin, pMax, pSteppingDelta, pDefault, pCapsFlags);
  });
}

}  // namespace qelvane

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

// The calling forms of the watch control take out values, which stay as they were when the
// camera offers no such control.
template <typename Flags>
void PutReading(const std::optional<TControlReading>& reading, Flags& flags, int32_t& val) {
  if (!reading) return;
  flags = static_cast<Flags>(reading->Flags);
  val = reading->Value;
}

template <typename Caps>
void PutRange(const std::optional<TControlRange>& range, int32_t& pMin, int32_t& pMax, int32_t& pSteppingDelta,
              int32_t& pDefault, Caps& pCapsFlags) {
  if (!range) return;
  pMin = range->Minimum;
  pMax = range->Maximum;
  pSteppingDelta = range->Step;
  pDefault = range->Default;
  pCapsFlags = static_cast<Caps>(range->Caps);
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

void TVideoWatchWindow::UseCameraControls(const std::function<void(TCameraControls& Controls)>& Call) {
  WithCameraControls(Call);
}

void TVideoWatchWindow::SetVideoProcAmpProperty(tagVideoProcAmpProperty prop, tagVideoProcAmpFlags flags,
                                                int32_t val) {
  WithCameraControls([&](TCameraControls& c) { c.Set(prop, flags, val); });
}

void TVideoWatchWindow::GetVideoProcAmpProperty(tagVideoProcAmpProperty prop, tagVideoProcAmpFlags& flags,
                                                int32_t& val) {
  WithCameraControls([&](TCameraControls& c) { PutReading(c.Get(prop), flags, val); });
}

void TVideoWatchWindow::GetVideoProcAmpPropertyRange(tagVideoProcAmpProperty prop, int32_t& pMin, int32_t& pMax,
                                                     int32_t& pSteppingDelta, int32_t& pDefault,
                                                     tagVideoProcAmpFlags& pCapsFlags) {
  WithCameraControls([&](TCameraControls& c) { PutRange(c.Range(prop), pMin, pMax, pSteppingDelta, pDefault, pCapsFlags); });
}

void TVideoWatchWindow::SetVideoCameraControlProperty(tagCameraControlProperty CameraControlProperty,
                                                      tagCameraControlFlags flags, int32_t val) {
  WithCameraControls([&](TCameraControls& c) { c.Set(CameraControlProperty, flags, val); });
}

void TVideoWatchWindow::GetVideoCameraControlProperty(tagCameraControlProperty prop, tagCameraControlFlags& flags,
                                                      int32_t& val) {
  WithCameraControls([&](TCameraControls& c) { PutReading(c.Get(prop), flags, val); });
}

void TVideoWatchWindow::GetVideoCameraControlPropertyRange(tagCameraControlProperty prop, int32_t& pMin,
                                                           int32_t& pMax, int32_t& pSteppingDelta,
                                                           int32_t& pDefault, int32_t& pCapsFlags) {
  WithCameraControls([&](TCameraControls& c) { PutRange(c.Range(prop), pMin, pMax, pSteppingDelta, pDefault, pCapsFlags); });
}

}  // namespace qelvane

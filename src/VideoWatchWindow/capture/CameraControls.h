#pragma once
// A camera's image controls over V4L2: the video amplifier (brightness, contrast, hue…)
// and the camera controls (pan, tilt, zoom, exposure…), each an integer in the device's
// own units with an automatic/manual mode where the driver has an automatic control.
// The controls live on the camera's device node, reached through IV4l2Device so that the
// mapping can run against a fake. Failures are silent: a control the driver lacks or a
// value it rejects leaves the out values as they were.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qelvane {

enum tagVideoProcAmpProperty : int32_t {
  VideoProcAmp_Brightness = 0,
  VideoProcAmp_Contrast = 1,
  VideoProcAmp_Hue = 2,
  VideoProcAmp_Saturation = 3,
  VideoProcAmp_Sharpness = 4,
  VideoProcAmp_Gamma = 5,
  VideoProcAmp_ColorEnable = 6,
  VideoProcAmp_WhiteBalance = 7,
  VideoProcAmp_BacklightCompensation = 8,
  VideoProcAmp_Gain = 9,
};

enum tagCameraControlProperty : int32_t {
  CameraControl_Pan = 0,
  CameraControl_Tilt = 1,
  CameraControl_Roll = 2,
  CameraControl_Zoom = 3,
  CameraControl_Exposure = 4,
  CameraControl_Iris = 5,
  CameraControl_Focus = 6,
};

// Bit flags: a range's capabilities may carry both.
enum tagVideoProcAmpFlags : int32_t {
  VideoProcAmp_Flags_Auto = 0x0001,
  VideoProcAmp_Flags_Manual = 0x0002,
};

enum tagCameraControlFlags : int32_t {
  CameraControl_Flags_Auto = 0x0001,
  CameraControl_Flags_Manual = 0x0002,
};

// What the driver says of one control.
struct TV4l2ControlRange {
  int32_t Minimum = 0;
  int32_t Maximum = 0;
  int32_t Step = 0;
  int32_t Default = 0;
};

// The few control operations of a V4L2 device node; each is false when the driver has
// no such control (or menu item) or refuses the request.
class IV4l2Device {
 public:
  virtual ~IV4l2Device() = default;
  virtual bool QueryControl(uint32_t id, TV4l2ControlRange& range) = 0;
  virtual bool QueryMenuItem(uint32_t id, int32_t index) = 0;
  virtual bool GetControl(uint32_t id, int32_t& value) = 0;
  virtual bool SetControl(uint32_t id, int32_t value) = 0;
};

// The device node at `path` ("/dev/video0"), open for reading and writing controls;
// null when it cannot be opened.
std::unique_ptr<IV4l2Device> OpenV4l2Device(const std::string& path);
using TV4l2DeviceOpener = std::function<std::unique_ptr<IV4l2Device>(const std::string& path)>;

// A property's value now, and whether it is in automatic mode (the flags).
struct TControlReading {
  int32_t Flags = 0;
  int32_t Value = 0;
};

// A property's range as the driver gives it, and the modes it offers (the flags).
struct TControlRange {
  int32_t Minimum = 0;
  int32_t Maximum = 0;
  int32_t Step = 0;
  int32_t Default = 0;
  int32_t Caps = 0;
};

// The image controls of one device. Each property family has the same three calls; a
// property the device does not offer reads as nothing and is not written.
class TCameraControls {
 public:
  explicit TCameraControls(IV4l2Device& device) : FDevice(device) {}

  std::optional<TControlReading> Get(tagVideoProcAmpProperty prop);
  std::optional<TControlRange> Range(tagVideoProcAmpProperty prop);
  void Set(tagVideoProcAmpProperty prop, int32_t flags, int32_t val);

  std::optional<TControlReading> Get(tagCameraControlProperty prop);
  std::optional<TControlRange> Range(tagCameraControlProperty prop);
  void Set(tagCameraControlProperty prop, int32_t flags, int32_t val);

 private:
  IV4l2Device& FDevice;
};

}  // namespace qelvane

/*
 * Maps two families of numbered camera properties onto V4L2 controls of a device node.
 * OpenV4l2Device gives a TV4l2Node, which wraps the ioctls and retries those a signal interrupts.
 * Each TCameraControls call goes through GetIn, RangeIn or SetIn, which look up the property's
 * table row by its number and hand the row to a short-lived TMappedControl. The row's style
 * decides how the value and the automatic mode are translated: a plain on/off control, the
 * colour-effect menu read as 1/0, or one half of the shared exposure menu.
 */
#include "CameraControls.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace qelvane {

// ---- The device node ----

namespace {

// Owns the descriptor and closes it when destroyed; copying is deleted so it is closed only once.
class TV4l2Node final : public IV4l2Device {
 public:
  explicit TV4l2Node(int fd) : FFd(fd) {}
  ~TV4l2Node() override { close(FFd); }
  TV4l2Node(const TV4l2Node&) = delete;
  TV4l2Node& operator=(const TV4l2Node&) = delete;

  // VIDIOC_QUERYCAP succeeds only on a V4L2 device, so OpenV4l2Device uses this to turn away other
  // files.
  bool IsV4l2() {
    v4l2_capability caps{};
    return Ioctl(VIDIOC_QUERYCAP, &caps);
  }

  bool QueryControl(uint32_t id, TV4l2ControlRange& range) override {
    v4l2_queryctrl query{};
    query.id = id;
    // A control the driver marks disabled counts as absent, the same as one it does not know.
    if (!Ioctl(VIDIOC_QUERYCTRL, &query) || (query.flags & V4L2_CTRL_FLAG_DISABLED)) return false;
    range = {query.minimum, query.maximum, query.step, query.default_value};
    return true;
  }

  bool QueryMenuItem(uint32_t id, int32_t index) override {
    // Checked before the cast: -1 as uint32_t would ask for a huge menu index.
    if (index < 0) return false;
    v4l2_querymenu item{};
    item.id = id;
    item.index = static_cast<uint32_t>(index);
    return Ioctl(VIDIOC_QUERYMENU, &item);
  }

  // The extended calls serve user-class and camera-class controls alike.
  bool GetControl(uint32_t id, int32_t& value) override {
    v4l2_ext_control control{};
    control.id = id;
    if (!Controls(VIDIOC_G_EXT_CTRLS, control)) return false;
    value = control.value;
    return true;
  }

  bool SetControl(uint32_t id, int32_t value) override {
    v4l2_ext_control control{};
    control.id = id;
    control.value = value;
    return Controls(VIDIOC_S_EXT_CTRLS, control);
  }

 private:
  bool Controls(unsigned long request, v4l2_ext_control& control) {
    v4l2_ext_controls list{};
    // The control's class comes from its id, so one request serves any class; count 1 points at
    // the caller's control, and a get writes the value back into it.
    list.which = V4L2_CTRL_ID2WHICH(control.id);
    list.count = 1;
    list.controls = &control;
    return Ioctl(request, &list);
  }

  bool Ioctl(unsigned long request, void* arg) {
    int result;
    // A call interrupted by a signal is repeated rather than taken as a failure.
    do result = ioctl(FFd, request, arg);
    while (result == -1 && errno == EINTR);
    return result == 0;
  }

  int FFd;
};

}  // namespace

std::unique_ptr<IV4l2Device> OpenV4l2Device(const std::string& path) {
  // An empty path opens nothing.
  if (path.empty()) return nullptr;
  // O_CLOEXEC keeps the descriptor out of any child process started later.
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto node = std::make_unique<TV4l2Node>(fd);
  // Returning null destroys the node, whose destructor closes the descriptor.
  if (!node->IsV4l2()) return nullptr;
  return node;
}

// ---- Properties onto controls ----

namespace {

// One pair of flag values serves both families; the static_asserts hold both enums to them, so the
// mapping code below never needs to know which family it serves.
constexpr int32_t kAuto = 0x0001;
constexpr int32_t kManual = 0x0002;
static_assert(kAuto == VideoProcAmp_Flags_Auto && kAuto == CameraControl_Flags_Auto);
static_assert(kManual == VideoProcAmp_Flags_Manual && kManual == CameraControl_Flags_Manual);

// How a property's value and automatic mode sit on the driver's controls.
enum class TStyle {
  Plain,         // the value control as it is; the automatic control, if any, is on/off
  ColourEnable,  // 1/0 over the colour-effect menu: no effect / black and white
  ExposureTime,  // automatic mode is the exposure-time half of the exposure menu
  IrisOpening,   // automatic mode is the iris half of the exposure menu
};

struct TControlMap {
  uint32_t Value;  // 0: V4L2 has no control for the property
  uint32_t Auto;   // 0: no automatic mode
  TStyle Style;
};

// In property order.
constexpr TControlMap kProcAmpControls[] = {
    {V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS, TStyle::Plain},
    {V4L2_CID_CONTRAST, 0, TStyle::Plain},
    {V4L2_CID_HUE, V4L2_CID_HUE_AUTO, TStyle::Plain},
    {V4L2_CID_SATURATION, 0, TStyle::Plain},
    {V4L2_CID_SHARPNESS, 0, TStyle::Plain},
    {V4L2_CID_GAMMA, 0, TStyle::Plain},
    {V4L2_CID_COLORFX, 0, TStyle::ColourEnable},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, TStyle::Plain},
    {V4L2_CID_BACKLIGHT_COMPENSATION, 0, TStyle::Plain},
    {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, TStyle::Plain},
};

// Rows are indexed by the property's number, so their order must match tagCameraControlProperty:
// CameraControl_Exposure, 4, takes the fifth row.
constexpr TControlMap kCameraControls[] = {
    {V4L2_CID_PAN_ABSOLUTE, 0, TStyle::Plain},
    {V4L2_CID_TILT_ABSOLUTE, 0, TStyle::Plain},
    {0, 0, TStyle::Plain},  // roll: V4L2 defines no such control
    {V4L2_CID_ZOOM_ABSOLUTE, 0, TStyle::Plain},
    {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, TStyle::ExposureTime},
    {V4L2_CID_IRIS_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, TStyle::IrisOpening},
    {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, TStyle::Plain},
};

template <size_t N>
const TControlMap* Lookup(const TControlMap (&table)[N], int32_t prop) {
  // Out of the table or with no V4L2 control gives null: camera property 2 (roll) has Value 0, and
  // amplifier property 10 is past the ten rows.
  if (prop < 0 || static_cast<size_t>(prop) >= N || table[prop].Value == 0) return nullptr;
  return &table[prop];
}

// The exposure menu sets exposure time and iris automatic or manual together.
struct TExposureMode {
  int32_t Item;
  bool TimeAuto, IrisAuto;
};
// Each exposure menu item and which halves it leaves automatic; aperture priority, for one, keeps
// the exposure time automatic and the iris manual.
constexpr TExposureMode kExposureModes[] = {
    {V4L2_EXPOSURE_MANUAL, false, false},
    {V4L2_EXPOSURE_APERTURE_PRIORITY, true, false},
    {V4L2_EXPOSURE_SHUTTER_PRIORITY, false, true},
    {V4L2_EXPOSURE_AUTO, true, true},
};

// Whether the mode leaves this property's half (`own`) or the other half automatic.
bool HalfAuto(const TExposureMode& mode, TStyle style, bool own) {
  // Picks the time half when `own` matches "this is the time property": for IrisOpening, own true
  // gives IrisAuto and own false gives TimeAuto.
  const bool time = (style == TStyle::ExposureTime) == own;
  return time ? mode.TimeAuto : mode.IrisAuto;
}

// Null for a menu value that is not one of the four modes.
const TExposureMode* FindMode(int32_t item) {
  for (const TExposureMode& mode : kExposureModes)
    if (mode.Item == item) return &mode;
  return nullptr;
}

class TMappedControl {
 public:
  TMappedControl(IV4l2Device& device, const TControlMap& map) : D(device), M(map) {}

  // An automatic flag wins and the value is ignored; where the row has no automatic control,
  // asking for automatic does nothing at all.
  void Set(int32_t flags, int32_t val) {
    if (flags & kAuto) {
      if (M.Auto) SetAutomatic(true);
      return;
    }
    // Automatic mode is switched off before the value is written, so the write lands in manual
    // mode.
    if (M.Auto) SetAutomatic(false);
    if (M.Style == TStyle::ColourEnable) {
      if (val != 0 && val != 1) return;  // a colour switch knows only off and on
      // 1 means colour (no effect) and 0 means black and white.
      val = val ? V4L2_COLORFX_NONE : V4L2_COLORFX_BW;
    }
    // The driver's answer is not checked: a rejected value just leaves the control as it was.
    D.SetControl(M.Value, val);
  }

  bool Get(int32_t& flags, int32_t& val) {
    // The colour switch exists only where the driver's effect menu has a black-and-white item;
    // otherwise the property reads as absent.
    if (M.Style == TStyle::ColourEnable && !D.QueryMenuItem(M.Value, V4L2_COLORFX_BW)) return false;
    int32_t value = 0;
    if (!D.GetControl(M.Value, value)) return false;
    // Any effect other than black and white reads as colour, 1.
    if (M.Style == TStyle::ColourEnable) value = value == V4L2_COLORFX_BW ? 0 : 1;
    val = value;
    // Automatic only when the row has an automatic control and it is on now; otherwise manual.
    flags = M.Auto && IsAutomatic() ? kAuto : kManual;
    return true;
  }

  bool Range(TV4l2ControlRange& range, int32_t& caps) {
    TV4l2ControlRange r;
    if (!D.QueryControl(M.Value, r)) return false;
    if (M.Style == TStyle::ColourEnable) {
      if (!D.QueryMenuItem(M.Value, V4L2_COLORFX_BW)) return false;
      const int32_t colourByDefault = r.Default == V4L2_COLORFX_BW ? 0 : 1;
      // The driver's menu range is replaced by a 0..1 switch whose default is 0 when the driver's
      // default effect is black and white, else 1.
      r = {0, 1, 1, colourByDefault};
    }
    range = r;
    // Manual is always offered; automatic only when the driver has the automatic control.
    caps = kManual | (M.Auto && AutomaticOffered() ? kAuto : 0);
    return true;
  }

 private:
  bool ExposureMenu() const { return M.Style == TStyle::ExposureTime || M.Style == TStyle::IrisOpening; }

  // A read that fails, or an unknown exposure menu item, counts as manual.
  bool IsAutomatic() {
    int32_t value = 0;
    if (!D.GetControl(M.Auto, value)) return false;
    if (!ExposureMenu()) return value != 0;
    const TExposureMode* mode = FindMode(value);
    return mode && HalfAuto(*mode, M.Style, true);
  }

  // A plain automatic control is offered when it exists; an exposure half needs a menu item the
  // driver lists that makes that half automatic.
  bool AutomaticOffered() {
    TV4l2ControlRange r;
    if (!D.QueryControl(M.Auto, r)) return false;
    if (!ExposureMenu()) return true;
    for (const TExposureMode& mode : kExposureModes)
      if (HalfAuto(mode, M.Style, true) && D.QueryMenuItem(M.Auto, mode.Item)) return true;
    return false;
  }

  void SetAutomatic(bool on) {
    if (!ExposureMenu()) {
      D.SetControl(M.Auto, on ? 1 : 0);
      return;
    }
    // Keep the other half as it is where the driver's menu allows it.
    int32_t current = V4L2_EXPOSURE_MANUAL;
    // Without the current menu value nothing is written.
    if (!D.GetControl(M.Auto, current)) return;
    const TExposureMode* now = FindMode(current);
    const bool otherAuto = now && HalfAuto(*now, M.Style, false);
    // Modes keeping the other half as it is are tried first, then those flipping it. Turning
    // exposure time automatic from full manual picks aperture priority if the driver lists it,
    // else full automatic; when no listed item fits, nothing is written.
    for (bool other : {otherAuto, !otherAuto})
      for (const TExposureMode& mode : kExposureModes)
        if (HalfAuto(mode, M.Style, true) == on && HalfAuto(mode, M.Style, false) == other &&
            D.QueryMenuItem(M.Auto, mode.Item)) {
          // Written only when the chosen item differs from the current one.
          if (mode.Item != current) D.SetControl(M.Auto, mode.Item);
          return;
        }
  }

  // Both are references: a TMappedControl is built for a single call, M points into a constant
  // table and the device must outlive the call.
  IV4l2Device& D;
  const TControlMap& M;
};

template <size_t N>
std::optional<TControlReading> GetIn(IV4l2Device& device, const TControlMap (&table)[N], int32_t prop) {
  const TControlMap* map = Lookup(table, prop);
  TControlReading reading;
  // Nothing when the property has no row or the driver's read fails.
  if (!map || !TMappedControl(device, *map).Get(reading.Flags, reading.Value)) return std::nullopt;
  return reading;
}

template <size_t N>
std::optional<TControlRange> RangeIn(IV4l2Device& device, const TControlMap (&table)[N], int32_t prop) {
  const TControlMap* map = Lookup(table, prop);
  TV4l2ControlRange r;
  TControlRange range;
  // Nothing when the property has no row or the driver does not describe the control.
  if (!map || !TMappedControl(device, *map).Range(r, range.Caps)) return std::nullopt;
  range.Minimum = r.Minimum;
  range.Maximum = r.Maximum;
  range.Step = r.Step;
  range.Default = r.Default;
  return range;
}

template <size_t N>
void SetIn(IV4l2Device& device, const TControlMap (&table)[N], int32_t prop, int32_t flags, int32_t val) {
  // A property with no row is not written.
  if (const TControlMap* map = Lookup(table, prop)) TMappedControl(device, *map).Set(flags, val);
}

}  // namespace

// Amplifier properties go through kProcAmpControls, camera properties through kCameraControls, by
// overload on the property's enum type.
std::optional<TControlReading> TCameraControls::Get(tagVideoProcAmpProperty prop) {
  return GetIn(FDevice, kProcAmpControls, prop);
}
std::optional<TControlRange> TCameraControls::Range(tagVideoProcAmpProperty prop) {
  return RangeIn(FDevice, kProcAmpControls, prop);
}
void TCameraControls::Set(tagVideoProcAmpProperty prop, int32_t flags, int32_t val) {
  SetIn(FDevice, kProcAmpControls, prop, flags, val);
}

std::optional<TControlReading> TCameraControls::Get(tagCameraControlProperty prop) {
  return GetIn(FDevice, kCameraControls, prop);
}
std::optional<TControlRange> TCameraControls::Range(tagCameraControlProperty prop) {
  return RangeIn(FDevice, kCameraControls, prop);
}
void TCameraControls::Set(tagCameraControlProperty prop, int32_t flags, int32_t val) {
  SetIn(FDevice, kCameraControls, prop, flags, val);
}

}  // namespace qelvane

// The image properties on V4L2 controls, against a fake device that logs each request.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <string>
#include <vector>

#include "CameraControls.h"
#include "fake_v4l2_device.h"

using namespace qelvane;

namespace {

using TRequest = TFakeV4l2Device::TRequest;
// The request kind paired with a control id and a value in each TRequest the fake logs; every
// expected write below is built as {kSet, id, value}.
constexpr auto kSet = TFakeV4l2Device::Set;
// Flag bits: a property that offers both modes reports Caps of kAuto | kManual, which is 3.
constexpr int32_t kAuto = 1, kManual = 2;
// Starting value of every out field, so a field that no reading or range filled stays
// recognisable.
constexpr int32_t kUntouched = -777;

// One property of either family.
struct TProperty {
  const char* Name;
  // Picks the family: true sends Prop as a tagCameraControlProperty, false as a
  // tagVideoProcAmpProperty.
  bool Camera;
  int32_t Prop;
};

// Mirrors the out values of a property read: flags and value from Get, the five range fields from
// Range.
struct TOuts {
  int32_t Flags = kUntouched, Val = kUntouched;
  int32_t Min = kUntouched, Max = kUntouched, Step = kUntouched, Default = kUntouched, Caps = kUntouched;
};

void Set(IV4l2Device& device, const TProperty& p, int32_t flags, int32_t val) {
  // A fresh TCameraControls over the same device for each call, so nothing carries between calls
  // except the fake device's own state and its request log.
  TCameraControls c(device);
  if (p.Camera)
    c.Set(tagCameraControlProperty(p.Prop), flags, val);
  else
    c.Set(tagVideoProcAmpProperty(p.Prop), flags, val);
}

// What is not read stays untouched, as the watch control's out values do.
TOuts Read(IV4l2Device& device, const TProperty& p) {
  TCameraControls c(device);
  // Get and Range are asked separately, and each result may be empty on its own; the fields of an
  // empty result keep kUntouched.
  const auto reading = p.Camera ? c.Get(tagCameraControlProperty(p.Prop)) : c.Get(tagVideoProcAmpProperty(p.Prop));
  const auto range = p.Camera ? c.Range(tagCameraControlProperty(p.Prop)) : c.Range(tagVideoProcAmpProperty(p.Prop));
  TOuts o;
  if (reading) {
    o.Flags = reading->Flags;
    o.Val = reading->Value;
  }
  if (range) {
    o.Min = range->Minimum;
    o.Max = range->Maximum;
    o.Step = range->Step;
    o.Default = range->Default;
    o.Caps = range->Caps;
  }
  return o;
}

void ExpectUntouched(const TOuts& o) {
  // Passes only when neither Get nor Range returned anything for the property.
  for (int32_t v : {o.Flags, o.Val, o.Min, o.Max, o.Step, o.Default, o.Caps}) EXPECT_EQ(v, kUntouched);
}

// A range and value of its own for every control, so a property read from a wrong
// control shows. Relative and user-class look-alikes are there to be missed.
TV4l2ControlRange RangeOf(uint32_t id) {
  // n is the id's low byte plus one, so no range has a zero step. For a low byte of 5, n is 6 and
  // the range is {-6, 1006, 6, 16}.
  const int32_t n = static_cast<int32_t>(id & 0xff) + 1;
  return {-n, 1000 + n, n, 10 + n};
}
// The value is 100 plus the low byte, so a low byte of 5 gives 105, which differs from that
// control's default of 16.
int32_t ValueOf(uint32_t id) { return 100 + static_cast<int32_t>(id & 0xff); }

TFakeV4l2Device AllValueControls() {
  // Only plain value controls are added, with no automatic switch and no menu, so every property
  // here can offer manual mode alone.
  TFakeV4l2Device d;
  for (uint32_t id : {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_HUE, V4L2_CID_SATURATION, V4L2_CID_SHARPNESS,
                      V4L2_CID_GAMMA, V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_BACKLIGHT_COMPENSATION,
                      V4L2_CID_GAIN, V4L2_CID_EXPOSURE, V4L2_CID_PAN_ABSOLUTE, V4L2_CID_PAN_RELATIVE,
                      V4L2_CID_TILT_ABSOLUTE, V4L2_CID_TILT_RELATIVE, V4L2_CID_ZOOM_ABSOLUTE, V4L2_CID_ZOOM_RELATIVE,
                      V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_IRIS_ABSOLUTE, V4L2_CID_IRIS_RELATIVE,
                      V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_RELATIVE})
    d.Add(id, RangeOf(id), ValueOf(id));
  return d;
}

// ---- Each property on its own control ----

struct TValueCase {
  TProperty Property;
  // The V4L2 control the property must read and write.
  uint32_t Id;
};

class PropertyControlTest : public ::testing::TestWithParam<TValueCase> {};

TEST_P(PropertyControlTest, ReadsRangeAndValueOfItsControl) {
  // Each case's TProperty is checked against its Id: the value and range it reads must be exactly
  // the ones RangeOf and ValueOf gave that control, so a read from any other control in
  // AllValueControls would show up as different numbers.
  const TValueCase& c = GetParam();
  TFakeV4l2Device d = AllValueControls();
  const TOuts o = Read(d, c.Property);
  const TV4l2ControlRange r = RangeOf(c.Id);
  EXPECT_EQ(o.Val, ValueOf(c.Id));
  EXPECT_EQ(o.Flags, kManual);  // this driver has no automatic controls
  EXPECT_EQ(std::vector<int32_t>({o.Min, o.Max, o.Step, o.Default}),
            std::vector<int32_t>({r.Minimum, r.Maximum, r.Step, r.Default}));
  // Manual only, since no automatic companion control exists on this device.
  EXPECT_EQ(o.Caps, kManual);
}

TEST_P(PropertyControlTest, ManualSetWritesOnlyItsControl) {
  const TValueCase& c = GetParam();
  TFakeV4l2Device d = AllValueControls();
  // A copy of every control taken before the set, to compare each one afterwards.
  const auto before = d.Controls;
  Set(d, c.Property, kManual, 321);
  // Asserted first, so that back() is never called on an empty log.
  ASSERT_FALSE(d.Writes().empty());
  // Only the last write is pinned here; the loop below catches any other control whose value
  // changed.
  EXPECT_EQ(d.Writes().back(), (TRequest{kSet, c.Id, 321}));
  for (const auto& [id, control] : d.Controls)
    EXPECT_EQ(control.Value, id == c.Id ? 321 : before.at(id).Value) << std::hex << id;
}

// Test names come from Property.Name, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Mapping, PropertyControlTest,
    ::testing::Values(TValueCase{{"Brightness", false, VideoProcAmp_Brightness}, V4L2_CID_BRIGHTNESS},
                      TValueCase{{"Contrast", false, VideoProcAmp_Contrast}, V4L2_CID_CONTRAST},
                      TValueCase{{"Hue", false, VideoProcAmp_Hue}, V4L2_CID_HUE},
                      TValueCase{{"Saturation", false, VideoProcAmp_Saturation}, V4L2_CID_SATURATION},
                      TValueCase{{"Sharpness", false, VideoProcAmp_Sharpness}, V4L2_CID_SHARPNESS},
                      TValueCase{{"Gamma", false, VideoProcAmp_Gamma}, V4L2_CID_GAMMA},
                      TValueCase{{"WhiteBalance", false, VideoProcAmp_WhiteBalance}, V4L2_CID_WHITE_BALANCE_TEMPERATURE},
                      TValueCase{{"BacklightCompensation", false, VideoProcAmp_BacklightCompensation},
                                 V4L2_CID_BACKLIGHT_COMPENSATION},
                      TValueCase{{"Gain", false, VideoProcAmp_Gain}, V4L2_CID_GAIN},
                      TValueCase{{"Pan", true, CameraControl_Pan}, V4L2_CID_PAN_ABSOLUTE},
                      TValueCase{{"Tilt", true, CameraControl_Tilt}, V4L2_CID_TILT_ABSOLUTE},
                      TValueCase{{"Zoom", true, CameraControl_Zoom}, V4L2_CID_ZOOM_ABSOLUTE},
                      TValueCase{{"Exposure", true, CameraControl_Exposure}, V4L2_CID_EXPOSURE_ABSOLUTE},
                      TValueCase{{"Iris", true, CameraControl_Iris}, V4L2_CID_IRIS_ABSOLUTE},
                      TValueCase{{"Focus", true, CameraControl_Focus}, V4L2_CID_FOCUS_ABSOLUTE}),
    [](const auto& info) { return std::string(info.param.Property.Name); });

// ---- Automatic controls that switch on and off ----

struct TSwitchCase {
  TProperty Property;
  // AutoId is the on/off control that puts Id into automatic mode.
  uint32_t Id, AutoId;
};

class AutoSwitchTest : public ::testing::TestWithParam<TSwitchCase> {
 protected:
  void SetUp() override {
    // The value control starts at 40 with a range of 0 to 255.
    D.Add(GetParam().Id, {0, 255, 1, 128}, 40);
    // The switch is a 0-to-1 control that starts off (0) with a default of 1.
    D.Add(GetParam().AutoId, {0, 1, 1, 1}, 0);
  }
  TFakeV4l2Device D;
};

TEST_P(AutoSwitchTest, AutomaticModeIsOfferedAndSwitchedOnWithoutTheValue) {
  const TSwitchCase& c = GetParam();
  EXPECT_EQ(Read(D, c.Property).Caps, kAuto | kManual);
  // The 99 must not be written: the expected log holds only the switch turned on, and the value
  // still reads 40.
  Set(D, c.Property, kAuto, 99);
  EXPECT_EQ(D.Writes(), (std::vector<TRequest>{{kSet, c.AutoId, 1}}));
  const TOuts o = Read(D, c.Property);
  EXPECT_EQ(o.Flags, kAuto);
  EXPECT_EQ(o.Val, 40);
}

TEST_P(AutoSwitchTest, ManualSetSwitchesAutomaticOffBeforeTheValue) {
  const TSwitchCase& c = GetParam();
  // Automatic mode is turned on directly in the fake, so the set has to turn it off.
  D.Controls[c.AutoId].Value = 1;
  Set(D, c.Property, kManual, 77);
  // The whole log is compared, so the switch-off must come first, the value second, and nothing
  // else may be written.
  EXPECT_EQ(D.Writes(), (std::vector<TRequest>{{kSet, c.AutoId, 0}, {kSet, c.Id, 77}}));
  const TOuts o = Read(D, c.Property);
  EXPECT_EQ(o.Flags, kManual);
  EXPECT_EQ(o.Val, 77);
}

INSTANTIATE_TEST_SUITE_P(
    Mapping, AutoSwitchTest,
    ::testing::Values(
        TSwitchCase{{"Brightness", false, VideoProcAmp_Brightness}, V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS},
        TSwitchCase{{"Hue", false, VideoProcAmp_Hue}, V4L2_CID_HUE, V4L2_CID_HUE_AUTO},
        TSwitchCase{{"WhiteBalance", false, VideoProcAmp_WhiteBalance}, V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                    V4L2_CID_AUTO_WHITE_BALANCE},
        TSwitchCase{{"Gain", false, VideoProcAmp_Gain}, V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
        TSwitchCase{{"Focus", true, CameraControl_Focus}, V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO}),
    [](const auto& info) { return std::string(info.param.Property.Name); });

TEST(AutoSwitch, AutomaticSetOnAPropertyWithoutAutomaticModeChangesNothing) {
  TFakeV4l2Device d = AllValueControls();
  // Neither Contrast nor Zoom has an automatic companion in AllValueControls, so both automatic
  // sets, value included, write nothing.
  Set(d, {"Contrast", false, VideoProcAmp_Contrast}, kAuto, 5);
  Set(d, {"Zoom", true, CameraControl_Zoom}, kAuto, 5);
  EXPECT_TRUE(d.Writes().empty());
}

// ---- Exposure time and iris share the exposure menu ----

const std::set<int32_t> kWebcamMenu = {V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_APERTURE_PRIORITY};
// Offers all four exposure modes, so either of exposure time and iris can be automatic on its own.
const std::set<int32_t> kFullMenu = {V4L2_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_SHUTTER_PRIORITY,
                                     V4L2_EXPOSURE_APERTURE_PRIORITY};
// Offers only fully automatic or fully manual, so both halves always change together.
const std::set<int32_t> kAllOrNothingMenu = {V4L2_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL};
const TProperty kExposure{"Exposure", true, CameraControl_Exposure};
const TProperty kIris{"Iris", true, CameraControl_Iris};

TFakeV4l2Device ExposureDevice(const std::set<int32_t>& menu, int32_t mode) {
  TFakeV4l2Device d;
  // The control's range spans 0 to 3, but only the entries in `menu` are offered, and `mode` is
  // the entry selected at the start.
  d.Add(V4L2_CID_EXPOSURE_AUTO, {0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY}, mode, menu);
  d.Add(V4L2_CID_EXPOSURE_ABSOLUTE, {3, 2047, 1, 250}, 250);
  d.Add(V4L2_CID_IRIS_ABSOLUTE, {0, 10, 1, 5}, 5);
  return d;
}

struct TModeCase {
  const char* Name;
  std::set<int32_t> Menu;
  int32_t Mode;
  TProperty Property;
  int32_t Flags;
  int32_t Expected;  // the mode afterwards
};

class ExposureModeTest : public ::testing::TestWithParam<TModeCase> {};

TEST_P(ExposureModeTest, SetChoosesTheModeThatKeepsTheOtherHalf) {
  const TModeCase& c = GetParam();
  TFakeV4l2Device d = ExposureDevice(c.Menu, c.Mode);
  const uint32_t valueId = c.Property.Prop == CameraControl_Iris ? V4L2_CID_IRIS_ABSOLUTE : V4L2_CID_EXPOSURE_ABSOLUTE;
  const int32_t before = d.ValueOf(valueId);
  // 4 lies inside both the exposure range (3 to 2047) and the iris range (0 to 10), so an accepted
  // manual write reads back as 4.
  Set(d, c.Property, c.Flags, 4);
  EXPECT_EQ(d.ValueOf(V4L2_CID_EXPOSURE_AUTO), c.Expected);
  EXPECT_EQ(d.ValueOf(valueId), c.Flags == kManual ? 4 : before);  // an automatic set leaves the value
}

// Under the full menu, setting exposure to manual from AUTO gives SHUTTER_PRIORITY, which keeps
// the iris automatic. Under the all-or-nothing menu, the same kind of change has no half mode to
// use, so AUTO goes straight to MANUAL.
INSTANTIATE_TEST_SUITE_P(
    Menus, ExposureModeTest,
    ::testing::Values(
        TModeCase{"WebcamExposureAuto", kWebcamMenu, V4L2_EXPOSURE_MANUAL, kExposure, kAuto,
                  V4L2_EXPOSURE_APERTURE_PRIORITY},
        TModeCase{"WebcamExposureManual", kWebcamMenu, V4L2_EXPOSURE_APERTURE_PRIORITY, kExposure, kManual,
                  V4L2_EXPOSURE_MANUAL},
        TModeCase{"WebcamIrisAutoNotOffered", kWebcamMenu, V4L2_EXPOSURE_MANUAL, kIris, kAuto, V4L2_EXPOSURE_MANUAL},
        TModeCase{"WebcamIrisManualKeepsExposureAuto", kWebcamMenu, V4L2_EXPOSURE_APERTURE_PRIORITY, kIris, kManual,
                  V4L2_EXPOSURE_APERTURE_PRIORITY},
        TModeCase{"FullExposureAutoKeepsIrisAuto", kFullMenu, V4L2_EXPOSURE_SHUTTER_PRIORITY, kExposure, kAuto,
                  V4L2_EXPOSURE_AUTO},
        TModeCase{"FullExposureManualKeepsIrisAuto", kFullMenu, V4L2_EXPOSURE_AUTO, kExposure, kManual,
                  V4L2_EXPOSURE_SHUTTER_PRIORITY},
        TModeCase{"FullIrisAuto", kFullMenu, V4L2_EXPOSURE_APERTURE_PRIORITY, kIris, kAuto, V4L2_EXPOSURE_AUTO},
        TModeCase{"AllOrNothingExposureAuto", kAllOrNothingMenu, V4L2_EXPOSURE_MANUAL, kExposure, kAuto,
                  V4L2_EXPOSURE_AUTO},
        TModeCase{"AllOrNothingIrisManual", kAllOrNothingMenu, V4L2_EXPOSURE_AUTO, kIris, kManual,
                  V4L2_EXPOSURE_MANUAL}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ExposureMode, FlagsAndCapabilitiesFollowTheMenu) {
  TFakeV4l2Device d = ExposureDevice(kWebcamMenu, V4L2_EXPOSURE_APERTURE_PRIORITY);
  // Aperture priority on the webcam menu means automatic exposure time and a manual iris.
  const TOuts exposure = Read(d, kExposure), iris = Read(d, kIris);
  EXPECT_EQ(exposure.Flags, kAuto);
  EXPECT_EQ(exposure.Caps, kAuto | kManual);
  EXPECT_EQ(iris.Flags, kManual);
  EXPECT_EQ(iris.Caps, kManual);  // no webcam mode leaves the iris automatic

  TFakeV4l2Device full = ExposureDevice(kFullMenu, V4L2_EXPOSURE_SHUTTER_PRIORITY);
  // Shutter priority is the reverse: manual exposure time and an automatic iris, which the full
  // menu lets be switched either way.
  EXPECT_EQ(Read(full, kExposure).Flags, kManual);
  EXPECT_EQ(Read(full, kIris).Flags, kAuto);
  EXPECT_EQ(Read(full, kIris).Caps, kAuto | kManual);
}

// ---- Colour enable over the colour-effect menu ----

TEST(ColourEnable, OnAndOffAreNoEffectAndBlackAndWhite) {
  // Colour enable is served by the V4L2_CID_COLORFX menu, not by a value control of its own.
  const TProperty colour{"ColorEnable", false, VideoProcAmp_ColorEnable};
  TFakeV4l2Device d;
  d.Add(V4L2_CID_COLORFX, {0, 15, 1, V4L2_COLORFX_NONE}, V4L2_COLORFX_NONE,
        {V4L2_COLORFX_NONE, V4L2_COLORFX_BW, V4L2_COLORFX_SEPIA});
  // The menu is read as an on/off switch from 0 to 1 with step 1. The value is 1 and the default
  // is 1 because V4L2_COLORFX_NONE, the menu's default, is both the current and the default entry.
  TOuts o = Read(d, colour);
  EXPECT_EQ(std::vector<int32_t>({o.Val, o.Flags, o.Min, o.Max, o.Step, o.Default, o.Caps}),
            std::vector<int32_t>({1, kManual, 0, 1, 1, 1, kManual}));

  // Off selects the black-and-white effect, and reading it back gives 0.
  Set(d, colour, kManual, 0);
  EXPECT_EQ(d.ValueOf(V4L2_CID_COLORFX), V4L2_COLORFX_BW);
  EXPECT_EQ(Read(d, colour).Val, 0);
  Set(d, colour, kManual, 2);  // neither off nor on
  // The value of 2 left the earlier black-and-white entry in place.
  EXPECT_EQ(d.ValueOf(V4L2_CID_COLORFX), V4L2_COLORFX_BW);
  Set(d, colour, kManual, 1);
  EXPECT_EQ(d.ValueOf(V4L2_CID_COLORFX), V4L2_COLORFX_NONE);
}

TEST(ColourEnable, AnEffectMenuWithoutBlackAndWhiteIsNoColourSwitch) {
  TFakeV4l2Device d;
  d.Add(V4L2_CID_COLORFX, {0, 15, 1, V4L2_COLORFX_NONE}, V4L2_COLORFX_NONE,
        {V4L2_COLORFX_NONE, V4L2_COLORFX_SEPIA});
  // Without V4L2_COLORFX_BW there is no off state, so neither a reading nor a range is returned.
  ExpectUntouched(Read(d, {"ColorEnable", false, VideoProcAmp_ColorEnable}));
}

// ---- What the driver lacks or refuses ----

const TProperty kAllProperties[] = {
    {"Brightness", false, VideoProcAmp_Brightness}, {"Contrast", false, VideoProcAmp_Contrast},
    {"Hue", false, VideoProcAmp_Hue},               {"Saturation", false, VideoProcAmp_Saturation},
    {"Sharpness", false, VideoProcAmp_Sharpness},   {"Gamma", false, VideoProcAmp_Gamma},
    {"ColorEnable", false, VideoProcAmp_ColorEnable}, {"WhiteBalance", false, VideoProcAmp_WhiteBalance},
    {"BacklightCompensation", false, VideoProcAmp_BacklightCompensation}, {"Gain", false, VideoProcAmp_Gain},
    {"Pan", true, CameraControl_Pan},               {"Tilt", true, CameraControl_Tilt},
    {"Roll", true, CameraControl_Roll},             {"Zoom", true, CameraControl_Zoom},
    {"Exposure", true, CameraControl_Exposure},     {"Iris", true, CameraControl_Iris},
    {"Focus", true, CameraControl_Focus},
};

TEST(MissingControls, ADriverWithoutTheControlLeavesEveryOutValue) {
  // A fake device with no controls at all.
  TFakeV4l2Device none;
  for (const TProperty& p : kAllProperties) {
    // Names the failing property in any assertion message from the loop.
    SCOPED_TRACE(p.Name);
    ExpectUntouched(Read(none, p));
  }
}

TEST(MissingControls, RollHasNoControlEvenOnAFullDriver) {
  TFakeV4l2Device d = AllValueControls();
  ExpectUntouched(Read(d, {"Roll", true, CameraControl_Roll}));
  Set(d, {"Roll", true, CameraControl_Roll}, kManual, 1);
  // Requests is the full log, not just its writes, so Roll is read and set without asking the
  // driver anything at all.
  EXPECT_TRUE(d.Requests.empty());
}

TEST(MissingControls, PropertyNumbersOutsideTheTypesAskNothing) {
  TFakeV4l2Device d = AllValueControls();
  // 10 and -1 as VideoProcAmp numbers and 7 as a CameraControl number fall outside the properties
  // mapped here, and both Read and Set must return without a request.
  for (const TProperty& p : {TProperty{"", false, 10}, TProperty{"", false, -1}, TProperty{"", true, 7}}) {
    ExpectUntouched(Read(d, p));
    Set(d, p, kManual, 1);
  }
  EXPECT_TRUE(d.Requests.empty());
}

TEST(RefusedValues, AValueOutsideTheRangeGoesToTheDriverUnclampedAndIsIgnored) {
  TFakeV4l2Device d = AllValueControls();
  const int32_t before = d.ValueOf(V4L2_CID_BRIGHTNESS);
  // Brightness's maximum is 1000 + n, and n is at most 256, so the maximum is at most 1256; 5000
  // lies above it for any id.
  Set(d, {"Brightness", false, VideoProcAmp_Brightness}, kManual, 5000);
  EXPECT_EQ(d.Writes().back(), (TRequest{kSet, V4L2_CID_BRIGHTNESS, 5000}));
  // The value is still the earlier one, because the fake ignored the out-of-range write.
  EXPECT_EQ(d.ValueOf(V4L2_CID_BRIGHTNESS), before);
}

// ---- The real device node ----

TEST(V4l2Node, OnlyAV4l2NodeOpens) {
  // An empty path and a missing path both fail to open, and null is returned.
  EXPECT_EQ(OpenV4l2Device(""), nullptr);
  EXPECT_EQ(OpenV4l2Device("/nonexistent/video0"), nullptr);
  EXPECT_EQ(OpenV4l2Device("/dev/null"), nullptr);  // opens, but is no V4L2 device
}

}  // namespace

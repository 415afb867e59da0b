// The camera image panel: six image controls of the camera, each an up-down with its
// edit. Adjusting one rests the motion detection for LockTimer's 3000 ms, counted from the
// first change of a series, and sends the camera what it was not sent yet: the stepped
// value, a value typed into an edit, or all six once another device has been opened.
#include <QApplication>

#include <iterator>

#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

struct TCameraRow {
  tagVideoProcAmpProperty Property;
  TUpDown* TWatchForm::*UpDown;
};

constexpr TCameraRow kCameraRows[] = {
    {VideoProcAmp_Brightness, &TWatchForm::BrightnessUpDown}, {VideoProcAmp_Contrast, &TWatchForm::ContrastUpDown},
    {VideoProcAmp_Hue, &TWatchForm::HueUpDown},               {VideoProcAmp_Saturation, &TWatchForm::SaturationUpDown},
    {VideoProcAmp_Sharpness, &TWatchForm::SharpnessUpDown},   {VideoProcAmp_Gamma, &TWatchForm::GammaUpDown}};

}  // namespace

// A control the camera does not offer leaves the row as it is: the watch control then
// reports nothing and changes none of the values asked for.
void TWatchForm::LoadCameraRanges(bool UseDefaults) {
  for (size_t i = 0; i < std::size(kCameraRows); ++i) {
    const TCameraRow& row = kCameraRows[i];
    TUpDown* upDown = this->*row.UpDown;
    tagVideoProcAmpFlags flags = VideoProcAmp_Flags_Manual, caps = VideoProcAmp_Flags_Manual;
    int32_t value = upDown->Position(), min = upDown->Min(), max = upDown->Max(), step = 1, def = value;
    VW->GetVideoProcAmpProperty(row.Property, flags, value);
    if (value == 1) QApplication::beep();
    VW->GetVideoProcAmpPropertyRange(row.Property, min, max, step, def, caps);
    upDown->SetMax(max);
    upDown->SetMin(min);
    if (UseDefaults) {
      upDown->SetPosition(def);
      SendCameraValue(i, def);
    } else {
      upDown->SetPosition(value);
    }
  }
}

void TWatchForm::SendCameraValue(size_t Row, int32_t Value) {
  static_assert(std::size(kCameraRows) == std::tuple_size_v<decltype(FCameraSent)>);
  if (FCameraSentOpening != VW->CameraDeviceOpenings()) {
    FCameraSent.fill(std::nullopt);
    FCameraSentOpening = VW->CameraDeviceOpenings();
  }
  VW->SetVideoProcAmpProperty(kCameraRows[Row].Property, VideoProcAmp_Flags_Manual, Value);
  FCameraSent[Row] = Value;
}

void TWatchForm::ApplyCameraValues() {
  for (size_t i = 0; i < std::size(kCameraRows); ++i) SendCameraValue(i, (this->*kCameraRows[i].UpDown)->Position());
}

// What was sent to an earlier opening counts as not sent.
void TWatchForm::ApplyChangedCameraValues() {
  const bool sameDevice = FCameraSentOpening == VW->CameraDeviceOpenings();
  for (size_t i = 0; i < std::size(kCameraRows); ++i) {
    const int32_t position = (this->*kCameraRows[i].UpDown)->Position();
    if (!sameDevice || FCameraSent[i] != position) SendCameraValue(i, position);
  }
}

void TWatchForm::Button8Click(QObject*) { LoadCameraRanges(true); }

void TWatchForm::CamUpDownChanging(QObject*, bool&) {
  if (FLock || VW->WatchState() != wsWatch) return;
  FLock = true;
  VW->SetEnabledWatch(false);
  LockTimer->SetEnabled(true);
  ApplyChangedCameraValues();
  IniChange = true;
  FLock = false;
}

void TWatchForm::CamUpDownChange(QObject* Sender) {
  if (FLock) return;
  FLock = true;
  if (VW->WatchState() == wsWatch && Sender == ActiveControl()) {
    VW->SetEnabledWatch(false);
    LockTimer->SetEnabled(true);
    ApplyChangedCameraValues();
    IniChange = true;
  }
  FLock = false;
}

}  // namespace qelvane

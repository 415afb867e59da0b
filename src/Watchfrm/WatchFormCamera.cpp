// The camera image panel: six image controls of the camera, each an up-down with its
// edit. Adjusting one rests the motion detection for LockTimer's 3000 ms, counted from the
// first change of a series.
#include <QApplication>

#include "VideoWatchWindow.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

struct TCameraRow {
  tagVideoProcAmpProperty Property;
  TUpDown* TWatchForm::*UpDown;
};

constexpr TCameraRow kCameraRows[] = {
    {VideoProcAmp_Brightness, &TWatchForm::UpDown1}, {VideoProcAmp_Contrast, &TWatchForm::UpDown2},
    {VideoProcAmp_Hue, &TWatchForm::UpDown3},        {VideoProcAmp_Saturation, &TWatchForm::UpDown4},
    {VideoProcAmp_Sharpness, &TWatchForm::UpDown5},  {VideoProcAmp_Gamma, &TWatchForm::UpDown6}};

}  // namespace

// A control the camera does not offer leaves the row as it is: the watch control then
// reports nothing and changes none of the values asked for.
void TWatchForm::LoadCameraRanges(bool UseDefaults) {
  for (const TCameraRow& row : kCameraRows) {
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
      VW->SetVideoProcAmpProperty(row.Property, VideoProcAmp_Flags_Manual, def);
    } else {
      upDown->SetPosition(value);
    }
  }
}

void TWatchForm::ApplyCameraValues() {
  for (const TCameraRow& row : kCameraRows)
    VW->SetVideoProcAmpProperty(row.Property, VideoProcAmp_Flags_Manual, (this->*row.UpDown)->Position());
}

void TWatchForm::Button8Click(QObject*) { LoadCameraRanges(true); }

void TWatchForm::CamUpDownChanging(QObject*, bool&) {
  if (FLock || VW->WatchState() != wsWatch) return;
  FLock = true;
  VW->SetEnabledWatch(false);
  LockTimer->SetEnabled(true);
  ApplyCameraValues();
  IniChange = true;
  FLock = false;
}

void TWatchForm::CamUpDownChange(QObject* Sender) {
  if (FLock) return;
  FLock = true;
  if (VW->WatchState() == wsWatch && Sender == ActiveControl()) {
    VW->SetEnabledWatch(false);
    LockTimer->SetEnabled(true);
    ApplyCameraValues();
    IniChange = true;
  }
  FLock = false;
}

}  // namespace qelvane

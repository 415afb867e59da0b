#pragma once
// The detection options of section "设置" as one value, and the one place that hands them
// to a detection core: the main window fills it from its editors, qelvane-watch from the
// settings file and its command line.
#include "SettingsSchema.h"

namespace qelvane {

class TDetectionCore;
class TIniFile;

struct TDetectionSettings {
  int SampleX = SettingKey::SampleX.Default;
  int SampleY = SettingKey::SampleY.Default;
  int FrameDistance = SettingKey::FrameDistance.Default;
  int Noise = SettingKey::Noise.Default;
  bool Learn = SettingKey::Learn.Default != 0;
  // The designed sensitivity's and purpose's presets.
  int ThresholdPercent = kSensitivityThresholds[SettingKey::Sensitivity.Default];
  int TriggerMs = kPurposeTimes[SettingKey::Purpose.Default].TriggerMs;
  int HoldMs = kPurposeTimes[SettingKey::Purpose.Default].HoldMs;
  int LockMs = kPurposeTimes[SettingKey::Purpose.Default].LockMs;

  // The keys of section "设置" that the file holds; the others keep their values.
  void Read(const TIniFile& Ini);
};

// Times go to the core in 100 ms ticks.
void ApplyDetectionSettings(const TDetectionSettings& Settings, TDetectionCore& Core);

}  // namespace qelvane

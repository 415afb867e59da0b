#include "DetectionSettings.h"

#include "DetectionCore.h"
#include "IniFile.h"

namespace qelvane {

void TDetectionSettings::Read(const TIniFile& Ini) {
  const std::pair<const TSettingKey*, int*> ints[] = {
      {&SettingKey::TriggerTime, &TriggerMs}, {&SettingKey::HoldTime, &HoldMs},
      {&SettingKey::LockTime, &LockMs},       {&SettingKey::SampleX, &SampleX},
      {&SettingKey::SampleY, &SampleY},       {&SettingKey::FrameDistance, &FrameDistance},
      {&SettingKey::Noise, &Noise},           {&SettingKey::Threshold, &ThresholdPercent}};
  for (const auto& [key, field] : ints) *field = Ini.ReadInteger(kSettingsSection, key->Name).value_or(*field);
  Learn = Ini.ReadBool(kSettingsSection, SettingKey::Learn.Name).value_or(Learn);
}

void ApplyDetectionSettings(const TDetectionSettings& Settings, TDetectionCore& Core) {
  Core.SetAlterTriggerTime(Settings.TriggerMs / 100);
  Core.SetAlterDistanceTime(Settings.HoldMs / 100);
  Core.SetAlterLockedTime(Settings.LockMs / 100);
  Core.SetSamplingDistanceX(Settings.SampleX);
  Core.SetSamplingDistanceY(Settings.SampleY);
  Core.SetSamplingFrameDistance(Settings.FrameDistance);
  Core.SetSamplingColorFluctuate(Settings.Noise);
  Core.SetVideoAlterLimen(Settings.ThresholdPercent);
  Core.SetEnabledLearn(Settings.Learn);
}

}  // namespace qelvane

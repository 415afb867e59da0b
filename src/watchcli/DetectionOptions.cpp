#include "DetectionOptions.h"

#include "IniFile.h"

namespace qelvane {

bool TDetectionOptions::LoadIni(const std::string& path, std::string& error) {
  const std::optional<TIniFile> ini = TIniFile::Read(path);
  if (!ini) {
    error = "cannot read settings file " + path;
    return false;
  }
  const std::pair<const char*, int*> ints[] = {
      {"确认时间", &TriggerMs}, {"保持时间", &HoldMs}, {"锁定时间", &LockMs}, {"X采样", &SampleX},
      {"Y采样", &SampleY},      {"帧间隔", &FrameDistance}, {"底噪", &Noise}, {"阈值", &ThresholdPercent}};
  for (const auto& [key, field] : ints) *field = ini->ReadInteger("设置", key).value_or(*field);
  Learn = ini->ReadBool("设置", "图像学习").value_or(Learn);
  LightGuardPercent = ini->ReadInteger("扩展", "光线突变保护").value_or(LightGuardPercent);
  if (const std::optional<std::string> text = ini->ReadString("扩展", "检测区域"); text && !text->empty()) {
    TDetectionZone zone;
    if (!ParseZoneText(*text, zone) || CheckZone(zone, 1, 1, 1, 1) == TZoneCheck::Malformed) {
      error = "the zone in " + path + " (" + *text + "): " + ZoneCheckText(TZoneCheck::Malformed);
      return false;
    }
    Zone = zone;
  }
  return true;
}

void TDetectionOptions::ApplyTo(TDetectionCore& core) const {
  core.SetAlterTriggerTime(TriggerMs / 100);
  core.SetAlterDistanceTime(HoldMs / 100);
  core.SetAlterLockedTime(LockMs / 100);
  core.SetSamplingDistanceX(SampleX);
  core.SetSamplingDistanceY(SampleY);
  core.SetSamplingFrameDistance(FrameDistance);
  core.SetSamplingColorFluctuate(Noise);
  core.SetVideoAlterLimen(ThresholdPercent);
  core.SetEnabledLearn(Learn);
  if (Zone)
    core.SetDetectionZone(*Zone);
  else
    core.ClearDetectionZone();
  core.SetLightGuard(LightGuardPercent);
}

}  // namespace qelvane

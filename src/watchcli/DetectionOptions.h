#pragma once
// Detection settings of the command-line companion: the designed values of the main
// window, optionally read from a settings file with the main window's keys.
#include <optional>
#include <string>

#include "DetectionCore.h"
#include "DetectionZone.h"

namespace qelvane {

struct TDetectionOptions {
  int SampleX = 16;
  int SampleY = 16;
  int FrameDistance = 2;
  int Noise = 20;
  bool Learn = true;
  int ThresholdPercent = 8;
  // The "迎客" purpose preset.
  int TriggerMs = 1500;
  int HoldMs = 3000;
  int LockMs = 1000;
  // Beyond the main window's designed options: none and off unless given.
  std::optional<TDetectionZone> Zone;
  int LightGuardPercent = 0;

  // Reads the keys of section "设置" that exist, and the door zone and the light-switch
  // guard of section "扩展"; false with `error` set when the file cannot be read or its
  // zone is malformed.
  bool LoadIni(const std::string& path, std::string& error);
  // Hands the values to the core as the main window does (times in 100 ms ticks).
  void ApplyTo(TDetectionCore& core) const;
};

}  // namespace qelvane

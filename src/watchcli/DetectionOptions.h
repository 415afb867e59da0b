#pragma once
// Detection settings of the command-line companion: the main window's designed options with
// its designed presets, optionally read from its settings file, and the zone, the door's
// direction and the guard.
#include <optional>
#include <string>

#include "DetectionCore.h"
#include "DetectionSettings.h"
#include "DetectionZone.h"

namespace qelvane {

struct TDetectionOptions : TDetectionSettings {
  // Beyond the main window's designed options: none and off unless given.
  std::optional<TDetectionZone> Zone;
  int LightGuardPercent = 0;
  TEntryDirection EntryDirection = TEntryDirection::None;  // needs the zone

  // Reads the keys of section "设置" that exist, and the door zone, its direction and the
  // light-switch guard of section "扩展"; false with `error` set when the file cannot be
  // read or its zone is malformed. A direction that cannot be read is none.
  bool LoadIni(const std::string& path, std::string& error);
  // Hands the values to the core as the main window does, then the zone, the direction and
  // the guard.
  void ApplyTo(TDetectionCore& core) const;
};

}  // namespace qelvane

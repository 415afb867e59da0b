/*
 * Reads the companion's detection settings from a settings file, where absent keys keep their
 * defaults, and hands them to a detection core.
 */
#include "DetectionOptions.h"

#include "IniFile.h"

namespace qelvane {

bool TDetectionOptions::LoadIni(const std::string& path, std::string& error) {
  const std::optional<TIniFile> ini = TIniFile::Read(path);
  if (!ini) {
    error = "cannot read settings file " + path;
    return false;
  }
  Read(*ini);
  // value_or keeps the current guard when the key is absent or not a number.
  LightGuardPercent = ini->ReadInteger(kExtensionSection, ExtensionKey::LightGuard.Name).value_or(LightGuardPercent);
  const std::optional<std::string> text = ini->ReadString(kExtensionSection, ExtensionKey::Zone.Name);
  if (text && !text->empty()) {
    TDetectionZone zone;
    // Only a Malformed result rejects the zone; a parse failure is reported with the same
    // malformed text.
    if (!ParseZoneText(*text, zone) || CheckZone(zone, 1, 1, 1, 1) == TZoneCheck::Malformed) {
      error = "the zone in " + path + " (" + *text + "): " + ZoneCheckText(TZoneCheck::Malformed);
      return false;
    }
    Zone = zone;
  }
  if (const auto direction = ini->ReadString(kExtensionSection, ExtensionKey::EntryDirection.Name))
    ParseEntryDirection(*direction, EntryDirection);
  return true;
}

void TDetectionOptions::ApplyTo(TDetectionCore& core) const {
  ApplyDetectionSettings(*this, core);
  // Clearing when no zone is set means a reused core keeps no zone from an earlier call.
  if (Zone)
    core.SetDetectionZone(*Zone);
  else
    core.ClearDetectionZone();
  core.SetEntryDirection(EntryDirection);
  core.SetLightGuard(LightGuardPercent);
}

}  // namespace qelvane

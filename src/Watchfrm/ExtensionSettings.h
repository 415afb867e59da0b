#pragma once
// The settings beyond the designed window: the detection zone, the light-switch guard, the
// opening hours, how long visits and pictures are kept. They live in a section of their own, "[扩展]", so that "设置" keeps its keys;
// the section is written only while one of them differs from its default, so the file of a
// user who sets none of them stays as it always was.
#include <cstdint>
#include <optional>
#include <string>

#include "DetectionZone.h"
#include "DoorPassage.h"
#include "MqttOptions.h"
#include "OpeningHours.h"

namespace qelvane {

class TIniFile;

// What plays when a visitor goes out through a door with a direction set.
enum class TLeaveSound : uint8_t { Thanks, None, Custom };

struct TExtensionSettings {
  std::optional<TDetectionZone> Zone;  // empty: the whole picture
  int LightGuard = 0;                  // percent of the raw rate, 0 = off
  TEntryDirection EntryDirection = TEntryDirection::None;  // with a zone: which way is in
  TLeaveSound LeaveSound = TLeaveSound::Thanks;
  std::string LeaveSoundFile;  // played for TLeaveSound::Custom
  TOpeningHours Hours;
  int HistoryDays = 365;  // visits kept, 0 = for ever
  int SnapshotDays = 0;   // pictures kept, 0 = for ever
  int KeepFreeGB = 0;     // free space kept on the pictures' disk, 0 = off
  TMqttOptions Mqtt;         // off; the password comes from the secret service where one runs
  std::string AlarmCommand;  // run on each alarm; empty: none
  bool ShowHeat = false;     // the change heat over the picture
  bool operator==(const TExtensionSettings&) const = default;
};

// Each key of the section; a missing key or a value that cannot be read gives its default.
// The MQTT password as the file holds it: where it holds none, the secret service may.
TExtensionSettings ReadExtensionSettings(const TIniFile& Ini);
// Every key of the section in its order, or no section at all when everything is default.
// The MQTT password is left out where it belongs to the secret service.
void WriteExtensionSettings(TIniFile& Ini, const TExtensionSettings& Settings);
// One key of the section as Settings hold it, the rest of the section as the file has it:
// the section written whole where the file had none of its keys, and removed where all of
// them are then at their defaults. For a choice applied at once, without the others.
void WriteExtensionKey(TIniFile& Ini, const struct TSettingKey& Key, const TExtensionSettings& Settings);
// The MQTT password is kept by the secret service, not the file: there is a session bus to
// ask, and a broker and user to key it by. Emptied, it is cleared there.
bool PasswordForSecretService(const TMqttOptions& Mqtt);

// The settings hold the MQTT password in the file itself (no secret service took it): the
// file must be readable by its owner only.
bool SettingsHoldPassword(const TIniFile& Ini);

// The zone as the file holds it (ZoneText): each value rounded to 4 decimals.
TDetectionZone StoredZone(const TDetectionZone& Zone);
// A zone read from the file: four numbers (ParseZoneText) that CheckZone does not call
// malformed. Whether it holds a sample point depends on the frames and the grid in use.
bool ParseStoredZone(const std::string& Text, TDetectionZone& Zone);

}  // namespace qelvane

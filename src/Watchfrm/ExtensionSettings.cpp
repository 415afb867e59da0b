// The "[扩展]" section of the settings file: how each key of the schema's section reads and
// writes its value, one table for loading and writing alike.
#include "ExtensionSettings.h"

#include <cmath>
#include <vector>

#include "IniFile.h"
#include "Logging.h"
#include "SecretPassword.h"
#include "SettingsSchema.h"

namespace qelvane {

namespace {

bool ParseRange(const std::string& Text, int Min, int Max, int& Value) {
  const std::optional<int> n = ParseIniInteger(Text);
  if (!n || *n < Min || *n > Max) return false;
  Value = *n;
  return true;
}

bool ParseClock(const std::string& Text, int& Minutes) {
  int parsed = 0;
  if (!ParseClockMinutes(Text, parsed)) return false;
  Minutes = parsed;
  return true;
}

constexpr const char* kLeaveSoundNames[] = {"thanks", "none", "custom"};

// The up-downs' ranges on the report page.
constexpr int kMaxKeepDays = 9999;
constexpr int kMaxKeepFreeGB = 9999;

struct TKey {
  const TSettingKey* Key;
  std::string (*Text)(const TExtensionSettings&);
  // False: the text is no value of the key, and Settings is left as it was.
  bool (*Parse)(const std::string& Text, TExtensionSettings& Settings);
};

const TKey kKeys[] = {
    {&ExtensionKey::Zone,
     [](const TExtensionSettings& s) { return s.Zone ? ZoneText(*s.Zone) : std::string(); },
     [](const std::string& t, TExtensionSettings& s) {
       TDetectionZone zone;
       if (t.find_first_not_of(" \t") == std::string::npos) s.Zone.reset();
       else if (ParseStoredZone(t, zone)) s.Zone = zone;
       else return false;
       return true;
     }},
    {&ExtensionKey::LightGuard, [](const TExtensionSettings& s) { return std::to_string(s.LightGuard); },
     [](const std::string& t, TExtensionSettings& s) { return ParseRange(t, 0, 100, s.LightGuard); }},
    {&ExtensionKey::EntryDirection,
     [](const TExtensionSettings& s) { return std::string(EntryDirectionName(s.EntryDirection)); },
     [](const std::string& t, TExtensionSettings& s) { return ParseEntryDirection(t, s.EntryDirection); }},
    {&ExtensionKey::LeaveSound,
     [](const TExtensionSettings& s) { return std::string(kLeaveSoundNames[static_cast<int>(s.LeaveSound)]); },
     [](const std::string& t, TExtensionSettings& s) {
       for (int i = 0; i < 3; ++i)
         if (t == kLeaveSoundNames[i]) return s.LeaveSound = static_cast<TLeaveSound>(i), true;
       return false;
     }},
    {&ExtensionKey::LeaveSoundFile, [](const TExtensionSettings& s) { return s.LeaveSoundFile; },
     [](const std::string& t, TExtensionSettings& s) { return s.LeaveSoundFile = t, true; }},
    {&ExtensionKey::OpeningHours, [](const TExtensionSettings& s) { return std::string(s.Hours.Enabled ? "1" : "0"); },
     [](const std::string& t, TExtensionSettings& s) {
       const std::optional<int> n = ParseIniInteger(t);
       if (n) s.Hours.Enabled = *n != 0;
       return n.has_value();
     }},
    {&ExtensionKey::OpenFrom, [](const TExtensionSettings& s) { return ClockText(s.Hours.FromMinutes); },
     [](const std::string& t, TExtensionSettings& s) { return ParseClock(t, s.Hours.FromMinutes); }},
    {&ExtensionKey::OpenTo, [](const TExtensionSettings& s) { return ClockText(s.Hours.ToMinutes); },
     [](const std::string& t, TExtensionSettings& s) { return ParseClock(t, s.Hours.ToMinutes); }},
    {&ExtensionKey::OpenDays, [](const TExtensionSettings& s) { return std::to_string(s.Hours.Days); },
     [](const std::string& t, TExtensionSettings& s) {
       int days = 0;
       if (!ParseRange(t, 0, 0x7F, days)) return false;
       s.Hours.Days = static_cast<unsigned>(days);
       return true;
     }},
    {&ExtensionKey::HistoryDays, [](const TExtensionSettings& s) { return std::to_string(s.HistoryDays); },
     [](const std::string& t, TExtensionSettings& s) { return ParseRange(t, 0, kMaxKeepDays, s.HistoryDays); }},
    {&ExtensionKey::SnapshotDays, [](const TExtensionSettings& s) { return std::to_string(s.SnapshotDays); },
     [](const std::string& t, TExtensionSettings& s) { return ParseRange(t, 0, kMaxKeepDays, s.SnapshotDays); }},
    {&ExtensionKey::KeepFreeGB, [](const TExtensionSettings& s) { return std::to_string(s.KeepFreeGB); },
     [](const std::string& t, TExtensionSettings& s) { return ParseRange(t, 0, kMaxKeepFreeGB, s.KeepFreeGB); }},
    {&ExtensionKey::Mqtt, [](const TExtensionSettings& s) { return std::string(s.Mqtt.Enabled ? "1" : "0"); },
     [](const std::string& t, TExtensionSettings& s) {
       const std::optional<int> n = ParseIniInteger(t);
       if (n) s.Mqtt.Enabled = *n != 0;
       return n.has_value();
     }},
    {&ExtensionKey::MqttHost, [](const TExtensionSettings& s) { return s.Mqtt.Host; },
     [](const std::string& t, TExtensionSettings& s) { return s.Mqtt.Host = t, true; }},
    {&ExtensionKey::MqttPort, [](const TExtensionSettings& s) { return std::to_string(s.Mqtt.Port); },
     [](const std::string& t, TExtensionSettings& s) { return ParseRange(t, 1, 65535, s.Mqtt.Port); }},
    {&ExtensionKey::MqttTls, [](const TExtensionSettings& s) { return std::string(s.Mqtt.Tls ? "1" : "0"); },
     [](const std::string& t, TExtensionSettings& s) {
       const std::optional<int> n = ParseIniInteger(t);
       if (n) s.Mqtt.Tls = *n != 0;
       return n.has_value();
     }},
    {&ExtensionKey::MqttCaFile, [](const TExtensionSettings& s) { return s.Mqtt.CaFile; },
     [](const std::string& t, TExtensionSettings& s) { return s.Mqtt.CaFile = t, true; }},
    {&ExtensionKey::MqttUser, [](const TExtensionSettings& s) { return s.Mqtt.User; },
     [](const std::string& t, TExtensionSettings& s) { return s.Mqtt.User = t, true; }},
    // Written by WriteExtensionSettings itself: the secret service first.
    {&ExtensionKey::MqttPassword, [](const TExtensionSettings& s) { return s.Mqtt.Password; },
     [](const std::string& t, TExtensionSettings& s) { return s.Mqtt.Password = t, true; }},
    {&ExtensionKey::MqttPrefix, [](const TExtensionSettings& s) { return s.Mqtt.Prefix; },
     [](const std::string& t, TExtensionSettings& s) {
       if (!t.empty() && !TopicPrefixProblem(t).empty()) return false;
       s.Mqtt.Prefix = t.empty() ? kMqttDefaultPrefix : t;
       return true;
     }},
    {&ExtensionKey::MqttClientId, [](const TExtensionSettings& s) { return s.Mqtt.ClientId; },
     [](const std::string& t, TExtensionSettings& s) { return s.Mqtt.ClientId = t, true; }},
    {&ExtensionKey::AlarmCommand, [](const TExtensionSettings& s) { return s.AlarmCommand; },
     [](const std::string& t, TExtensionSettings& s) { return s.AlarmCommand = t, true; }},
    {&ExtensionKey::ShowHeat, [](const TExtensionSettings& s) { return std::string(s.ShowHeat ? "1" : "0"); },
     [](const std::string& t, TExtensionSettings& s) {
       const std::optional<int> n = ParseIniInteger(t);
       if (n) s.ShowHeat = *n != 0;
       return n.has_value();
     }},
};

double Rounded(double Fraction) { return std::round(Fraction * 10000.0) / 10000.0; }

}  // namespace

TExtensionSettings ReadExtensionSettings(const TIniFile& Ini) {
  TExtensionSettings settings;
  for (const TKey& key : kKeys) {
    const std::optional<std::string> text = Ini.ReadString(kExtensionSection, key.Key->Name);
    if (!text) continue;
    if (!key.Parse(*text, settings))
      qCWarning(lcSettings).noquote() << "[" + QString::fromUtf8(kExtensionSection) + "]" << key.Key->Name << "="
                                      << (key.Key == &ExtensionKey::MqttPassword ? QString("…") : QString::fromStdString(*text))
                                      << "cannot be read; the default is used";
  }
  return settings;
}

void WriteExtensionSettings(TIniFile& Ini, const TExtensionSettings& Settings) {
  if (Settings == TExtensionSettings()) return Ini.EraseSection(kExtensionSection);
  std::vector<std::string> order;
  for (const TKey& key : kKeys) {
    Ini.WriteString(kExtensionSection, key.Key->Name, key.Text(Settings));
    order.emplace_back(key.Key->Name);
  }
  // The password goes to the secret service (the caller hands it over); the file keeps it
  // only otherwise, and is then written readable by its owner only (SettingsHoldPassword).
  if (PasswordForSecretService(Settings.Mqtt)) Ini.WriteString(kExtensionSection, ExtensionKey::MqttPassword.Name, "");
  Ini.OrderKeys(kExtensionSection, order);
}

void WriteExtensionKey(TIniFile& Ini, const TSettingKey& Key, const TExtensionSettings& Settings) {
  const TKey* key = nullptr;
  bool section = false;
  for (const TKey& k : kKeys) {
    if (k.Key == &Key) key = &k;
    section = section || Ini.ReadString(kExtensionSection, k.Key->Name).has_value();
  }
  if (!key) return;
  TExtensionSettings inFile = ReadExtensionSettings(Ini);
  const std::string text = key->Text(Settings);
  key->Parse(text, inFile);
  if (!section || inFile == TExtensionSettings()) return WriteExtensionSettings(Ini, inFile);
  Ini.WriteString(kExtensionSection, Key.Name, text);
  std::vector<std::string> order;
  for (const TKey& k : kKeys) order.emplace_back(k.Key->Name);
  Ini.OrderKeys(kExtensionSection, order);
}

bool PasswordForSecretService(const TMqttOptions& Mqtt) {
  return SecretServiceReachable() && !Mqtt.Host.empty() && !Mqtt.User.empty();
}

bool SettingsHoldPassword(const TIniFile& Ini) {
  return !Ini.ReadString(kExtensionSection, ExtensionKey::MqttPassword.Name).value_or("").empty();
}

bool ParseStoredZone(const std::string& Text, TDetectionZone& Zone) {
  TDetectionZone zone;
  if (!ParseZoneText(Text, zone) || CheckZone(zone, 1000, 1000, 1, 1) == TZoneCheck::Malformed) return false;
  Zone = zone;
  return true;
}

TDetectionZone StoredZone(const TDetectionZone& Zone) {
  return {Rounded(Zone.Left), Rounded(Zone.Top), Rounded(Zone.Width), Rounded(Zone.Height)};
}

}  // namespace qelvane

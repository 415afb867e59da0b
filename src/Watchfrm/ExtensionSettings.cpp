// The "[扩展]" section of the settings file: one table of its keys, read by loading and
// writing alike.
#include "ExtensionSettings.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "IniFile.h"
#include "Logging.h"

namespace qelvane {

namespace {

const std::string kSection = "扩展";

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

struct TKey {
  const char* Name;
  std::string (*Text)(const TExtensionSettings&);
  // False: the text is no value of the key, and Settings is left as it was.
  bool (*Parse)(const std::string& Text, TExtensionSettings& Settings);
};

const TKey kKeys[] = {
    {"检测区域",
     [](const TExtensionSettings& s) { return s.Zone ? ZoneText(*s.Zone) : std::string(); },
     [](const std::string& t, TExtensionSettings& s) {
       TDetectionZone zone;
       if (t.find_first_not_of(" \t") == std::string::npos) s.Zone.reset();
       else if (ParseZoneText(t, zone)) s.Zone = zone;
       else return false;
       return true;
     }},
    {"光线突变保护", [](const TExtensionSettings& s) { return std::to_string(s.LightGuard); },
     [](const std::string& t, TExtensionSettings& s) { return ParseRange(t, 0, 100, s.LightGuard); }},
    {"营业时间", [](const TExtensionSettings& s) { return std::string(s.Hours.Enabled ? "1" : "0"); },
     [](const std::string& t, TExtensionSettings& s) {
       const std::optional<int> n = ParseIniInteger(t);
       if (n) s.Hours.Enabled = *n != 0;
       return n.has_value();
     }},
    {"营业开始", [](const TExtensionSettings& s) { return ClockText(s.Hours.FromMinutes); },
     [](const std::string& t, TExtensionSettings& s) { return ParseClock(t, s.Hours.FromMinutes); }},
    {"营业结束", [](const TExtensionSettings& s) { return ClockText(s.Hours.ToMinutes); },
     [](const std::string& t, TExtensionSettings& s) { return ParseClock(t, s.Hours.ToMinutes); }},
    {"营业日", [](const TExtensionSettings& s) { return std::to_string(s.Hours.Days); },
     [](const std::string& t, TExtensionSettings& s) {
       int days = 0;
       if (!ParseRange(t, 0, 0x7F, days)) return false;
       s.Hours.Days = static_cast<unsigned>(days);
       return true;
     }},
};

std::string_view Trimmed(std::string_view Text) {
  const size_t begin = Text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return Text.substr(begin, Text.find_last_not_of(" \t") - begin + 1);
}

// The whole text is one decimal number, whatever the locale.
bool ParseFraction(std::string_view Text, double& Value) {
  Text = Trimmed(Text);
  if (Text.empty()) return false;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return error == std::errc() && end == Text.data() + Text.size();
}

std::string FractionText(double Value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed, 4);
  std::string text(buffer, error == std::errc() ? end : buffer);
  // "0.2500" is written "0.25", "1.0000" "1".
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

double Rounded(double Fraction) { return std::round(Fraction * 10000.0) / 10000.0; }

}  // namespace

TExtensionSettings ReadExtensionSettings(const TIniFile& Ini) {
  TExtensionSettings settings;
  for (const TKey& key : kKeys) {
    const std::optional<std::string> text = Ini.ReadString(kSection, key.Name);
    if (!text) continue;
    if (!key.Parse(*text, settings))
      qCWarning(lcSettings).noquote() << "[" + QString::fromStdString(kSection) + "]" << key.Name << "="
                                      << QString::fromStdString(*text) << "cannot be read; the default is used";
  }
  return settings;
}

void WriteExtensionSettings(TIniFile& Ini, const TExtensionSettings& Settings) {
  if (Settings == TExtensionSettings()) return Ini.EraseSection(kSection);
  std::vector<std::string> order;
  for (const TKey& key : kKeys) {
    Ini.WriteString(kSection, key.Name, key.Text(Settings));
    order.emplace_back(key.Name);
  }
  Ini.OrderKeys(kSection, order);
}

std::string ZoneText(const TDetectionZone& Zone) {
  return FractionText(Zone.Left) + ',' + FractionText(Zone.Top) + ',' + FractionText(Zone.Width) + ',' +
         FractionText(Zone.Height);
}

bool ParseZoneText(const std::string& Text, TDetectionZone& Zone) {
  double values[4];
  std::string_view rest(Text);
  for (int i = 0; i < 4; ++i) {
    const size_t comma = rest.find(',');
    if ((comma == std::string_view::npos) != (i == 3)) return false;
    if (!ParseFraction(rest.substr(0, comma), values[i])) return false;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  const TDetectionZone zone{values[0], values[1], values[2], values[3]};
  // Only the form of the zone is checked here; whether it holds a sample point depends on
  // the frames and the grid in use.
  if (CheckZone(zone, 1000, 1000, 1, 1) == TZoneCheck::Malformed) return false;
  Zone = zone;
  return true;
}

TDetectionZone StoredZone(const TDetectionZone& Zone) {
  return {Rounded(Zone.Left), Rounded(Zone.Top), Rounded(Zone.Width), Rounded(Zone.Height)};
}

}  // namespace qelvane

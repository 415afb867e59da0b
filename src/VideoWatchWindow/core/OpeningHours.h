#pragma once
// Opening hours: when a shop greets its visitors. Outside them the program still watches;
// the host decides what it leaves out. Read against the local clock at each use, so a
// change of date or of daylight saving needs no restart.
#include <ctime>
#include <string>

namespace qelvane {

struct TLocalTime {
  int Weekday = 1;  // 1 = Monday .. 7 = Sunday
  int Hour = 0;
  int Minute = 0;
};
// The local time of `t` (localtime_r).
TLocalTime LocalTimeOf(std::time_t t);

struct TOpeningHours {
  bool Enabled = false;
  int FromMinutes = 540;  // 09:00, minutes after midnight
  int ToMinutes = 1260;   // 21:00
  unsigned Days = 0x7F;   // bit 0 Monday .. bit 6 Sunday
  // Disabled: always open. From == To: open all day on the chosen days. From > To spans
  // midnight, and the span belongs to the day it began (Fri 22:00-06:00 covers Sat 03:00).
  bool IsOpen(const TLocalTime& t) const;
  // The minute of the day the shop opens, from which its visitors are counted inside:
  // From, or midnight without hours.
  int OpeningMinute() const { return Enabled ? FromMinutes : 0; }
  bool operator==(const TOpeningHours&) const = default;
};

// "HH:MM" (hours 0-23, one or two digits; minutes 00-59) -> minutes after midnight;
// false, leaving `minutes` alone, when malformed.
bool ParseClockMinutes(const std::string& text, int& minutes);
// Minutes after midnight -> "HH:MM" (taken modulo a day).
std::string ClockText(int minutes);

}  // namespace qelvane

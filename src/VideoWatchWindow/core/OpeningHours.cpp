// Opening hours against the local clock.
#include "OpeningHours.h"

#include <cstdio>

namespace qelvane {

namespace {

// Minutes in a day; used to wrap any minute count into 0 … 1439.
constexpr int kDayMinutes = 24 * 60;

// Bit weekday-1 of the mask. Weekdays outside 1 … 7 count as not chosen, so the shift never gets a
// negative amount: Days 0x1F with weekday 6 (Saturday) tests bit 5, which is 0, so the day is
// closed.
bool OnDay(unsigned days, int weekday) { return weekday >= 1 && weekday <= 7 && (days >> (weekday - 1)) & 1u; }

// Monday wraps to Sunday, 7; anything below 1 also gives 7.
int DayBefore(int weekday) { return weekday <= 1 ? 7 : weekday - 1; }

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

TLocalTime LocalTimeOf(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_wday counts Sunday as 0, so it becomes 7 to match the Monday 1 … Sunday 7 numbering of the
  // Days bits.
  return {tm.tm_wday == 0 ? 7 : tm.tm_wday, tm.tm_hour, tm.tm_min};
}

bool TOpeningHours::IsOpen(const TLocalTime& t) const {
  if (!Enabled) return true;
  const int now = t.Hour * 60 + t.Minute;
  if (FromMinutes == ToMinutes) return OnDay(Days, t.Weekday);
  if (FromMinutes < ToMinutes) return OnDay(Days, t.Weekday) && now >= FromMinutes && now < ToMinutes;
  // Across midnight: the evening part of today's span, or the morning part of yesterday's.
  return (OnDay(Days, t.Weekday) && now >= FromMinutes) || (OnDay(Days, DayBefore(t.Weekday)) && now < ToMinutes);
}

bool ParseClockMinutes(const std::string& text, int& minutes) {
  const size_t colon = text.find(':');
  // Only "H:MM" or "HH:MM" pass: the colon at index 1 or 2, and exactly two characters after it,
  // so "9:5", ":30" and "123:00" fail.
  if (colon == std::string::npos || colon < 1 || colon > 2 || text.size() != colon + 3) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != colon && !Digit(text[i])) return false;
  const int hours = colon == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
  // "7:45" gives hours 7 and mins 45, so 465 minutes.
  const int mins = (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
  if (hours > 23 || mins > 59) return false;
  minutes = hours * 60 + mins;
  return true;
}

std::string ClockText(int minutes) {
  // The double modulo also wraps negative values: -30 becomes 1410 ("23:30"), and 1500 becomes 60
  // ("01:00").
  const int m = (minutes % kDayMinutes + kDayMinutes) % kDayMinutes;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", m / 60, m % 60);
  return text;
}

}  // namespace qelvane

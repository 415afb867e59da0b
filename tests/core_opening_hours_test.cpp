// Opening hours: a table of times and weekdays, the clock texts, and the local clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "OpeningHours.h"

namespace qelvane {
namespace {

// Weekdays are numbered from 1 for Monday to 7 for Sunday, the same numbering that LocalTimeOf
// returns in TLocalTime::Weekday.
enum Day { Mon = 1, Tue, Wed, Thu, Fri, Sat, Sun };
// Turns a weekday into its bit in the days mask: Monday is bit 0 and Sunday is bit 6, so Bit(Fri)
// is 1 << 4 = 16.
constexpr unsigned Bit(Day d) { return 1u << (d - 1); }

TEST(OpeningHours, OpenAtTheseTimesAndDays) {
  struct Case {
    const char* name;
    TOpeningHours hours;
    TLocalTime at;
    bool open;
  };
  // The fields are the on switch, the opening minute, the closing minute and the days mask: 540 to
  // 1260 is 09:00 up to but not including 21:00.
  const TOpeningHours day{true, 9 * 60, 21 * 60, Bit(Mon) | Bit(Tue) | Bit(Wed) | Bit(Thu) | Bit(Fri)};
  // From 1320 is later than To 360, so the span crosses midnight and belongs to the day on which
  // it opens: Friday's span ends on Saturday at 06:00.
  const TOpeningHours night{true, 22 * 60, 6 * 60, Bit(Fri)};
  const TOpeningHours sundayNight{true, 22 * 60, 6 * 60, Bit(Sun)};
  // From equal to To stands for the whole chosen day, not for an empty span.
  const TOpeningHours allDayMonday{true, 8 * 60, 8 * 60, Bit(Mon)};
  const Case cases[] = {
      {"weekday at opening", day, {Mon, 9, 0}, true},
      {"weekday a minute before", day, {Mon, 8, 59}, false},
      {"weekday at the last minute", day, {Fri, 20, 59}, true},
      {"weekday at closing", day, {Fri, 21, 0}, false},
      {"Saturday is not chosen", day, {Sat, 12, 0}, false},
      {"night: Friday at opening", night, {Fri, 22, 0}, true},
      {"night: Friday before it", night, {Fri, 21, 59}, false},
      {"night: Friday just before midnight", night, {Fri, 23, 59}, true},
      {"night: Saturday after midnight belongs to Friday", night, {Sat, 0, 0}, true},
      {"night: Saturday 03:00", night, {Sat, 3, 0}, true},
      {"night: Saturday at closing", night, {Sat, 6, 0}, false},
      {"night: Saturday evening is not chosen", night, {Sat, 23, 0}, false},
      {"night: Friday morning belongs to Thursday", night, {Fri, 3, 0}, false},
      {"night: Sunday's span runs into Monday", sundayNight, {Mon, 2, 0}, true},
      {"night: Monday evening is not chosen", sundayNight, {Mon, 22, 30}, false},
      {"night: Sunday morning belongs to Saturday", sundayNight, {Sun, 2, 0}, false},
      {"From == To: all day on a chosen day", allDayMonday, {Mon, 0, 0}, true},
      {"From == To: to the last minute", allDayMonday, {Mon, 23, 59}, true},
      {"From == To: not the next day", allDayMonday, {Tue, 7, 59}, false},
      {"disabled: always open", TOpeningHours{false, 9 * 60, 10 * 60, 0}, {Sun, 3, 0}, true},
      {"the designed state is off", TOpeningHours{}, {Wed, 2, 0}, true},
      {"enabled with no day: always closed", TOpeningHours{true, 0, 0, 0}, {Wed, 12, 0}, false},
  };
  for (const Case& c : cases) {
    // Each failing expectation carries the case's name, because the same EXPECT_EQ line serves
    // every case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.hours.IsOpen(c.at), c.open);
  }
}

TEST(ClockMinutes, ParsesHoursAndMinutes) {
  struct Case {
    const char* text;
    bool ok;
    int minutes;
  };
  // An hour has one or two digits from 0 to 23 and a minute has exactly two digits from 00 to 59;
  // signs, spaces and extra fields are refused, so "9:05" gives 9 * 60 + 5 = 545.
  const Case cases[] = {
      {"00:00", true, 0}, {"09:00", true, 540}, {"9:05", true, 545}, {"23:59", true, 1439}, {"21:00", true, 1260},
      {"24:00", false, 0}, {"12:60", false, 0}, {"1200", false, 0}, {"12:5", false, 0}, {"", false, 0},
      {":30", false, 0}, {"123:00", false, 0}, {"12:345", false, 0}, {" 9:00", false, 0}, {"9:00 ", false, 0},
      {"12:3a", false, 0}, {"-1:00", false, 0}, {"1:2:3", false, 0}, {"+9:00", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // -7 is no valid minute of the day, so the check below sees whether a refused text still wrote
    // to the output.
    int minutes = -7;
    EXPECT_EQ(ParseClockMinutes(c.text, minutes), c.ok);
    EXPECT_EQ(minutes, c.ok ? c.minutes : -7) << "left alone when malformed";
  }
}

TEST(ClockMinutes, TextAndParseRoundTripEveryMinuteOfTheDay) {
  for (int m = 0; m < 24 * 60; ++m) {
    const std::string text = ClockText(m);
    // ClockText always pads to "HH:MM", so every minute of the day gives exactly five characters.
    ASSERT_EQ(text.size(), 5u) << text;
    int back = -1;
    ASSERT_TRUE(ParseClockMinutes(text, back)) << text;
    ASSERT_EQ(back, m);
  }
  EXPECT_EQ(ClockText(545), "09:05");
  // Values outside the day wrap around it: 1440 gives 00:00, and -1 gives 23:59.
  EXPECT_EQ(ClockText(24 * 60), "00:00");
  EXPECT_EQ(ClockText(-1), "23:59");
}

TEST(LocalTime, WeekdayHourAndMinuteOfTheLocalClock) {
  const char* old = std::getenv("TZ");
  // The value is copied because a later setenv may overwrite the text that getenv points to.
  const std::string saved = old ? old : "";
  struct Case {
    const char* tz;
    std::time_t t;
    TLocalTime want;
  };
  // In POSIX TZ the sign is inverted, so CST-8 is eight hours east of UTC: 16:30 on Thursday in
  // UTC is 00:30 on Friday, and seconds are dropped.
  const Case cases[] = {
      {"UTC0", 0, {Thu, 0, 0}},                                   // 1970-01-01 was a Thursday
      {"UTC0", 3 * 86400 + 13 * 3600 + 7 * 60 + 59, {Sun, 13, 7}},  // Sunday is 7
      {"UTC0", 4 * 86400, {Mon, 0, 0}},
      {"CST-8", 16 * 3600 + 30 * 60, {Fri, 0, 30}},  // eight hours east: already Friday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    setenv("TZ", c.tz, 1);
    // tzset must run after every change, or the local clock keeps using the zone it read before.
    tzset();
    const TLocalTime t = LocalTimeOf(c.t);
    EXPECT_EQ(t.Weekday, c.want.Weekday);
    EXPECT_EQ(t.Hour, c.want.Hour);
    EXPECT_EQ(t.Minute, c.want.Minute);
  }
  // The variable is restored, or unset if it was never set, so that later tests see the process's
  // own zone.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace qelvane

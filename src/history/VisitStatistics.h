#pragma once
// The counts behind the statistics window, on the local calendar: a visit counts in the
// hour and on the day its change was found. The visits are those who came in: an exit is
// counted apart (an unknown way counts as coming in, as without a door direction).
#include <QDate>

#include <array>
#include <ctime>
#include <vector>

#include "DoorCount.h"
#include "VisitStore.h"

namespace qelvane {

using THourCounts = std::array<int, 24>;

// Seconds since 1970 at the local start of the day, and of the hour of that day.
double DayStart(QDate Day);
double HourStart(QDate Day, int Hour);
// The local time of a minute of the day (a minute skipped by a clock change: the next one).
double MinuteStart(QDate Day, int Minute);

THourCounts VisitsPerHour(const TVisitStore& Store, QDate Day, TVisitStore::TWho Who = TVisitStore::TWho::Entries);
// Per hour, the mean over the same weekday of the Weeks weeks before Day.
std::array<double, 24> SameWeekdayAverage(const TVisitStore& Store, QDate Day, int Weeks = 4);
// Visits on each of Days days ending with Last, oldest first.
std::vector<int> VisitsPerDay(const TVisitStore& Store, QDate Last, int Days,
                              TVisitStore::TWho Who = TVisitStore::TWho::Entries);
// The hour with the most visits (the earliest of equals), or -1 for a day without any.
int BusiestHour(const THourCounts& Hours);
// Visits in the week (Monday to Sunday) that holds Day.
int VisitsInWeek(const TVisitStore& Store, QDate Day);
// The day's entries and exits, and the people inside counted from InsideSince (seconds
// since 1970; the evening before Day in the small hours of opening hours past midnight).
// Directed: a visit of the day had its way told.
TDoorCount DoorCountOfDay(const TVisitStore& Store, QDate Day, double InsideSince, bool& Directed);

// Everything the window shows for one chosen day.
struct TDayStatistics {
  QDate Day;
  THourCounts Hours{};
  std::array<double, 24> WeekdayAverage{};
  std::vector<int> LastDays;  // the 30 days ending with Day
  int BusiestHour = -1;
  int DayTotal = 0;
  int WeekTotal = 0;
  THourCounts Exits{};
  TDoorCount Door;
  bool Directed = false;  // ways were told that day: exits are shown beside the entries
};
inline constexpr int kChartDays = 30;
// The people inside are counted by Hours: on Now's day from the opening Now belongs to
// (InsideCountStart), on another day from that day's opening.
TDayStatistics DayStatistics(const TVisitStore& Store, QDate Day, const TOpeningHours& Hours = {},
                             std::time_t Now = std::time(nullptr));

}  // namespace qelvane

/*
 * Turns the found times a TVisitStore returns into counts per hour, per day and per week on the
 * local calendar, and gathers them for one chosen day in TDayStatistics. Each count builds an
 * ascending list of local boundaries from DayStart and HourStart, asks FoundTimes for the times
 * between the first and last boundary, and lets Bucket sort each time into its span. HourStart and
 * MinuteStart step past hours skipped by a clock change, so the boundaries stay ascending.
 * DoorCountOfDay walks whole visits instead, because it needs each visit's way through the door.
 */
#include "VisitStatistics.h"

#include <QDateTime>

#include <algorithm>
#include <numeric>

namespace qelvane {

namespace {

double Seconds(const QDateTime& t) { return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0; }

// Counts sorted times into the spans between consecutive boundaries (N + 1 boundaries
// make N spans).
std::vector<int> Bucket(const std::vector<double>& Times, const std::vector<double>& Bounds) {
  // Times come sorted, so span only moves forward and one pass suffices. Example: bounds {0, 10,
  // 20} and times {3, 12, 25} count 3 in span 0 and 12 in span 1; for 25 the span runs past the
  // last bound, and 25 is not counted.
  std::vector<int> counts(Bounds.size() - 1, 0);
  size_t span = 0;
  for (double t : Times) {
    while (span + 1 < Bounds.size() && t >= Bounds[span + 1]) ++span;
    // This also skips a time before the first bound.
    if (span + 1 < Bounds.size() && t >= Bounds[span]) ++counts[span];
  }
  return counts;
}

// There are 25 bounds: the 24 hour starts and the next day's start, so the last hour ends at the
// following midnight.
std::vector<double> HourBounds(QDate Day) {
  std::vector<double> bounds;
  for (int hour = 0; hour < 24; ++hour) bounds.push_back(HourStart(Day, hour));
  bounds.push_back(DayStart(Day.addDays(1)));
  return bounds;
}

}  // namespace

double DayStart(QDate Day) { return Seconds(Day.startOfDay()); }

// An hour skipped by a clock change starts where the next one does: its time, read back,
// must lie in that hour of that day.
double HourStart(QDate Day, int Hour) {
  // A time inside a skipped hour is either invalid or reads back as another hour, so the loop
  // moves on to the first hour that exists as written.
  for (int h = Hour; h < 24; ++h) {
    const QDateTime t(Day, QTime(h, 0));
    const QDateTime back = QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch());
    if (t.isValid() && back.date() == Day && back.time() == QTime(h, 0)) return Seconds(t);
  }
  // When no hour of the day is left, the next day's start keeps the bounds ascending.
  return DayStart(Day.addDays(1));
}

double MinuteStart(QDate Day, int Minute) {
  // Minute wraps within the day. For example, 1500 is 25 % 24 = 1 hour and 0 minutes, which gives
  // 01:00 on Day.
  const QDateTime t(Day, QTime(Minute / 60 % 24, Minute % 60));
  // For a skipped minute, this falls back to the start of the next hour that exists.
  return t.isValid() ? Seconds(t) : HourStart(Day, Minute / 60 % 24);
}

THourCounts VisitsPerHour(const TVisitStore& Store, QDate Day, TVisitStore::TWho Who) {
  const std::vector<double> bounds = HourBounds(Day);
  const std::vector<int> counts = Bucket(Store.FoundTimes(bounds.front(), bounds.back(), Who), bounds);
  THourCounts hours{};
  std::copy(counts.begin(), counts.end(), hours.begin());
  return hours;
}

std::array<double, 24> SameWeekdayAverage(const TVisitStore& Store, QDate Day, int Weeks) {
  std::array<double, 24> mean{};
  // Zero or fewer weeks gives all zeros rather than a division by zero.
  if (Weeks <= 0) return mean;
  for (int week = 1; week <= Weeks; ++week) {
    // Week 1 is the day seven days before Day; Day itself is never part of the mean.
    const THourCounts hours = VisitsPerHour(Store, Day.addDays(-7 * week));
    for (size_t h = 0; h < hours.size(); ++h) mean[h] += hours[h];
  }
  for (double& m : mean) m /= Weeks;
  return mean;
}

std::vector<int> VisitsPerDay(const TVisitStore& Store, QDate Last, int Days, TVisitStore::TWho Who) {
  if (Days <= 0) return {};
  std::vector<double> bounds;
  // There are Days + 1 day starts, from Last minus (Days − 1) to the day after Last. For example,
  // Days 3 ending on a Wednesday gives Monday, Tuesday, Wednesday and Thursday, which makes three
  // counts, oldest first.
  for (int d = Days - 1; d >= -1; --d) bounds.push_back(DayStart(Last.addDays(-d)));
  return Bucket(Store.FoundTimes(bounds.front(), bounds.back(), Who), bounds);
}

int BusiestHour(const THourCounts& Hours) {
  const auto most = std::max_element(Hours.begin(), Hours.end());
  // max_element keeps the first of equal maxima, so the earliest hour wins; an all-zero day gives
  // -1.
  return *most > 0 ? static_cast<int>(most - Hours.begin()) : -1;
}

int VisitsInWeek(const TVisitStore& Store, QDate Day) {
  // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday steps back six days.
  const QDate monday = Day.addDays(1 - Day.dayOfWeek());
  return static_cast<int>(Store.FoundTimes(DayStart(monday), DayStart(monday.addDays(7))).size());
}

TDoorCount DoorCountOfDay(const TVisitStore& Store, QDate Day, double InsideSince, bool& Directed) {
  const double dayStart = DayStart(Day);
  TDoorCount count;
  Directed = false;
  // Reading starts at the earlier of the day start and InsideSince. This way, visits of the
  // evening before that fall after InsideSince also reach the inside count.
  Store.ForEach(std::min(dayStart, InsideSince), DayStart(Day.addDays(1)), [&](const TVisit& v) {
    if (v.Found >= dayStart) {
      // The second argument tells Add whether the visit lies within the span the people inside are
      // counted over.
      count.Add(v.Passage, v.Found >= InsideSince);
      Directed = Directed || v.Passage != TDoorPassage::Unknown;
      return;
    }
    // The evening before the day counts towards the people inside alone.
    TDoorCount evening{0, 0, count.Inside};
    evening.Add(v.Passage, true);
    count.Inside = evening.Inside;
  });
  return count;
}

TDayStatistics DayStatistics(const TVisitStore& Store, QDate Day, const TOpeningHours& Hours, std::time_t Now) {
  TDayStatistics s;
  s.Day = Day;
  s.Hours = VisitsPerHour(Store, Day);
  s.WeekdayAverage = SameWeekdayAverage(Store, Day);
  s.LastDays = VisitsPerDay(Store, Day, kChartDays);
  s.BusiestHour = BusiestHour(s.Hours);
  s.DayTotal = std::accumulate(s.Hours.begin(), s.Hours.end(), 0);
  s.WeekTotal = VisitsInWeek(Store, Day);
  s.Exits = VisitsPerHour(Store, Day, TVisitStore::TWho::Exits);
  // Now's local date decides: today counts from InsideCountStart, and any other day counts from
  // that day's opening minute.
  const double insideSince = Day == QDateTime::fromSecsSinceEpoch(Now).date()
                                ? static_cast<double>(InsideCountStart(Hours, Now))
                                : MinuteStart(Day, Hours.OpeningMinute());
  s.Door = DoorCountOfDay(Store, Day, insideSince, s.Directed);
  return s;
}

}  // namespace qelvane

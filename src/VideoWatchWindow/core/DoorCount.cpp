#include "DoorCount.h"

#include <algorithm>

namespace qelvane {

namespace {

std::tm LocalTm(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

long DayOf(const std::tm& local) { return (local.tm_year + 1900L) * 1000 + local.tm_yday; }

}  // namespace

void TDoorCount::Add(TDoorPassage passage, bool open) {
  const bool out = passage == TDoorPassage::Out;
  ++(out ? Exits : Entries);
  if (open) Inside = out ? std::max(0, Inside - 1) : Inside + 1;
}

std::time_t InsideCountStart(const TOpeningHours& hours, std::time_t now) {
  std::tm local = LocalTm(now);
  const int minute = local.tm_hour * 60 + local.tm_min;
  const int opening = hours.OpeningMinute();
  // Past midnight, before the closing: the span that began yesterday evening.
  if (hours.Enabled && hours.FromMinutes > hours.ToMinutes && minute < hours.ToMinutes) --local.tm_mday;
  local.tm_hour = opening / 60;
  local.tm_min = opening % 60;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

void TDoorTally::Start(std::time_t now, const TDoorCount& known) {
  FDay = DayOf(LocalTm(now));
  FInsideSince = InsideCountStart(FHours, now);
  FCount = known;
}

bool TDoorTally::Roll(std::time_t now) {
  const long day = DayOf(LocalTm(now));
  const std::time_t since = InsideCountStart(FHours, now);
  if (day == FDay && since == FInsideSince) return false;
  if (day != FDay) FCount.Entries = FCount.Exits = 0;
  if (since != FInsideSince) FCount.Inside = 0;
  FDay = day;
  FInsideSince = since;
  return true;
}

void TDoorTally::Add(TDoorPassage passage, std::time_t at) {
  Roll(at);
  FCount.Add(passage, at >= FInsideSince);
}

}  // namespace qelvane

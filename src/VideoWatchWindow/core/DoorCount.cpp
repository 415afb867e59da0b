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

void TDoorTally::Start(std::time_t now, const TDoorCount& known) {
  FDay = DayOf(LocalTm(now));
  FCount = known;
}

bool TDoorTally::Roll(std::time_t now) {
  const long day = DayOf(LocalTm(now));
  if (day == FDay) return false;
  FDay = day;
  FCount = {};
  return true;
}

void TDoorTally::Add(TDoorPassage passage, std::time_t at) {
  Roll(at);
  const std::tm local = LocalTm(at);
  FCount.Add(passage, local.tm_hour * 60 + local.tm_min >= FOpening);
}

}  // namespace qelvane

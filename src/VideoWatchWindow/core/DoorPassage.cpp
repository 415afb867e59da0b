#include "DoorPassage.h"

#include <cmath>
#include <iterator>

namespace qelvane {

namespace {
const char* const kDirectionNames[] = {"none", "up", "down", "left", "right"};
const char* const kPassageNames[] = {"unknown", "in", "out"};
}  // namespace

const char* EntryDirectionName(TEntryDirection direction) {
  const auto i = static_cast<size_t>(direction);
  return i < std::size(kDirectionNames) ? kDirectionNames[i] : "none";
}

bool ParseEntryDirection(const std::string& text, TEntryDirection& direction) {
  for (size_t i = 0; i < std::size(kDirectionNames); ++i)
    if (text == kDirectionNames[i]) {
      direction = static_cast<TEntryDirection>(i);
      return true;
    }
  return false;
}

const char* DoorPassageName(TDoorPassage passage) {
  const auto i = static_cast<size_t>(passage);
  return i < std::size(kPassageNames) ? kPassageNames[i] : "unknown";
}

bool ParseDoorPassage(const std::string& text, TDoorPassage& passage) {
  for (size_t i = 0; i < std::size(kPassageNames); ++i)
    if (text == kPassageNames[i]) {
      passage = static_cast<TDoorPassage>(i);
      return true;
    }
  return false;
}

void TPassageTracker::Add(double X, double Y, long long Points) {
  if (Points <= 0) return;
  FLast = {X, Y, Points};
  if (!FFirst.Points) FFirst = FLast;
}

TDoorPassage TPassageTracker::Decide(TEntryDirection Direction) const {
  double along = 0.0;  // the move in the comers' direction
  switch (Direction) {
    case TEntryDirection::None: return TDoorPassage::Unknown;
    case TEntryDirection::Up: along = -MoveY(); break;
    case TEntryDirection::Down: along = MoveY(); break;
    case TEntryDirection::Left: along = -MoveX(); break;
    case TEntryDirection::Right: along = MoveX(); break;
  }
  if (std::abs(along) < kLeastMove) return TDoorPassage::Unknown;
  return along > 0 ? TDoorPassage::In : TDoorPassage::Out;
}

}  // namespace qelvane

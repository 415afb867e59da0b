#include "DoorPassage.h"

#include <cmath>

namespace qelvane {

namespace {
const char* const kDirectionNames[] = {"none", "up", "down", "left", "right"};
const char* const kPassageNames[] = {"unknown", "in", "out"};

// An enum's name from its table; one out of range gets the first (the neutral) name.
template <typename TEnum, size_t N>
const char* NameOf(TEnum value, const char* const (&names)[N]) {
  const auto i = static_cast<size_t>(value);
  return names[i < N ? i : 0];
}

// The value whose name `text` is; false and `value` untouched when there is none.
template <typename TEnum, size_t N>
bool ParseName(const std::string& text, const char* const (&names)[N], TEnum& value) {
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) {
      value = static_cast<TEnum>(i);
      return true;
    }
  return false;
}
}  // namespace

const char* EntryDirectionName(TEntryDirection direction) { return NameOf(direction, kDirectionNames); }

bool ParseEntryDirection(const std::string& text, TEntryDirection& direction) {
  return ParseName(text, kDirectionNames, direction);
}

const char* DoorPassageName(TDoorPassage passage) { return NameOf(passage, kPassageNames); }

bool ParseDoorPassage(const std::string& text, TDoorPassage& passage) { return ParseName(text, kPassageNames, passage); }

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

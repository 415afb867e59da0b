#pragma once
// Which way a visitor crossed the door zone: in, out, or not to be told. While a change is
// timed the reference is the scene from before it, so the changed sample points of the
// zone show where the person is; their centre at the alarm against its place when the
// change was found gives the way they went. Plain C++, like the rest of the core.
#include <cstdint>
#include <string>

namespace qelvane {

// The way, in the picture, in which a person coming in moves; None: no direction is told
// (every alarm greets, as without a zone).
enum class TEntryDirection : uint8_t { None, Up, Down, Left, Right };
enum class TDoorPassage : uint8_t { Unknown, In, Out };

// "none", "up", "down", "left", "right": the settings file and qelvane-watch.
const char* EntryDirectionName(TEntryDirection direction);
bool ParseEntryDirection(const std::string& text, TEntryDirection& direction);
// "unknown", "in", "out": the history, MQTT and qelvane-watch.
const char* DoorPassageName(TDoorPassage passage);
bool ParseDoorPassage(const std::string& text, TDoorPassage& passage);

// Follows the centre of one change's points through its trigger time.
class TPassageTracker {
 public:
  // The least move of the centre, as a share of the zone's extent along the door's
  // direction, that tells a way. On the tests' synthetic crossings a person walking through
  // the zone moved the centre by 0.31 to 0.58 of it by the alarm; a U-turn by 0.02, and one
  // pacing to and fro across the door by 0.11 along it. On the virtual camera's door scene
  // at the designed options the walks in and out moved it by 0.44 to 0.61, across by 0.06
  // at most.
  static constexpr double kLeastMove = 0.15;

  // A new change was found: what came before is forgotten.
  void Begin() { FFirst = FLast = {}; }
  // One analysed frame's changed points: the centre as a share of the zone (0..1 across and
  // down), and how many points changed. A frame with none tells nothing.
  void Add(double X, double Y, long long Points);
  // The way, for a door whose comers move in Direction.
  TDoorPassage Decide(TEntryDirection Direction) const;
  // The centre's move since the change was found, in shares of the zone (qelvane-watch
  // prints it with the decision).
  double MoveX() const { return FLast.Points && FFirst.Points ? FLast.X - FFirst.X : 0.0; }
  double MoveY() const { return FLast.Points && FFirst.Points ? FLast.Y - FFirst.Y : 0.0; }

 private:
  struct TCentre {
    double X = 0, Y = 0;
    long long Points = 0;
  };
  TCentre FFirst, FLast;
};

}  // namespace qelvane

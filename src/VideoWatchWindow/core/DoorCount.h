#pragma once
// Entries and exits through the door in one day, and how many people are inside: the
// statistics window counts them from the visit record, the MQTT publishers as the alarms
// come. Plain C++, on the local calendar.
#include <ctime>

#include "DoorPassage.h"

namespace qelvane {

struct TDoorCount {
  int Entries = 0;  // "in", and "unknown", which is greeted as coming in
  int Exits = 0;
  // Entries less exits since the opening, never below 0: an exit while nobody is counted
  // inside is a miscount (or someone who came before the opening), not a debt to the next.
  int Inside = 0;

  // One visit's passage; Open: it came at or after the opening, so it counts inside.
  void Add(TDoorPassage passage, bool open);
  bool operator==(const TDoorCount&) const = default;
};

// The count of the current local day as the alarms come; a new day starts from nothing.
class TDoorTally {
 public:
  // The minute of the day (0: midnight) from which people are counted inside.
  void SetOpening(int minute) { FOpening = minute; }
  // The day of `now`, with what is already known of it (from the visit record).
  void Start(std::time_t now, const TDoorCount& known);
  // One alarm's passage at `at`.
  void Add(TDoorPassage passage, std::time_t at);
  // A `now` on another day than the count's starts that day from nothing; true then.
  bool Roll(std::time_t now);
  const TDoorCount& Count() const { return FCount; }

 private:
  int FOpening = 0;
  long FDay = -1;  // year * 1000 + day of the year
  TDoorCount FCount;
};

}  // namespace qelvane

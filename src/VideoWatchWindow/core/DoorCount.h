#pragma once
// Entries and exits through the door in one day, and how many people are inside: the
// statistics window counts them from the visit record, the MQTT publishers as the alarms
// come. Plain C++, on the local calendar.
#include <ctime>

#include "DoorPassage.h"
#include "OpeningHours.h"

namespace qelvane {

struct TDoorCount {
  int Entries = 0;  // "in", and "unknown", which is greeted as coming in
  int Exits = 0;
  // Entries less exits since the opening (InsideCountStart), never below 0: an exit while
  // nobody is counted inside is a miscount (or someone who came before the opening), not a
  // debt to the next.
  int Inside = 0;

  // One visit's passage; Open: it came at or after the opening, so it counts inside.
  void Add(TDoorPassage passage, bool open);
  bool operator==(const TDoorCount&) const = default;
};

// The moment from which the people inside are counted at `now`, on the local clock: the
// opening `now` belongs to. That is today's opening time, or yesterday's in the small hours
// of opening hours past midnight (until they close); midnight without opening hours. Before
// today's opening it lies after `now`: nobody is counted inside yet.
std::time_t InsideCountStart(const TOpeningHours& hours, std::time_t now);

// The count of the current local day as the alarms come: a new day starts its entries and
// exits from nothing, a new opening (InsideCountStart) the people inside.
class TDoorTally {
 public:
  // The opening hours by which people are counted inside; give them before Start.
  void SetHours(const TOpeningHours& hours) { FHours = hours; }
  const TOpeningHours& Hours() const { return FHours; }
  // The day and the opening of `now`, with what is already known of them (from the visit
  // record).
  void Start(std::time_t now, const TDoorCount& known);
  // One alarm's passage at `at`.
  void Add(TDoorPassage passage, std::time_t at);
  // A `now` on another day than the count's, or in another opening; true then.
  bool Roll(std::time_t now);
  const TDoorCount& Count() const { return FCount; }

 private:
  TOpeningHours FHours;
  long FDay = -1;  // year * 1000 + day of the year
  std::time_t FInsideSince = 0;
  TDoorCount FCount;
};

}  // namespace qelvane

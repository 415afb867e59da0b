#pragma once
// A door zone and a threshold proposed from the change heat: the rectangle where the
// changes of people gathered, with a margin, leaving out points that change all the time
// in the quiet scene (a screen, a plant in a draught); and a threshold between the rates
// that rectangle saw in the quiet scene and those it held during the changes. Plain C++.
#include "ChangeHeat.h"
#include "DetectionZone.h"

namespace qelvane {

struct TZoneSuggestion {
  enum class TStatus {
    Ready,
    TooLittleSeen,   // wait for RunsNeeded more changes and QuietSecondsNeeded of quiet
    NothingGathered  // changes were seen, but nowhere more than anywhere else
  };
  TStatus Status = TStatus::TooLittleSeen;
  TDetectionZone Zone;  // Ready: the proposed zone
  int Threshold = 0;    // Ready: the proposed threshold, percent of the zone's points
  // What it rests on.
  int Runs = 0;                     // changes seen
  double QuietSeconds = 0;          // of quiet scene seen
  int RunsNeeded = 0;               // TooLittleSeen: changes still to see
  double QuietSecondsNeeded = 0;    // TooLittleSeen: quiet still to see
  int BusyPoints = 0;               // points left out: they change in the quiet scene
  double QuietRate = 0;             // Ready: the zone's rate in the quiet scene (its 99.5th percentile)
  double VisitRate = 0;             // Ready: the rate most changes held in the zone (10th percentile)
  int Visits = 0;                   // Ready: changes whose rate in the zone stood above the quiet
  // Ready: the threshold parts the visits from the quiet scene; false when it cannot, and
  // the threshold is only just above the quiet.
  bool Separated = false;
};

// How much has to be seen before a zone is proposed: a few people through the door, and
// ten seconds of the scene without them, 75 frames at the designed frame distance: enough
// to see a point that changes in one frame of twenty (kSuggestBusyShare). The demo clip
// has 20 s of it, a cycle of the door scene 14 s. More makes a better proposal: the heat
// goes on gathering.
inline constexpr int kSuggestLeastRuns = 3;
inline constexpr double kSuggestLeastQuietSeconds = 10.0;
// A point that changes in more than this share of the quiet frames changes all the time.
inline constexpr double kSuggestBusyShare = 0.05;
// A point belongs to where people's changes gathered when its share of the change frames
// (less its quiet share) is at least this part of the most changed point's.
inline constexpr double kSuggestGatherPart = 0.25;

TZoneSuggestion SuggestZone(const TChangeHeat& heat);

}  // namespace qelvane

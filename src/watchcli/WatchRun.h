#pragma once
#include <functional>
#include <optional>
#include <string>

#include "AlarmCycle.h"
#include "DetectionCore.h"
#include "DetectionOptions.h"

namespace qelvane {

struct TRunOptions {
  std::string Camera;    // index or name; empty: File
  int FormatIndex = -1;  // the camera's capture format; −1: its own default
  int Seconds = 0;       // a camera stops after this long; 0: when interrupted
  bool Reconnect = false;  // a camera that is lost is waited for instead of ending the run
  std::string File;
  std::string SnapshotFolder;  // pictures on alarm go here; empty: none
  std::string PlotFile;        // the tuning picture of the run (.png or .svg); empty: none
  bool SuggestZone = false;    // at the end, the zone and threshold the change heat suggests
  // Each alter event with the rate, and each snapshot written, on the thread that raised
  // it (the frames' or the ticks'), and the run's end: the MQTT publisher of --mqtt listens
  // here. The times are the stream's for a file (the run's start plus the stream position,
  // so a replay faster than real time reads as it happened), the clock's for a camera. An
  // asAlter carries its passage while a door direction is set.
  std::function<void(TAlterState state, double rate, TWallTime at, std::optional<TDoorPassage> passage)> OnAlterChange;
  std::function<void(const std::string& file)> OnSnapshot;
  std::function<void(TWallTime at)> OnEnd;
};

// Runs the detection and prints the events; returns the process exit code
// (0, or 1 when the source cannot be opened or decoded or the plot cannot be written).
int RunWatch(const TDetectionOptions& options, const TRunOptions& run);

}  // namespace qelvane

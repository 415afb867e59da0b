#pragma once
// What the detector saw over a run, one point per analysed frame, for the tuning picture.
#include <string>
#include <vector>

#include "DetectionCore.h"
#include "DetectionOptions.h"

namespace qelvane {

// The phase of the alarm cycle between two events.
enum class TCyclePhase { Watching, Triggering, Alarm, Locked };

struct TTracePoint {
  double Seconds;      // since the first frame
  double RatePercent;  // the smoothed change rate after this frame
  TCyclePhase Phase;   // after this frame's events
  double RawPercent;   // this frame's own rate, before smoothing
  bool LightChange;    // the light-switch guard took this frame for a light change
};

// An alarm with a door direction: when, and which way its visitor went.
struct TTracePassage {
  double Seconds;
  TDoorPassage Passage;
};

// Filled on the thread that delivers the frames; read once the run has ended.
class TDetectionTrace {
 public:
  // An alter event of the frame being analysed: moves the phase on.
  void OnEvent(TAlterState state);
  void AddPoint(double seconds, double ratePercent, double rawPercent, bool lightChange) {
    FPoints.push_back({seconds, ratePercent, FPhase, rawPercent, lightChange});
  }
  const std::vector<TTracePoint>& Points() const { return FPoints; }
  void AddPassage(double seconds, TDoorPassage passage) { FPassages.push_back({seconds, passage}); }
  const std::vector<TTracePassage>& Passages() const { return FPassages; }

 private:
  TCyclePhase FPhase = TCyclePhase::Watching;
  std::vector<TTracePoint> FPoints;
  std::vector<TTracePassage> FPassages;
};

// Draws the trace into `path`, PNG or SVG by its extension: the rate as a line, the
// threshold, the phases as coloured bands, frames taken for light changes as vertical
// marks, each alarm's passage ("in", "out", "?") above it with a door direction, `title` on top (with the zone, when there is one). False with `error` set when the
// file cannot be written.
bool PlotTrace(const TDetectionTrace& trace, const TDetectionOptions& options, const std::string& title,
               const std::string& path, std::string& error);
// Whether PlotTrace can write a file of this name (.png or .svg, any case).
bool IsPlotFileName(const std::string& path);

}  // namespace qelvane

#include "ZoneSuggestion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qelvane {

namespace {

// The value below which `share` of the values lie (nearest rank); 0 for none.
double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  const size_t rank = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
  return values[rank];
}

// The rectangle of the largest sum of weights (Kadane's method over each band of rows).
TGridRect HeaviestRect(const std::vector<double>& weights, int columns, int rows) {
  TGridRect best;
  double bestSum = 0.0;
  std::vector<double> band(static_cast<size_t>(columns));
  for (int top = 0; top < rows; ++top) {
    std::fill(band.begin(), band.end(), 0.0);
    for (int bottom = top; bottom < rows; ++bottom) {
      for (int c = 0; c < columns; ++c) band[static_cast<size_t>(c)] += weights[static_cast<size_t>(bottom * columns + c)];
      double sum = 0.0;
      int start = 0;
      for (int c = 0; c < columns; ++c) {
        if (sum <= 0.0) {
          sum = 0.0;
          start = c;
        }
        sum += band[static_cast<size_t>(c)];
        if (sum > bestSum) {
          bestSum = sum;
          best = {start, top, c + 1, bottom + 1};
        }
      }
    }
  }
  return best;
}

// Whether any point of the rectangle is busy.
bool AnyBusy(const std::vector<bool>& busy, int columns, const TGridRect& rect) {
  for (int r = rect.R0; r < rect.R1; ++r)
    for (int c = rect.C0; c < rect.C1; ++c)
      if (busy[static_cast<size_t>(r * columns + c)]) return true;
  return false;
}

// Grows the rectangle by a tenth of its extent and at least one point on each side, a row
// or column at a time, as long as the picture goes on and no busy point comes in.
TGridRect WithMargin(TGridRect rect, const std::vector<bool>& busy, const THeatGrid& grid) {
  const int across = std::max(1, static_cast<int>(std::lround(0.1 * (rect.C1 - rect.C0))));
  const int down = std::max(1, static_cast<int>(std::lround(0.1 * (rect.R1 - rect.R0))));
  for (int i = 0; i < across; ++i) {
    if (rect.C0 > 0 && !AnyBusy(busy, grid.Columns, {rect.C0 - 1, rect.R0, rect.C0, rect.R1})) --rect.C0;
    if (rect.C1 < grid.Columns && !AnyBusy(busy, grid.Columns, {rect.C1, rect.R0, rect.C1 + 1, rect.R1})) ++rect.C1;
  }
  for (int i = 0; i < down; ++i) {
    if (rect.R0 > 0 && !AnyBusy(busy, grid.Columns, {rect.C0, rect.R0 - 1, rect.C1, rect.R0})) --rect.R0;
    if (rect.R1 < grid.Rows && !AnyBusy(busy, grid.Columns, {rect.C0, rect.R1, rect.C1, rect.R1 + 1})) ++rect.R1;
  }
  return rect;
}

// The zone round the grid points of the rectangle, half a spacing beyond the outer ones,
// in the picture; as stored (four decimals), with the same points inside.
TDetectionZone ZoneAround(const TGridRect& rect, const THeatGrid& grid) {
  const double left = std::max(0.0, grid.X0 + rect.C0 * grid.X - grid.X / 2.0);
  const double top = std::max(0.0, grid.Y0 + rect.R0 * grid.Y - grid.Y / 2.0);
  const double right = std::min<double>(grid.W, grid.X0 + (rect.C1 - 1) * grid.X + grid.X / 2.0 + 0.5);
  const double bottom = std::min<double>(grid.H, grid.Y0 + (rect.R1 - 1) * grid.Y + grid.Y / 2.0 + 0.5);
  const auto stored = [](double v) { return std::round(v * 10000.0) / 10000.0; };
  TDetectionZone zone{stored(left / grid.W), stored(top / grid.H), 0, 0};
  zone.Width = std::min(stored((right - left) / grid.W), 1.0 - zone.Left);
  zone.Height = std::min(stored((bottom - top) / grid.H), 1.0 - zone.Top);
  return zone;
}

}  // namespace

TZoneSuggestion SuggestZone(const TChangeHeat& heat) {
  TZoneSuggestion s;
  s.Runs = heat.Runs();
  s.QuietSeconds = heat.Seconds(THeatKind::Quiet);
  s.RunsNeeded = std::max(0, kSuggestLeastRuns - s.Runs);
  s.QuietSecondsNeeded = std::max(0.0, kSuggestLeastQuietSeconds - s.QuietSeconds);
  const THeatGrid& grid = heat.Grid();
  if (s.RunsNeeded > 0 || s.QuietSecondsNeeded > 0 || grid.Points() == 0) return s;

  const THeatPicture picture = heat.Picture();
  const size_t points = static_cast<size_t>(grid.Points());
  std::vector<bool> busy(points);
  std::vector<double> people(points);
  double most = 0.0;
  for (size_t i = 0; i < points; ++i) {
    busy[i] = picture.Quiet[i] > kSuggestBusyShare;
    s.BusyPoints += busy[i];
    people[i] = busy[i] ? 0.0 : std::max(0.0, static_cast<double>(picture.Change[i] - picture.Quiet[i]));
    most = std::max(most, people[i]);
  }
  s.Status = TZoneSuggestion::TStatus::NothingGathered;
  if (most <= 0.0) return s;

  // Points where people's changes gathered weigh for the rectangle, the others against it,
  // and a busy point more than all the rest together.
  double gathered = 0.0;
  std::vector<double> weights(points);
  for (size_t i = 0; i < points; ++i) {
    weights[i] = people[i] - kSuggestGatherPart * most;
    gathered += std::max(0.0, weights[i]);
  }
  for (size_t i = 0; i < points; ++i)
    if (busy[i]) weights[i] = -(gathered + 1.0);
  const TGridRect core = HeaviestRect(weights, grid.Columns, grid.Rows);
  if (core.Points() == 0) return s;
  const TGridRect rect = WithMargin(core, busy, grid);

  // The threshold: between the rate the zone reaches in the quiet scene and the rate most
  // changes held in it, halfway, so that a visit keeps the smoothed rate above it through
  // the trigger time and the quiet scene stays well below.
  s.QuietRate = Quantile(heat.QuietRates(rect), 0.995);
  std::vector<double> visits;
  for (double level : heat.RunLevels(rect))
    if (level > s.QuietRate + 1.0) visits.push_back(level);
  s.Visits = static_cast<int>(visits.size());
  s.Separated = !visits.empty();
  const int least = std::max(1, static_cast<int>(std::floor(s.QuietRate)) + 1);
  if (s.Separated) {
    s.VisitRate = Quantile(visits, 0.1);
    s.Threshold = std::clamp(static_cast<int>(std::lround((s.QuietRate + s.VisitRate) / 2.0)), least, 100);
  } else {
    s.Threshold = std::min(least, 100);
  }
  s.Zone = ZoneAround(rect, grid);
  s.Status = TZoneSuggestion::TStatus::Ready;
  return s;
}

}  // namespace qelvane

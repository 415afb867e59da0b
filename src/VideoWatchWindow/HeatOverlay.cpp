#include "HeatOverlay.h"

#include <algorithm>

#include "ZoneSuggestion.h"

namespace qelvane {

namespace {

// Below this share of the most changed point's a cell stays clear: the edges of where people
// passed, and noise, would wash over the whole picture.
constexpr float kHeatLeast = 0.1f;
// A heat whose most changed point has a share below this is scaled as if it had this
// much, so that a scene without people does not glow from a few flickering points.
constexpr float kHeatFloor = 0.1f;
// The cells' opacity: from the faintest warm cell to the hottest, and the busy ones.
constexpr int kWarmAlphaLeast = 50, kWarmAlphaMost = 190, kBusyAlpha = 130;

bool Busy(float quiet) { return quiet > kSuggestBusyShare; }

}  // namespace

QRgb HeatColour(float change, float quiet, float most) {
  if (Busy(quiet)) return (kHeatBusyColour & 0x00FFFFFFu) | (static_cast<QRgb>(kBusyAlpha) << 24);
  const float people = std::max(0.0f, change - quiet);
  const float t = std::min(1.0f, people / std::max(most, kHeatFloor));
  if (t < kHeatLeast) return 0;
  // Yellow to the hot colour as the share grows.
  const int green = static_cast<int>(220.0f + (qGreen(kHeatHotColour) - 220.0f) * t);
  const int alpha = static_cast<int>(kWarmAlphaLeast + (kWarmAlphaMost - kWarmAlphaLeast) * t);
  return qRgba(qRed(kHeatHotColour), green, qBlue(kHeatHotColour), alpha);
}

THeatCells HeatCells(const THeatPicture& picture) {
  const THeatGrid& grid = picture.Grid;
  if (picture.Empty() || grid.Points() <= 0 || grid.W <= 0 || grid.H <= 0) return {};
  float most = 0.0f;
  for (size_t i = 0; i < picture.Change.size(); ++i)
    if (!Busy(picture.Quiet[i])) most = std::max(most, picture.Change[i] - picture.Quiet[i]);
  THeatCells heat;
  heat.Cells = QImage(grid.Columns, grid.Rows, QImage::Format_ARGB32_Premultiplied);
  for (int r = 0; r < grid.Rows; ++r) {
    auto* line = reinterpret_cast<QRgb*>(heat.Cells.scanLine(r));
    for (int c = 0; c < grid.Columns; ++c) {
      const size_t i = static_cast<size_t>(r) * grid.Columns + c;
      line[c] = qPremultiply(HeatColour(picture.Change[i], picture.Quiet[i], most));
    }
  }
  // Each cell is centred on its point.
  heat.Fractions = QRectF((grid.X0 - grid.X / 2.0) / grid.W, (grid.Y0 - grid.Y / 2.0) / grid.H,
                          static_cast<double>(grid.Columns) * grid.X / grid.W,
                          static_cast<double>(grid.Rows) * grid.Y / grid.H);
  return heat;
}

}  // namespace qelvane

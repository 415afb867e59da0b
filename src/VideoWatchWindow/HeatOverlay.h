#pragma once
// The change heat as the preview paints it over the live picture: a translucent cell round
// each sample point, the spacing across and down. Where people's changes gathered (the
// point's share of the change frames, less its share of the quiet ones) the cell is warm,
// yellow to red and more opaque the more they gathered there; a point that changes all the
// time in the quiet scene, which a suggested zone leaves out, is cool blue.
#include <QImage>
#include <QRectF>

#include "ChangeHeat.h"

namespace qelvane {

// The cool colour of the points that change all the time, and the warm colour of the
// points where the most changes gathered (the opaque end of the ramp).
constexpr QRgb kHeatBusyColour = 0xFF2896FF;
constexpr QRgb kHeatHotColour = 0xFFFF2800;

// The heat's cells: an image of one pixel a sample point (premultiplied ARGB), and where
// it lies on the picture as fractions of it (it may reach half a spacing past the edges).
struct THeatCells {
  QImage Cells;
  QRectF Fractions;
  bool Empty() const { return Cells.isNull(); }
};

// Empty for a heat with no points.
THeatCells HeatCells(const THeatPicture& picture);

// One point's colour, not premultiplied, from its shares of the change and the quiet frames;
// `most` is the largest change share less quiet share among the points that are not busy.
// Transparent where nothing gathered.
QRgb HeatColour(float change, float quiet, float most);

}  // namespace qelvane

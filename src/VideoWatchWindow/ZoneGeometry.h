#pragma once
// Where a rectangle drawn on the preview lies in the picture, and back. The preview shows
// the picture letter-boxed inside the window; a zone is kept as fractions of the picture
// itself (0..1), so it follows the picture through resizes, full screen and a camera of
// another resolution.
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>

#include <optional>

#include "DoorPassage.h"

namespace qelvane {

// How far the pointer may move between press and release and still make a click, in
// window pixels along either axis: a hand on a mouse or a touchpad wobbles that much.
constexpr int kClickSlopPx = 4;

// Whether a press at `from` and a release at `to` make a click rather than a drag.
bool IsClickDistance(QPointF from, QPointF to);

// The rectangle spanned by two points of the window, each clamped to `picture` (the bars
// beside it hold no picture), as fractions of the picture's width and height. Empty (zero
// width or height) when the two points meet the picture only on one line or edge.
QRectF PictureFractions(const QRect& picture, QPointF a, QPointF b);

// The window pixels that the fractions of `picture` cover, rounded to whole pixels and
// kept inside the picture, for drawing an outline along their edge.
QRect FractionsToPixels(const QRect& picture, const QRectF& fractions);

// The door's direction drawn inside the zone's outline: a shaft through the zone's centre
// from Tail to where the head begins, and the head, a triangle whose point is Tip.
struct TZoneArrow {
  QPointF Tail, Tip;
  QPolygonF Head;
};
// The arrow for a zone of window pixels; none without a direction or in a zone too small
// to hold a head that can be seen.
std::optional<TZoneArrow> ZoneArrow(const QRect& zone, TEntryDirection direction);

}  // namespace qelvane

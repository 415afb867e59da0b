#include "ZoneGeometry.h"

#include <algorithm>
#include <cmath>

namespace qelvane {

bool IsClickDistance(QPointF from, QPointF to) {
  return std::abs(to.x() - from.x()) <= kClickSlopPx && std::abs(to.y() - from.y()) <= kClickSlopPx;
}

QRectF PictureFractions(const QRect& picture, QPointF a, QPointF b) {
  if (picture.isEmpty()) return {};
  // Pixel edges, not pixel centres: the picture spans [left, left + width).
  const double left = picture.x(), top = picture.y(), right = left + picture.width(),
               bottom = top + picture.height();
  const double x1 = std::clamp(std::min(a.x(), b.x()), left, right);
  const double x2 = std::clamp(std::max(a.x(), b.x()), left, right);
  const double y1 = std::clamp(std::min(a.y(), b.y()), top, bottom);
  const double y2 = std::clamp(std::max(a.y(), b.y()), top, bottom);
  return QRectF((x1 - left) / picture.width(), (y1 - top) / picture.height(), (x2 - x1) / picture.width(),
                (y2 - y1) / picture.height());
}

QRect FractionsToPixels(const QRect& picture, const QRectF& fractions) {
  const auto at = [](int origin, int length, double fraction) {
    return origin + static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * length));
  };
  const int left = at(picture.x(), picture.width(), fractions.left());
  const int top = at(picture.y(), picture.height(), fractions.top());
  const int right = at(picture.x(), picture.width(), fractions.right());
  const int bottom = at(picture.y(), picture.height(), fractions.bottom());
  // [left, right) in pixels: the last pixel inside is right − 1.
  return QRect(QPoint(left, top), QPoint(std::max(left, right - 1), std::max(top, bottom - 1)));
}

namespace {

// The arrow's half length as a share of the zone along the direction; its head's length as a
// share of the arrow, and no wider than this share of the zone across it.
constexpr double kArrowHalfLength = 0.3;
constexpr double kHeadShare = 0.4;
constexpr double kHeadWidthAcross = 0.35;
// A head shorter than this many pixels would be a blot, not a way.
constexpr double kLeastHeadPx = 4.0;

}  // namespace

std::optional<TZoneArrow> ZoneArrow(const QRect& zone, TEntryDirection direction) {
  QPointF way;
  switch (direction) {
    case TEntryDirection::Up: way = {0, -1}; break;
    case TEntryDirection::Down: way = {0, 1}; break;
    case TEntryDirection::Left: way = {-1, 0}; break;
    case TEntryDirection::Right: way = {1, 0}; break;
    case TEntryDirection::None: return std::nullopt;
  }
  const bool across = way.x() != 0;
  const double along = across ? zone.width() : zone.height();
  const double wide = across ? zone.height() : zone.width();
  const double half = kArrowHalfLength * along;
  const double head = std::min(kHeadShare * 2 * half, kHeadWidthAcross * wide);
  if (head < kLeastHeadPx) return std::nullopt;
  const QPointF centre = QRectF(zone).center();
  const QPointF side(-way.y(), way.x());
  TZoneArrow arrow;
  arrow.Tail = centre - way * half;
  arrow.Tip = centre + way * half;
  const QPointF base = arrow.Tip - way * head;
  arrow.Head << arrow.Tip << base + side * (head * 0.6) << base - side * (head * 0.6);
  return arrow;
}

}  // namespace qelvane

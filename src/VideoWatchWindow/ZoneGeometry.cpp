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

}  // namespace qelvane

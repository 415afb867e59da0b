#pragma once
// Reading back what a real X server shows of a widget, for the tests run under Xvfb.
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QtTest/QTest>

#include <string>

namespace qelvane::test {

// What the X server shows at a point of the widget.
inline QRgb ShownAt(QWidget& widget, QPoint point) {
  const QPoint global = widget.mapToGlobal(point);
  return widget.screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixel(0, 0) | 0xFF000000u;
}

// Whether the point shows the colour within a few seconds (frames take a while to arrive).
inline bool Shows(QWidget& widget, QPoint point, QRgb colour) {
  return QTest::qWaitFor([&] { return ShownAt(widget, point) == colour; }, 5000);
}

inline std::string Hex(QRgb colour) { return QString::number(colour, 16).toStdString(); }

}  // namespace qelvane::test

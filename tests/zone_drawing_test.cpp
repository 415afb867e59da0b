// Drawing a zone on the preview: where a drag lands in the picture beside the letter-box
// bars, and which presses stay clicks, on the video window with real mouse events.
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VideoWindow.h"
#include "ZoneGeometry.h"
#include "solid_frame.h"

using namespace qelvane;

namespace {

std::string Text(const QRectF& r) {
  return QString("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

void ExpectFractions(const QRectF& got, const QRectF& want) {
  EXPECT_NEAR(got.x(), want.x(), 1e-9) << Text(got);
  EXPECT_NEAR(got.y(), want.y(), 1e-9) << Text(got);
  EXPECT_NEAR(got.width(), want.width(), 1e-9) << Text(got);
  EXPECT_NEAR(got.height(), want.height(), 1e-9) << Text(got);
}

// A drag across a 640 × 480 picture shown in a window of the given size.
struct DragCase {
  const char* Name;
  QSize Window;
  bool KeepAspect;
  QPoint From, To;
  QRect Picture;   // where the picture lands in the window
  QRectF Zone;     // empty: no zone (the drag lies beside the picture)
};

const DragCase kDragCases[] = {
    // 500 × 300: the 400 × 300 picture has 50-pixel bars left and right.
    {"BarsLeftAndRight", {500, 300}, true, {50, 0}, {250, 150}, {50, 0, 400, 300}, {0, 0, 0.5, 0.5}},
    // 400 × 400: the 400 × 300 picture has 50-pixel bars above and below.
    {"BarsAboveAndBelow", {400, 400}, true, {100, 125}, {300, 275}, {0, 50, 400, 300}, {0.25, 0.25, 0.5, 0.5}},
    {"DraggedUpAndLeft", {500, 300}, true, {250, 150}, {50, 0}, {50, 0, 400, 300}, {0, 0, 0.5, 0.5}},
    // Started in one bar, ended past the window's far corner: clamped to the picture.
    {"BeyondThePictureClamps", {500, 300}, true, {10, -20}, {600, 400}, {50, 0, 400, 300}, {0, 0, 1, 1}},
    {"FromABarIntoThePicture", {400, 400}, true, {200, 10}, {300, 200}, {0, 50, 400, 300}, {0.5, 0, 0.25, 0.5}},
    // Stretched over the whole window: no bars.
    {"StretchedNoBars", {500, 300}, false, {125, 75}, {375, 225}, {0, 0, 500, 300}, {0.25, 0.25, 0.5, 0.5}},
    // Wholly inside a bar: nothing of the picture.
    {"InsideABarOnly", {500, 300}, true, {5, 20}, {45, 200}, {50, 0, 400, 300}, {}},
};

class ZoneDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(ZoneDrag, WindowPointsBecomeFractionsOfThePicture) {
  const DragCase& c = GetParam();
  TVideoWindow window(nullptr);
  window.resize(c.Window);
  window.SetKeepAspectRatio(c.KeepAspect);
  const QRect picture = window.VideoRect(QSize(640, 480));
  EXPECT_EQ(picture, c.Picture);
  const QRectF zone = PictureFractions(picture, c.From, c.To);
  if (c.Zone.isEmpty()) {
    EXPECT_TRUE(zone.isEmpty()) << Text(zone);
    return;
  }
  ExpectFractions(zone, c.Zone);
}

// The same drags with the mouse on the window showing a frame: what the owner is told.
TEST_P(ZoneDrag, AMouseDragRaisesTheZoneDrawn) {
  const DragCase& c = GetParam();
  TVideoWindow window(nullptr);
  window.resize(c.Window);
  window.SetKeepAspectRatio(c.KeepAspect);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  TSolidFrame frame(qRgb(40, 80, 120));
  window.PresentFrame(frame.Frame);
  window.CanDrawZone = [] { return true; };
  std::vector<QRectF> zones;
  int clicks = 0;
  window.OnZoneDrawn = [&](const QRectF& zone) { zones.push_back(zone); };
  window.OnClick = [&] { ++clicks; };

  QTest::mousePress(&window, Qt::LeftButton, {}, c.From);
  QTest::mouseMove(&window, (c.From + c.To) / 2);
  if (!c.Zone.isEmpty()) {
    EXPECT_FALSE(window.RubberBand().isEmpty()) << "no rubber band while dragging";
  }
  QTest::mouseMove(&window, c.To);
  QTest::mouseRelease(&window, Qt::LeftButton, {}, c.To);

  EXPECT_EQ(clicks, 0) << "a drag is no click";
  EXPECT_TRUE(window.RubberBand().isEmpty()) << "the rubber band goes with the release";
  if (c.Zone.isEmpty()) {
    EXPECT_TRUE(zones.empty());
    return;
  }
  ASSERT_EQ(zones.size(), 1u);
  ExpectFractions(zones[0], c.Zone);
}

INSTANTIATE_TEST_SUITE_P(Picture, ZoneDrag, ::testing::ValuesIn(kDragCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Fractions back to the window's pixels, for the outline: rounded, inside the picture.
TEST(ZoneOutline, FractionsBecomeWindowPixels) {
  const QRect picture(50, 0, 400, 300);
  EXPECT_EQ(FractionsToPixels(picture, {0.25, 0.5, 0.5, 0.25}), QRect(150, 150, 200, 75));
  EXPECT_EQ(FractionsToPixels(picture, {0, 0, 1, 1}), picture);
  EXPECT_EQ(FractionsToPixels(picture, {0.1234, 0.0001, 0.5, 0.9999}), QRect(99, 0, 200, 300));
  EXPECT_EQ(FractionsToPixels(QRect(0, 50, 400, 300), {0.5, 0.5, 0.5, 0.5}), QRect(200, 200, 200, 150));
}

// Press and release this far apart: a click, a zone, or (a flat line) neither.
struct ClickCase {
  const char* Name;
  QPoint Moved;
  bool Click;
  bool Zone;
};

const ClickCase kClickCases[] = {
    {"Still", {0, 0}, true, false},
    {"TwoPixels", {2, -2}, true, false},
    {"ThreePixels", {3, 3}, true, false},
    {"SlopAlongOneAxis", {kClickSlopPx, 0}, true, false},
    {"JustBeyondTheSlop", {kClickSlopPx + 1, kClickSlopPx + 1}, false, true},
    {"TenPixelsUpAndLeft", {-10, -10}, false, true},
    {"AFlatLineHasNoArea", {30, 0}, false, false},
};

class ZoneClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ZoneClick, AFewPixelsStayAClick) {
  const ClickCase& c = GetParam();
  TVideoWindow window(nullptr);
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  TSolidFrame frame(qRgb(40, 80, 120));
  window.PresentFrame(frame.Frame);
  window.CanDrawZone = [] { return true; };
  int clicks = 0, downs = 0, ups = 0, zones = 0;
  window.OnZoneDrawn = [&](const QRectF&) { ++zones; };
  window.OnClick = [&] { ++clicks; };
  window.OnMouseDown = [&](QMouseEvent*) { ++downs; };
  window.OnMouseUp = [&](QMouseEvent*) { ++ups; };

  const QPoint from(200, 150);
  QTest::mousePress(&window, Qt::LeftButton, {}, from);
  QTest::mouseMove(&window, from + c.Moved);
  QTest::mouseRelease(&window, Qt::LeftButton, {}, from + c.Moved);
  EXPECT_EQ(IsClickDistance(from, from + c.Moved), c.Click);
  EXPECT_EQ(clicks, c.Click ? 1 : 0);
  EXPECT_EQ(zones, c.Zone ? 1 : 0);
  EXPECT_EQ(downs, 1);  // press and release reach the owner either way
  EXPECT_EQ(ups, 1);
}

INSTANTIATE_TEST_SUITE_P(Picture, ZoneClick, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class ZoneWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.OnZoneDrawn = [&](const QRectF& zone) { zones.push_back(zone); };
    window.OnClick = [&] { ++clicks; };
  }

  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    QTest::mouseMove(&window, to);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
  }

  TVideoWindow window{nullptr};
  TSolidFrame frame{qRgb(40, 80, 120)};
  std::vector<QRectF> zones;
  int clicks = 0;
};

// Stopped (no live picture), or the owner saying no: a drag draws nothing and stays what
// it was before zones existed.
TEST_F(ZoneWindow, NoZoneWithoutALivePicture) {
  window.CanDrawZone = [] { return true; };
  Drag({100, 100}, {300, 200});  // no frame shown
  window.PresentFrame(frame.Frame);
  window.CanDrawZone = [] { return false; };
  Drag({100, 100}, {300, 200});
  window.CanDrawZone = nullptr;
  Drag({100, 100}, {300, 200});
  EXPECT_TRUE(zones.empty());
  EXPECT_EQ(clicks, 3);
}

TEST_F(ZoneWindow, ADragBroughtBackOrEscapedIsTakenBack) {
  window.PresentFrame(frame.Frame);
  window.CanDrawZone = [] { return true; };
  QTest::mousePress(&window, Qt::LeftButton, {}, {100, 100});
  QTest::mouseMove(&window, {200, 200});
  QTest::mouseMove(&window, {101, 101});
  QTest::mouseRelease(&window, Qt::LeftButton, {}, {101, 101});

  QTest::mousePress(&window, Qt::LeftButton, {}, {100, 100});
  QTest::mouseMove(&window, {200, 200});
  EXPECT_EQ(window.RubberBand(), QRect(100, 100, 100, 100));
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_TRUE(window.RubberBand().isEmpty());
  QTest::mouseRelease(&window, Qt::LeftButton, {}, {200, 200});
  EXPECT_TRUE(zones.empty());
  EXPECT_EQ(clicks, 0);
}

TEST_F(ZoneWindow, ADoubleClickStillTogglesAndDrawsNoZone) {
  window.PresentFrame(frame.Frame);
  window.CanDrawZone = [] { return true; };
  int doubles = 0;
  window.OnDblClick = [&] { ++doubles; };
  QTest::mouseDClick(&window, Qt::LeftButton, {}, {150, 150});
  EXPECT_EQ(doubles, 1);
  EXPECT_TRUE(zones.empty());
}

TEST_F(ZoneWindow, RightClickAsksForTheContextMenuAtItsScreenPosition) {
  std::vector<QPoint> asked;
  window.OnContextMenu = [&](const QPoint& at) { asked.push_back(at); };
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(30, 40), window.mapToGlobal(QPoint(30, 40)));
  QCoreApplication::sendEvent(&window, &menu);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], window.mapToGlobal(QPoint(30, 40)));
  EXPECT_TRUE(menu.isAccepted());
}

}  // namespace

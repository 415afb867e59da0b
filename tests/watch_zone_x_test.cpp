// The door zone on the watch control, on a real X server (run under Xvfb) watching the
// virtual camera: a drag with the mouse draws it, its outline is what the X server shows
// (frames put straight into the window, or painted by Qt), and never what a snapshot takes;
// the same for the change heat over the picture and a zone proposed from it.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "VideoWatchWindow.h"
#include "VideoWindow.h"
#include "detection_core_probe.h"
#include "heat_builder.h"
#include "screen_probe.h"
#include "ZoneGeometry.h"
#include "virtual_camera_fixture.h"

using namespace qelvane;

namespace {

using test::Hex;
using test::Shows;
using test::ShownAt;

// Points on the four edges of a rectangle of window pixels: corners and middles.
std::vector<QPoint> EdgePoints(const QRect& r) {
  const QPoint c = r.center();
  return {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(),
          {c.x(), r.top()}, {c.x(), r.bottom()}, {r.left(), c.y()}, {r.right(), c.y()}};
}

// The picture's pixels along the edges of a zone: a snapshot with an outline drawn in
// would have them all in the outline's colour.
int OutlineColouredOnEdges(const QImage& picture, const TDetectionZone& zone) {
  const TZonePixels px = ZonePixels(zone, picture.width(), picture.height());
  int count = 0;
  for (int x = px.Left; x < px.Right; ++x)
    count += (picture.pixel(x, px.Top) | 0xFF000000u) == kZoneOutlineColour;
  for (int y = px.Top; y < px.Bottom; ++y)
    count += (picture.pixel(px.Left, y) | 0xFF000000u) == kZoneOutlineColour;
  return count;
}

// Pixels of the outline's colour inside a zone, away from its outline, in the half towards
// each end along a direction: {towards the way it points, towards where it comes from}.
struct THalves {
  int Ahead = 0, Behind = 0;
};
THalves ColouredHalves(const QImage& image, const QRect& zone, TEntryDirection direction) {
  const QRect inner = zone.adjusted(3, 3, -3, -3);
  const QPoint c = inner.center();
  THalves halves;
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x) {
      if ((image.pixel(x, y) | 0xFF000000u) != kZoneOutlineColour) continue;
      int towards = 0;  // > 0: in the half the arrow points to
      switch (direction) {
        case TEntryDirection::Up: towards = c.y() - y; break;
        case TEntryDirection::Down: towards = y - c.y(); break;
        case TEntryDirection::Left: towards = c.x() - x; break;
        case TEntryDirection::Right: case TEntryDirection::None: towards = x - c.x(); break;
      }
      (towards > 0 ? halves.Ahead : halves.Behind) += towards != 0;
    }
  return halves;
}

// The mean colour of a rectangle of an image.
struct TMean {
  double R = 0, G = 0, B = 0;
};
TMean MeanColour(const QImage& image, const QRect& r) {
  TMean mean;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      mean.R += qRed(p), mean.G += qGreen(p), mean.B += qBlue(p);
    }
  const double n = static_cast<double>(r.width()) * r.height();
  return {mean.R / n, mean.G / n, mean.B / n};
}
::testing::AssertionResult Near(const TMean& a, const TMean& b, double within) {
  if (std::abs(a.R - b.R) <= within && std::abs(a.G - b.G) <= within && std::abs(a.B - b.B) <= within)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.R << "," << a.G << "," << a.B << ") against (" << b.R << "," << b.G
                                       << "," << b.B << ")";
}

// The part of the picture the cells of a rectangle of grid points cover, as fractions of
// it: each cell reaches half a spacing round its point.
QRectF CellFractions(const THeatGrid& grid, const TGridRect& rect) {
  return QRectF((grid.X0 + rect.C0 * grid.X - grid.X / 2.0) / grid.W, (grid.Y0 + rect.R0 * grid.Y - grid.Y / 2.0) / grid.H,
                static_cast<double>(rect.C1 - rect.C0) * grid.X / grid.W,
                static_cast<double>(rect.R1 - rect.R0) * grid.Y / grid.H);
}

enum class TScreenPath { Direct, QtPainted };

class WatchZoneOnX : public ::testing::TestWithParam<TScreenPath> {
 protected:
  static void SetUpTestSuite() { UseVirtualCameras(); }

  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
    // Told to keep off shared memory, the video window leaves its painting to Qt.
    if (GetParam() == TScreenPath::QtPainted) qputenv("QT_XCB_NO_MITSHM", "1");
    VW = std::make_unique<TVideoWatchWindow>();
    qunsetenv("QT_XCB_NO_MITSHM");
    VW->move(20, 20);
    VW->resize(480, 300);  // 640 × 480 frames: a 400 × 300 picture between 40-pixel bars
    VW->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(VW.get()));
    ChooseVirtualCamera(*VW, 0);
    VW->SetEnabledWatch(true);
    VW->SetSamplingFrameDistance(1);
    VW->Play(false);
    ASSERT_EQ(VW->WatchState(), wsWatch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return VW->FVideoWindow->HasFrame() && VW->Core().AnalysedFrames() > 2; }, 10000));
    ASSERT_EQ(Picture(), QRect(40, 0, 400, 300));
  }

  void TearDown() override {
    if (VW) VW->Stop();
  }

  QRect Picture() const { return VW->FVideoWindow->PictureRect(); }
  TVideoWindow& Video() const { return *VW->FVideoWindow; }

  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(&Video(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&Video(), (from + to) / 2);
    QTest::mouseMove(&Video(), to);
    QTest::mouseRelease(&Video(), Qt::LeftButton, {}, to);
  }

  // Frames have been put on the screen since now (the outline is drawn with each).
  void WaitForNewFrames() {
    const uint64_t seen = VW->Core().AnalysedFrames();
    ASSERT_TRUE(QTest::qWaitFor([&] { return VW->Core().AnalysedFrames() >= seen + 3; }, 5000));
    QTest::qWait(100);
  }

  void ExpectOutlineShown(const TDetectionZone& zone) {
    const QRect outline = FractionsToPixels(Picture(), QRectF(zone.Left, zone.Top, zone.Width, zone.Height));
    for (const QPoint p : EdgePoints(outline))
      EXPECT_TRUE(Shows(Video(), p, kZoneOutlineColour))
          << p.x() << "," << p.y() << " shows " << Hex(ShownAt(Video(), p)) << " in " << Video().width() << "x"
          << Video().height();
    EXPECT_EQ(Video().PaintsDirectly(), GetParam() == TScreenPath::Direct);
  }

  // What the X server shows of the video window now.
  QImage Shown() const {
    const QPoint at = Video().mapToGlobal(QPoint(0, 0));
    return Video().screen()->grabWindow(0, at.x(), at.y(), Video().width(), Video().height()).toImage();
  }

  std::unique_ptr<TVideoWatchWindow> VW;
};

// The host's part, as the main window does it: check, set, and keep what was drawn.
TEST_P(WatchZoneOnX, ADragOnTheLivePictureDrawsTheZone) {
  std::vector<TDetectionZone> drawn;
  int clicks = 0;
  VW->OnDetectionZoneDrawn = [&](const TDetectionZone& zone) {
    drawn.push_back(zone);
    EXPECT_EQ(VW->SetDetectionZone(zone), TZoneCheck::Ok);
  };
  VW->OnClick = [&](QObject*) { ++clicks; };

  QTest::mousePress(&Video(), Qt::LeftButton, {}, {140, 75});
  QTest::mouseMove(&Video(), {240, 150});
  EXPECT_EQ(Video().RubberBand(), QRect(140, 75, 100, 75));
  QTest::mouseMove(&Video(), {340, 225});
  QTest::mouseRelease(&Video(), Qt::LeftButton, {}, {340, 225});

  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].Left, 0.25, 1e-9);
  EXPECT_NEAR(drawn[0].Top, 0.25, 1e-9);
  EXPECT_NEAR(drawn[0].Width, 0.5, 1e-9);
  EXPECT_NEAR(drawn[0].Height, 0.5, 1e-9);
  EXPECT_EQ(clicks, 0);
  ASSERT_TRUE(VW->DetectionZone());
  EXPECT_EQ(*VW->DetectionZone(), drawn[0]);
  ExpectOutlineShown(drawn[0]);

  // A wobble of a few pixels is the click it always was.
  Drag({200, 100}, {203, 102});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(drawn.size(), 1u);

  // Stopped: no live picture, no zone.
  VW->Stop();
  Drag({100, 50}, {300, 250});
  EXPECT_EQ(drawn.size(), 1u);
  EXPECT_EQ(clicks, 2);
}

TEST_P(WatchZoneOnX, TheOutlineIsOnTheScreenNotInTheSnapshot) {
  const TDetectionZone zone{0.125, 0.2, 0.5, 0.6};
  ASSERT_EQ(VW->SetDetectionZone(zone), TZoneCheck::Ok);
  WaitForNewFrames();
  ExpectOutlineShown(zone);
  if (const char* dir = std::getenv("QELVANE_TEST_SHOTS"); dir && GetParam() == TScreenPath::Direct) {
    const QPoint at = VW->mapToGlobal(QPoint(0, 0));
    VW->screen()->grabWindow(0, at.x(), at.y(), VW->width(), VW->height()).save(QDir(dir).filePath("preview-zone.png"));
  }

  const QImage snapshot = VW->GetVideoBitmap();
  ASSERT_EQ(snapshot.size(), QSize(640, 480));
  EXPECT_EQ(OutlineColouredOnEdges(snapshot, zone), 0);

  // Cleared: the picture's own pixels come back where the outline was.
  VW->ClearDetectionZone();
  EXPECT_FALSE(VW->DetectionZone());
  WaitForNewFrames();
  const QRect outline = FractionsToPixels(Picture(), QRectF(zone.Left, zone.Top, zone.Width, zone.Height));
  int still = 0;
  for (const QPoint p : EdgePoints(outline)) still += ShownAt(Video(), p) == kZoneOutlineColour;
  EXPECT_EQ(still, 0);
}

// The door's direction: an arrow inside the outline whose head (the wide end) lies in the
// half of the zone it points to; on the screen only, and gone with the zone.
TEST_P(WatchZoneOnX, TheDirectionShowsAsAnArrowOnTheScreenNotInTheSnapshot) {
  const TDetectionZone zone{0.125, 0.2, 0.5, 0.6};
  ASSERT_EQ(VW->SetDetectionZone(zone), TZoneCheck::Ok);
  const QRect shownZone = FractionsToPixels(Picture(), QRectF(zone.Left, zone.Top, zone.Width, zone.Height));
  WaitForNewFrames();
  const THalves bare = ColouredHalves(Shown(), shownZone, TEntryDirection::Right);
  EXPECT_EQ(bare.Ahead + bare.Behind, 0) << "no direction, no arrow";

  for (const TEntryDirection way :
       {TEntryDirection::Up, TEntryDirection::Down, TEntryDirection::Left, TEntryDirection::Right}) {
    SCOPED_TRACE(EntryDirectionName(way));
    VW->SetEntryDirection(way);
    EXPECT_EQ(VW->Core().EntryDirection(), way);
    WaitForNewFrames();
    const THalves halves = ColouredHalves(Shown(), shownZone, way);
    EXPECT_GT(halves.Ahead, 200) << "the head";
    EXPECT_GT(halves.Behind, 20) << "the shaft";
    EXPECT_GT(halves.Ahead, 3 * halves.Behind);
    if (const char* dir = std::getenv("QELVANE_TEST_SHOTS");
        dir && GetParam() == TScreenPath::Direct && way == TEntryDirection::Left)
      Shown().save(QDir(dir).filePath("preview-arrow.png"));
  }

  const QImage snapshot = VW->GetVideoBitmap();
  ASSERT_EQ(snapshot.size(), QSize(640, 480));
  const TZonePixels px = ZonePixels(zone, snapshot.width(), snapshot.height());
  const THalves taken = ColouredHalves(snapshot, QRect(QPoint(px.Left, px.Top), QPoint(px.Right - 1, px.Bottom - 1)),
                                       TEntryDirection::Right);
  EXPECT_EQ(taken.Ahead + taken.Behind, 0);

  // The direction is kept, but without a zone there is nothing to point in.
  VW->ClearDetectionZone();
  EXPECT_EQ(VW->EntryDirection(), TEntryDirection::Right);
  EXPECT_EQ(Video().ZoneArrowDirection(), TEntryDirection::None);
  WaitForNewFrames();
  const THalves cleared = ColouredHalves(Shown(), shownZone, TEntryDirection::Right);
  EXPECT_EQ(cleared.Ahead + cleared.Behind, 0);
}

// Fractions of the picture: the outline moves with it into new bars and onto the full screen.
TEST_P(WatchZoneOnX, TheOutlineFollowsThePictureAcrossSizes) {
  const TDetectionZone zone{0.25, 0.25, 0.5, 0.5};
  ASSERT_EQ(VW->SetDetectionZone(zone), TZoneCheck::Ok);
  VW->resize(400, 420);  // bars above and below now
  ASSERT_TRUE(QTest::qWaitFor([&] { return Picture() == QRect(0, 60, 400, 300); }, 3000));
  WaitForNewFrames();
  ExpectOutlineShown(zone);

  Video().SetFullScreen(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Video()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Video().width() == Video().screen()->geometry().width(); }, 3000));
  WaitForNewFrames();
  ExpectOutlineShown(zone);
  Video().SetFullScreen(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(VW.get()));
}

// Refused zones change nothing: too small for a sample point on these frames, or no
// rectangle of the picture at all. Clearing always works.
TEST_P(WatchZoneOnX, AZoneWithoutASamplePointIsRefused) {
  const TDetectionZone kept{0.1, 0.1, 0.8, 0.8};
  ASSERT_EQ(VW->SetDetectionZone(kept), TZoneCheck::Ok);
  // 0.001 of 640 pixels lies between two sample columns 8 pixels apart.
  EXPECT_EQ(VW->SetDetectionZone({0.5 + 1.0 / 640, 0.5 + 1.0 / 480, 0.001, 0.001}), TZoneCheck::NoSamplePoint);
  EXPECT_EQ(VW->SetDetectionZone({0.5, 0.5, 0.6, 0.2}), TZoneCheck::Malformed);
  ASSERT_TRUE(VW->DetectionZone());
  EXPECT_EQ(*VW->DetectionZone(), kept);
  ASSERT_TRUE(Video().ZoneOutline());
  EXPECT_EQ(*Video().ZoneOutline(), QRectF(0.1, 0.1, 0.8, 0.8));
  VW->ClearDetectionZone();
  EXPECT_FALSE(VW->DetectionZone());
  EXPECT_FALSE(Video().ZoneOutline());
}

// The heat over the picture: warm where people's changes gathered, blue where the picture
// changes all the time; the picture's own colours elsewhere and once it is switched off; and
// never in the snapshot. Both parts lie on the still wall of the room, away from the
// visitor's way.
TEST_P(WatchZoneOnX, TheHeatIsOnTheScreenNotInTheSnapshot) {
  constexpr THeatGrid grid{640, 480, 8, 8, 0, 0, 80, 60};
  ASSERT_TRUE(QTest::qWaitFor([&] { return VW->Core().ChangeHeat().Grid() == grid; }, 5000));
  constexpr TGridRect door{56, 6, 72, 18}, screen{4, 4, 16, 14}, wall{30, 3, 38, 10};
  test::THeatBuilder heat(grid);
  for (int i = 0; i < 3; ++i) heat.Visit(door, screen).Quiet(8, screen);

  // Well inside each part, clear of the cells' edges; in the window and in the frame.
  const auto onScreen = [&](const TGridRect& r) { return FractionsToPixels(Picture(), CellFractions(grid, r)).adjusted(3, 3, -3, -3); };
  const auto inFrame = [&](const TGridRect& r) {
    return FractionsToPixels(QRect(0, 0, 640, 480), CellFractions(grid, r)).adjusted(4, 4, -4, -4);
  };
  WaitForNewFrames();
  const QImage before = Shown(), snapshotBefore = VW->GetVideoBitmap();
  ASSERT_EQ(snapshotBefore.size(), QSize(640, 480));
  for (const TGridRect& part : {door, screen, wall})
    ASSERT_TRUE(Near(MeanColour(before, onScreen(part)), MeanColour(snapshotBefore, inFrame(part)), 25))
        << "the screen shows the frame";

  TDetectionCoreProbe(VW->Core()).SetHeat(heat.Heat());
  VW->SetShowChangeHeat(true);
  WaitForNewFrames();
  const QImage shown = Shown(), snapshot = VW->GetVideoBitmap();
  const TMean doorBefore = MeanColour(before, onScreen(door)), doorShown = MeanColour(shown, onScreen(door));
  EXPECT_GT(doorShown.R - doorShown.B, doorBefore.R - doorBefore.B + 100) << "warm";
  const TMean screenBefore = MeanColour(before, onScreen(screen)), screenShown = MeanColour(shown, onScreen(screen));
  EXPECT_GT(screenShown.B - screenShown.R, screenBefore.B - screenBefore.R + 60) << "cool";
  EXPECT_TRUE(Near(MeanColour(shown, onScreen(wall)), MeanColour(before, onScreen(wall)), 12)) << "nothing gathered";
  for (const TGridRect& part : {door, screen, wall})
    EXPECT_TRUE(Near(MeanColour(snapshot, inFrame(part)), MeanColour(snapshotBefore, inFrame(part)), 12));
  if (const char* dir = std::getenv("QELVANE_TEST_SHOTS"); dir && GetParam() == TScreenPath::Direct)
    shown.save(QDir(dir).filePath("preview-heat.png"));

  VW->SetShowChangeHeat(false);
  WaitForNewFrames();
  EXPECT_TRUE(Near(MeanColour(Shown(), onScreen(door)), doorBefore, 25));
}

// A zone proposed to the user: dashes in their colour along its edges, the caption on a
// dark ground above it; on the screen only, and gone once cleared.
TEST_P(WatchZoneOnX, AProposedZoneShowsDashedWithItsCaptionNotInTheSnapshot) {
  const TDetectionZone zone{0.5, 0.3, 0.4, 0.5};
  VW->ShowProposedZone(zone, QStringLiteral("阈值 12%  无人 0.8%  有人 24.6%"));
  ASSERT_EQ(VW->ProposedZone(), zone);
  WaitForNewFrames();
  const QRect edges = FractionsToPixels(Picture(), QRectF(zone.Left, zone.Top, zone.Width, zone.Height)).adjusted(0, 0, -1, -1);
  const auto dashes = [&](const QImage& image, const QRect& r) {
    int coloured = 0, all = 0;
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y : {r.top(), r.bottom()}) ++all, coloured += (image.pixel(x, y) | 0xFF000000u) == kProposedZoneColour;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x : {r.left(), r.right()}) ++all, coloured += (image.pixel(x, y) | 0xFF000000u) == kProposedZoneColour;
    return std::pair{coloured, all};
  };
  const QImage shown = Shown();
  const auto [coloured, all] = dashes(shown, edges);
  EXPECT_GT(coloured, all / 4) << "dashes along the edges";
  EXPECT_LT(coloured, all * 9 / 10) << "with gaps between them";
  const QRect caption = Video().ProposedCaptionRect(edges, Picture());
  EXPECT_LT(caption.bottom(), edges.top()) << "above the zone, where there is room";
  int text = 0, dark = 0;
  for (int y = caption.top(); y <= caption.bottom(); ++y)
    for (int x = caption.left(); x <= caption.right(); ++x) {
      const QRgb p = shown.pixel(x, y) | 0xFF000000u;
      text += p == kProposedZoneColour;
      dark += qGray(p) < 90;
    }
  EXPECT_GT(text, 20);
  EXPECT_GT(dark, caption.width() * caption.height() / 2);
  if (const char* dir = std::getenv("QELVANE_TEST_SHOTS"); dir && GetParam() == TScreenPath::Direct)
    shown.save(QDir(dir).filePath("preview-proposal.png"));

  const QImage snapshot = VW->GetVideoBitmap();
  ASSERT_EQ(snapshot.size(), QSize(640, 480));
  const TZonePixels px = ZonePixels(zone, 640, 480);
  EXPECT_EQ(dashes(snapshot, QRect(QPoint(px.Left, px.Top), QPoint(px.Right - 1, px.Bottom - 1))).first, 0);

  VW->ClearProposedZone();
  EXPECT_FALSE(VW->ProposedZone());
  WaitForNewFrames();
  EXPECT_EQ(dashes(Shown(), edges).first, 0);
}

INSTANTIATE_TEST_SUITE_P(Screen, WatchZoneOnX, ::testing::Values(TScreenPath::Direct, TScreenPath::QtPainted),
                         [](const auto& info) {
                           return std::string(info.param == TScreenPath::Direct ? "SharedMemory" : "QtPainting");
                         });

}  // namespace

// The preview on a real X server (run under Xvfb): frames are put straight into the video
// window's X window, and what the server shows is read back from the screen.
#include <QApplication>
#include <QScreen>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <string>

#include "VideoWindow.h"
#include "screen_probe.h"
#include "solid_frame.h"

using namespace qelvane;

namespace {

using test::Hex;
using test::Shows;
using test::ShownAt;

class VideoWindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server";
    form.resize(400, 300);
    video = new TVideoWindow(&form);
    video->setGeometry(10, 10, 297, 217);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  QWidget form;
  TVideoWindow* video = nullptr;
};

TEST_F(VideoWindowOnX, FramesGoStraightToTheScreenLetterBoxed) {
  const QRgb colours[] = {qRgb(200, 30, 10), qRgb(20, 180, 40), qRgb(10, 40, 220), qRgb(250, 250, 0)};
  const QPoint middle(148, 108), bar(1, 108);  // 4:3 in 297 × 217 leaves 4 pixels each side
  bool direct = false;
  for (QRgb colour : colours) {  // more frames than buffers, so each buffer is used again
    TSolidFrame frame(colour);
    video->PresentFrame(frame.Frame);
    EXPECT_TRUE(Shows(*video, middle, colour)) << "wanted " << Hex(colour) << ", shown " << Hex(ShownAt(*video, middle));
    EXPECT_EQ(ShownAt(*video, bar), qRgb(0, 0, 0));
    direct |= video->PaintsDirectly();
  }
  EXPECT_TRUE(direct) << "frames were painted by Qt, not put into the window";
  video->ClearFrame();
}

TEST_F(VideoWindowOnX, ALargerWindowGetsAPictureOfItsSize) {
  TSolidFrame first(qRgb(90, 90, 200));
  video->PresentFrame(first.Frame);
  ASSERT_TRUE(Shows(*video, QPoint(148, 108), qRgb(90, 90, 200)));
  video->setGeometry(0, 0, 400, 300);  // 4:3: the picture fills it, no bar
  TSolidFrame second(qRgb(200, 120, 0));
  video->PresentFrame(second.Frame);
  for (const QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299)})
    EXPECT_TRUE(Shows(*video, corner, qRgb(200, 120, 0))) << corner.x() << "," << corner.y();
  video->ClearFrame();
}

// Full screen takes the video window into a window of its own and back: a new X window
// each time, which frames reach as well.
TEST_F(VideoWindowOnX, FullScreenAndBackKeepShowingFrames) {
  TSolidFrame red(qRgb(220, 0, 0)), green(qRgb(0, 200, 0)), blue(qRgb(0, 0, 230));
  video->PresentFrame(red.Frame);
  ASSERT_TRUE(Shows(*video, QPoint(148, 108), qRgb(220, 0, 0)));

  video->SetFullScreen(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(video));
  video->PresentFrame(green.Frame);
  EXPECT_TRUE(Shows(*video, QPoint(video->width() / 2, video->height() / 2), qRgb(0, 200, 0)));

  video->SetFullScreen(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  video->PresentFrame(blue.Frame);
  EXPECT_TRUE(Shows(*video, QPoint(148, 108), qRgb(0, 0, 230)))
      << "shown " << Hex(ShownAt(*video, QPoint(148, 108)));
  EXPECT_EQ(video->mapTo(&form, QPoint(0, 0)), QPoint(10, 10));
  video->ClearFrame();
}

}  // namespace

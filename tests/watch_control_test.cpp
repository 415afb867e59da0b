// The watch control on the virtual camera, through the real capture graph.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "FileFrameReader.h"
#include "GstPtr.h"
#include "PlatformError.h"
#include "VideoWatchWindow.h"
#include "VideoWindow.h"
#include "VirtualCamera.h"
#include "solid_frame.h"
#include "virtual_camera_fixture.h"

using namespace qelvane;

namespace {


class WatchControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseVirtualCameras(); }
  void ChooseVirtualCamera(int format = -1) { qelvane::ChooseVirtualCamera(VW, format); }

  bool WaitForAnalysedFrames(uint64_t count, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return VW.Core().AnalysedFrames() >= count; }, timeoutMs);
  }

  TVideoWatchWindow VW;
};

TEST_F(WatchControlTest, NewControlHasItsDesignedValues) {
  EXPECT_EQ(VW.WatchState(), wsStop);
  EXPECT_EQ(VW.FrameDifference(), 0.0);
  EXPECT_EQ(VW.AudioVolume(), 10000);
  EXPECT_EQ(VW.VideoInputDeviceIndex(), -1);
  EXPECT_EQ(VW.VideoRecDescriptionIndex(), 0);
  EXPECT_EQ(VW.AudioInputLineIndex(), 0);
  EXPECT_FALSE(VW.DisplayText());
  EXPECT_TRUE(VW.KeepAspectRatio());
  EXPECT_EQ(VW.size(), QSize(384, 288));
  EXPECT_EQ(VW.CompressionQuality(), 100);
  EXPECT_FALSE(VW.TimerEnabled());
}

TEST_F(WatchControlTest, ListsTheVirtualCameraAndItsFormats) {
  EXPECT_GE(VW.GetVideoInputDeviceList(nullptr), 1);
  ChooseVirtualCamera();
  QStringList formats;
  EXPECT_EQ(VW.GetVideoDescription(&formats), 3);
  EXPECT_EQ(formats, QStringList({"YUY2 640X480, 16 bits", "MJPG 1280X720, 24 bits", "YUY2 320X240, 16 bits"}));
  EXPECT_EQ(VW.GetAudioDescription(nullptr), 0);
  // Choosing a format beyond the list lowers it to the last one.
  VW.SetVideoDescriptionIndex(7);
  EXPECT_EQ(VW.VideoDescriptionIndex(), 2);
}

TEST_F(WatchControlTest, PlayWithoutDevicesDoesNothing) {
  VW.Play(false);
  EXPECT_EQ(VW.WatchState(), wsStop);
  EXPECT_FALSE(VW.TimerEnabled());
  EXPECT_FALSE(VW.Session().Graph().Built());
}

struct FormatCase {
  int index;
  QSize size;
};

class WatchFormatTest : public WatchControlTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(WatchFormatTest, WatchingAnalysesFramesOfTheChosenFormat) {
  ChooseVirtualCamera(GetParam().index);
  VW.SetText("门口");
  VW.SetEnabledWatch(true);
  VW.SetSamplingFrameDistance(1);
  VW.Play(false);
  EXPECT_EQ(VW.WatchState(), wsWatch);
  EXPECT_EQ(VW.Caption(), "门口 监控中");
  EXPECT_TRUE(VW.TimerEnabled());
  ASSERT_TRUE(WaitForAnalysedFrames(5));
  // The first seconds show the still room: its sensor noise stays below the noise floor.
  EXPECT_LT(VW.FrameDifference(), 1.0);
  EXPECT_EQ(VW.GetVideoBitmap().size(), GetParam().size);
  EXPECT_EQ(VW.GetSize(), GetParam().size);

  EXPECT_TRUE(VW.Stop());
  EXPECT_EQ(VW.WatchState(), wsStop);
  EXPECT_EQ(VW.Caption(), "门口");
  EXPECT_FALSE(VW.Stop());  // nothing runs any more
}

INSTANTIATE_TEST_SUITE_P(VirtualCamera, WatchFormatTest,
                         ::testing::Values(FormatCase{0, {640, 480}}, FormatCase{1, {1280, 720}},
                                           FormatCase{2, {320, 240}}),
                         [](const auto& info) {
                           return "Format" + std::to_string(info.param.index) + "_" +
                                  std::to_string(info.param.size.width()) + "x" +
                                  std::to_string(info.param.size.height());
                         });

TEST_F(WatchControlTest, BlankRecordFileMeansWatching) {
  ChooseVirtualCamera(2);
  VW.SetRecordFile(" \t ");
  VW.Play(true);
  EXPECT_EQ(VW.WatchState(), wsWatch);
  VW.Stop();
}

TEST_F(WatchControlTest, RecordingWritesAFinishedAviFile) {
  QTemporaryDir dir;
  ChooseVirtualCamera(2);
  VW.SetVideoRecDescriptionIndex(2);
  VW.SetRecordFile(dir.filePath("clip.avi"));
  VW.Play(true);
  EXPECT_EQ(VW.WatchState(), wsRecord);
  EXPECT_EQ(VW.Caption(), " 录制中");
  // Frames are previewed but not analysed while recording.
  ASSERT_TRUE(QTest::qWaitFor([&] { return VW.FVideoWindow->HasFrame(); }, 10000));
  QTest::qWait(1000);
  EXPECT_EQ(VW.Core().AnalysedFrames(), 0u);
  EXPECT_TRUE(VW.Stop());

  // The file plays back to its end: its index was written when the recording stopped.
  TFileFrameReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(dir.filePath("clip.avi").toStdString(), error)) << error;
  int frames = 0;
  TFramePtr last;
  while (TFramePtr frame = reader.Next()) {
    last = frame;
    ++frames;
  }
  EXPECT_TRUE(reader.Error().empty()) << reader.Error();
  EXPECT_GE(frames, 10);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Format.Width, 320);
  EXPECT_EQ(last->Format.Height, 240);
}

TEST_F(WatchControlTest, ChangingCameraWhileRecordingAsksFirst) {
  QTemporaryDir dir;
  ChooseVirtualCamera(2);
  VW.SetRecordFile(dir.filePath("clip.avi"));
  VW.Play(true);
  ASSERT_EQ(VW.WatchState(), wsRecord);
  QStringList asked;
  bool answer = false;
  VW.Confirm = [&](const QString& caption, const QString&) {
    asked << caption;
    return answer;
  };
  const int camera = VW.VideoInputDeviceIndex();
  VW.SetVideoInputDeviceIndex(-1);  // Cancel: nothing changes
  EXPECT_EQ(asked, QStringList{"结束录制提示"});
  EXPECT_EQ(VW.VideoInputDeviceIndex(), camera);
  EXPECT_EQ(VW.WatchState(), wsRecord);

  answer = true;  // OK: the camera goes, and the graph with it
  VW.SetVideoInputDeviceIndex(-1);
  EXPECT_EQ(VW.VideoInputDeviceIndex(), -1);
  EXPECT_EQ(VW.WatchState(), wsStop);
  EXPECT_EQ(VW.GetVideoDescription(nullptr), 0);
  EXPECT_TRUE(QFileInfo(dir.filePath("clip.avi")).size() > 0);
}

TEST_F(WatchControlTest, CameraBeyondTheListIsNotBound) {
  ChooseVirtualCamera(2);
  VW.SetText("x");
  // Lowered by the setter; a stale index behaves like no device.
  VW.SetVideoInputDeviceIndex(1000);
  EXPECT_EQ(VW.VideoInputDeviceIndex(), VW.GetVideoInputDeviceList(nullptr) - 1);
}

TEST_F(WatchControlTest, VanishingCameraStopsTheGraph) {
  ChooseVirtualCamera(2);
  VW.SetEnabledWatch(true);
  VW.Play(false);
  ASSERT_TRUE(WaitForAnalysedFrames(2));
  // The camera reports what a real one reports when it is unplugged.
  GstPtr<GstElement> camera(gst_bin_get_by_name(GST_BIN(VW.Session().Graph().Pipeline()), "camera"));
  ASSERT_TRUE(camera);
  GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, "Device is gone");
  gst_element_post_message(camera.get(), gst_message_new_error(GST_OBJECT(camera.get()), error, "unplugged"));
  g_error_free(error);
  ASSERT_TRUE(QTest::qWaitFor([&] { return VW.WatchState() == wsStop; }, 5000));
  EXPECT_FALSE(VW.Session().Graph().Built());
  EXPECT_TRUE(VW.LastGraphError().contains("Device is gone"));
  // Watching can start again afterwards.
  VW.Play(false);
  EXPECT_EQ(VW.WatchState(), wsWatch);
  VW.Stop();
}

// The preview letter-boxes a frame whose shape differs from the window's: black bars on
// the sides that the picture leaves free, the frame's colour inside, and the whole window
// filled when the aspect ratio is not kept. Rendered over white, so a bar left unpainted
// shows.
TEST(VideoWindowTest, LetterBoxedPictureHasBlackBarsBeside) {
  struct Case {
    QSize window;
    bool keepAspect;
    QPoint bar, picture;  // a point of a bar (or none), a point of the picture
  };
  const Case cases[] = {
      {{297, 217}, true, {1, 108}, {148, 108}},    // wider than 4:3: bars left and right
      {{297, 217}, true, {295, 108}, {290, 108}},  // the right bar, next to the picture's edge
      {{200, 300}, true, {100, 74}, {100, 75}},    // taller: bars above and below
      {{200, 300}, true, {100, 290}, {100, 224}},  // the lower bar, the picture's last row
      {{297, 217}, false, {-1, -1}, {1, 108}},     // stretched: no bar at all
  };
  const QRgb colour = qRgb(30, 200, 10);
  const TSolidFrame frame(colour);
  for (const Case& c : cases) {
    TVideoWindow window(nullptr);
    window.resize(c.window);
    window.SetKeepAspectRatio(c.keepAspect);
    window.PresentFrame(frame.Frame);
    QImage shown(c.window, QImage::Format_RGB32);
    shown.fill(Qt::white);
    window.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    const std::string where = std::to_string(c.window.width()) + "x" + std::to_string(c.window.height());
    if (c.bar.x() >= 0) {
      EXPECT_EQ(shown.pixel(c.bar), qRgb(0, 0, 0)) << where;
    }
    EXPECT_EQ(shown.pixel(c.picture), colour) << where;
    // Nothing is left unpainted.
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) == qRgb(255, 255, 255)) {
          ADD_FAILURE() << where << ": unpainted at " << x << "," << y;
          y = shown.height();
          break;
        }
  }
}

// The overlay is blended over the picture where it is not transparent (white at 0.8 over
// black gives 204, give or take the blend's rounding), and leaves the picture as it is elsewhere.
TEST(VideoWindowTest, OverlayIsBlendedWhereItShows) {
  const TSolidFrame frame(qRgb(0, 0, 0));
  TVideoWindow window(nullptr);
  window.resize(320, 240);
  window.PresentFrame(frame.Frame);
  QImage overlay(320, 240, QImage::Format_ARGB32);
  overlay.fill(Qt::transparent);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) overlay.setPixel(x, y, qRgb(255, 255, 255));
  window.SetOverlay(overlay, 0.8);
  QImage shown(320, 240, QImage::Format_RGB32);
  window.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_NEAR(qRed(shown.pixel(5, 5)), 204, 1);
  EXPECT_EQ(qRed(shown.pixel(5, 5)), qBlue(shown.pixel(5, 5)));
  EXPECT_EQ(shown.pixel(50, 50), qRgb(0, 0, 0));
}

TEST(CaptureGraphTest, DeviceThatCannotBeOpenedRaisesItsError) {
  EnsureGstInit();
  GstPtr<GstElementFactory> v4l2(gst_element_factory_find("v4l2src"));
  ASSERT_TRUE(v4l2);
  TGraphSettings settings;
  settings.Video = TMoniker::FromFactory(v4l2.get());
  TCaptureGraph graph;
  graph.Build(settings);
  GstPtr<GstElement> camera(gst_bin_get_by_name(GST_BIN(graph.Pipeline()), "camera"));
  g_object_set(camera.get(), "device", "/dev/qelvane-no-such-camera", nullptr);
  try {
    graph.Run();
    FAIL() << "a missing device must raise";
  } catch (const TPlatformError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("/dev/qelvane-no-such-camera"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 13), " ($80004005).") << text;
  }
  EXPECT_FALSE(graph.Built());
}

}  // namespace

namespace {

TEST_F(WatchControlTest, ScriptedVisitorRaisesAFullAlarmCycle) {
  ChooseVirtualCamera(2);
  // The main window's designed values: the "迎客" purpose preset.
  VW.SetSamplingDistanceX(16);
  VW.SetSamplingDistanceY(16);
  VW.SetSamplingFrameDistance(2);
  VW.SetSamplingColorFluctuate(20);
  VW.SetVideoAlterLimen(8);
  VW.SetAlterTriggerTime(15);
  VW.SetAlterDistanceTime(30);
  VW.SetAlterLockedTime(10);
  VW.SetEnabledWatch(true);
  // Snapshots on alarm as the main window takes them: one picture per alarm.
  QTemporaryDir snapshots;
  VW.SetRecordFile(snapshots.path() + "/");
  VW.SetAlterTake(true);
  VW.SetTakeCount(1);
  VW.SetTakeTime(1);

  std::mutex lock;
  std::vector<TAlterState> events;
  int alarms = 0;
  VW.FAlterChangeEvent = [&](TAlterState s) {
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(s);
  };
  VW.FVideoAlterEvent = [&](TDetectionCore& sender) {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(&sender, static_cast<TDetectionCore*>(&VW.Core())) << "the control's own core raises it";
    ++alarms;
  };
  VW.Play(false);
  const bool ended = QTest::qWaitFor(
      [&] {
        std::lock_guard<std::mutex> guard(lock);
        return !events.empty() && events.back() == asEnd;
      },
      45000);
  VW.Stop();
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_TRUE(ended);
  // A begin, possibly cancelled retries, then the alarm, the lock and the end, in order.
  const std::vector<TAlterState> tail(events.end() - 4, events.end());
  EXPECT_EQ(tail, (std::vector<TAlterState>{asBegin, asAlter, asLocked, asEnd}));
  EXPECT_EQ(std::count(events.begin(), events.end(), asAlter), 1);
  EXPECT_EQ(alarms, 1);
  const QStringList pictures = QDir(snapshots.path()).entryList({"*.jpg"}, QDir::Files);
  ASSERT_EQ(pictures.size(), 1);
  EXPECT_EQ(QImageReader(snapshots.filePath(pictures[0])).size(), QSize(320, 240));
}

TEST_F(WatchControlTest, BurstOfThreeWritesPicturesAtTheCaptureResolution) {
  QTemporaryDir dir;
  ChooseVirtualCamera(0);
  VW.SetText("店");
  VW.SetRecordFile(dir.filePath("shop.avi"));
  VW.SetTakeCount(3);
  VW.SetTakeTime(1000);
  VW.SetSamplingFrameDistance(1);
  VW.Play(false);  // detection rests: the burst's requests let frames through
  ASSERT_EQ(VW.WatchState(), wsWatch);
  VW.StartTake();
  EXPECT_EQ(VW.WatchState(), wsTake);
  EXPECT_EQ(VW.Caption(), "店 连拍 张数:3 时间间隔:1000");
  ASSERT_TRUE(QTest::qWaitFor([&] { return VW.WatchState() == wsWatch; }, 10000));
  EXPECT_EQ(VW.Caption(), "店");
  VW.Stop();
  const QStringList pictures = QDir(dir.path()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
  ASSERT_EQ(pictures.size(), 3);
  for (const QString& name : pictures) {
    EXPECT_TRUE(QRegularExpression(R"(^shop\d{8}-\d{6}-\d{3}\.jpg$)").match(name).hasMatch()) << name.toStdString();
    QImageReader reader(dir.filePath(name));
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(640, 480));
  }
  // One second apart, give or take a frame and a tick.
  const auto stamp = [](const QString& name) {
    return QDateTime::fromString(name.mid(4, 15), "yyyyMMdd-HHmmss").toMSecsSinceEpoch() + name.mid(20, 3).toInt();
  };
  EXPECT_NEAR(stamp(pictures[1]) - stamp(pictures[0]), 1000, 300);
  EXPECT_NEAR(stamp(pictures[2]) - stamp(pictures[1]), 1000, 300);
}

// The virtual camera's lamp goes on 14 s into the scene: with the guard that is one light
// change, reported on the user-interface thread while the graph's own thread analyses.
TEST_F(WatchControlTest, TheLampSwitchedOnIsOneLightChangeOnTheInterfaceThread) {
  const QByteArray previous = qgetenv("QELVANE_VIRTUAL_CAMERA");
  qputenv("QELVANE_VIRTUAL_CAMERA", "lamp");
  ChooseVirtualCamera(2);
  VW.SetEnabledWatch(true);
  VW.SetSamplingFrameDistance(1);
  VW.SetLightGuard(50);
  std::vector<double> rates;
  std::vector<bool> onInterfaceThread;
  VW.OnLightChange = [&](double rate) {
    rates.push_back(rate);
    onInterfaceThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
  };
  VW.Play(false);
  qputenv("QELVANE_VIRTUAL_CAMERA", previous);
  ASSERT_EQ(VW.WatchState(), wsWatch);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rates.empty(); }, 25000));
  EXPECT_EQ(VW.Core().LightChanges(), 1u) << "one switch, one streak";
  EXPECT_GE(rates[0], 50.0);
  EXPECT_TRUE(onInterfaceThread[0]);
  VW.Stop();
}

}  // namespace

// Time of one step of the camera image panel (an arrow on the hue's up-down while watching)
// and of the panel's start-up restore, in the real main window (offscreen) watching a test
// camera that names a V4L2 node. The node is a fake device in memory, so what is timed is
// the panel's own work: device enumerations, openings and the control calls. Per step it
// also counts the openings of the node and the requests (ioctls) that reach it, and times
// one device enumeration on its own for comparison. Given a real V4L2 node (a webcam's
// "/dev/video0"), the camera's image controls go to that node instead, and only the
// openings are counted.
// Usage: bench-camera-step [STEPS [NODE]]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gst/gst.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "DeviceEnumerator.h"
#include "Dialogs.h"
#include "WatchControl.h"
#include "WatchForm.h"
#include "fake_v4l2_device.h"
#include "v4l2_test_cameras.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace qelvane;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The six image controls of a common webcam.
void AddWebcamControls(TFakeV4l2Device& device) {
  device.Add(V4L2_CID_BRIGHTNESS, {-64, 64, 1, 0}, 0);
  device.Add(V4L2_CID_CONTRAST, {0, 64, 1, 32}, 32);
  device.Add(V4L2_CID_HUE, {-40, 40, 1, 0}, 0);
  device.Add(V4L2_CID_HUE_AUTO, {0, 1, 1, 0}, 0);
  device.Add(V4L2_CID_SATURATION, {0, 128, 1, 64}, 64);
  device.Add(V4L2_CID_SHARPNESS, {0, 6, 1, 3}, 3);
  device.Add(V4L2_CID_GAMMA, {72, 500, 1, 100}, 100);
}

// The main window started on test camera A with stored image values.
std::unique_ptr<TWatchForm> StartWindow(const QTemporaryDir& folder, const TV4l2DeviceOpener& opener) {
  TWatchForm::ExecutableFolder = [&folder] { return folder.path(); };
  TWatchForm::AutorunFolder = [&folder] { return folder.filePath("autostart"); };
  TWatchForm::SoundSink = "fakesink";
  // The camera's position in the window's list, from a first window.
  auto form = std::make_unique<TWatchForm>();
  QCoreApplication::processEvents();
  const int camera = static_cast<int>(form->CameraComboBox->Items()->List().indexOf(testcams::kCameraA.Name));
  form.reset();
  QFile ini(QDir(folder.path()).filePath("Qelvane迎客器.ini"));
  if (camera < 0 || !ini.open(QIODevice::WriteOnly)) return nullptr;
  ini.write(QStringLiteral("[设置]\n摄像头=%1\n摄像头编号=%2\n启动时最小化到托盘=0\n亮度=10\n对比度=30\n色度=5\n"
                           "饱和度=70\n锐度=2\n伽玛值=120\n")
                .arg(testcams::kCameraA.Name)
                .arg(camera)
                .toUtf8());
  ini.close();
  form = std::make_unique<TWatchForm>();
  form->VW->OpenCameraDevice = opener;
  QCoreApplication::processEvents();  // the deferred start-up
  return form;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gst_init(&argc, &argv);
  toolkit::TApplication app(argc, argv);
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  if (!testcams::RegisterTestCameras()) return 1;
  toolkit::SetDialogs(std::make_unique<toolkit::TScriptedDialogs>());

  QTemporaryDir folder;
  TFakeV4l2Device device;
  AddWebcamControls(device);
  TV4l2DeviceOpener opener = device.Opener();
  const std::string node = argc > 2 ? argv[2] : "";
  if (!node.empty())
    opener = [&](const std::string& path) {
      device.Opened.push_back(path);
      return OpenV4l2Device(node);
    };
  std::unique_ptr<TWatchForm> form = StartWindow(folder, opener);
  if (!form || form->VW->WatchState() != wsWatch) {
    std::fprintf(stderr, "the window does not watch the test camera\n");
    return 1;
  }
  const size_t startupOpenings = device.Opened.size();

  // Steps up and down in turn, so the hue stays inside its range.
  std::vector<double> stepMs;
  const size_t openingsBefore = device.Opened.size(), requestsBefore = device.Requests.size();
  const size_t writesBefore = device.Writes().size();
  for (int i = 0; i < steps; ++i) {
    const Clock::time_point start = Clock::now();
    form->HueUpDown->Step(i % 2 ? -1 : +1);
    stepMs.push_back(MsSince(start));
  }
  const double perStep = 1.0 / steps;
  const double openingsPerStep = static_cast<double>(device.Opened.size() - openingsBefore) * perStep;
  const double requestsPerStep = static_cast<double>(device.Requests.size() - requestsBefore) * perStep;
  const double writesPerStep = static_cast<double>(device.Writes().size() - writesBefore) * perStep;

  // The start-up restore: ranges and current values read, six values applied.
  std::vector<double> restoreMs;
  const size_t openingsBeforeRestore = device.Opened.size();
  constexpr int kRestores = 20;
  for (int i = 0; i < kRestores; ++i) {
    const Clock::time_point start = Clock::now();
    form->FLock = true;
    form->LoadCameraRanges(false);
    form->ApplyCameraValues();
    form->FLock = false;
    restoreMs.push_back(MsSince(start));
  }
  const double openingsPerRestore = static_cast<double>(device.Opened.size() - openingsBeforeRestore) / kRestores;

  std::vector<double> enumerationMs;
  for (int i = 0; i < 50; ++i) {
    const Clock::time_point start = Clock::now();
    const TSysDevEnum cameras(TDeviceCategory::VideoInput);
    if (cameras.Count() < 0) return 1;
    enumerationMs.push_back(MsSince(start));
  }

  std::printf("camera panel, watching a camera with a V4L2 node (%s), %d steps\n",
              node.empty() ? "fake device" : node.c_str(), steps);
  std::printf("%-34s %10.3f ms\n", "one step on HueUpDown, median", Median(stepMs));
  std::printf("%-34s %10.2f\n", "node openings per step", openingsPerStep);
  if (node.empty()) {
    std::printf("%-34s %10.2f\n", "control writes per step", writesPerStep);
    std::printf("%-34s %10.2f\n", "requests (ioctls) per step", requestsPerStep);
  }
  std::printf("%-34s %10.3f ms\n", "start-up restore, median", Median(restoreMs));
  std::printf("%-34s %10.2f\n", "node openings per restore", openingsPerRestore);
  std::printf("%-34s %10zu\n", "node openings during start-up", startupOpenings);
  std::printf("%-34s %10.3f ms\n", "one device enumeration, median", Median(enumerationMs));
  form.reset();
  return 0;
}

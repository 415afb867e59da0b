// The camera image panel against fake V4L2 devices behind cameras of the test: the watched
// camera's node is opened once, and a step sends the camera only the value it lacks.
#include <QTest>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "fake_v4l2_device.h"
#include "v4l2_test_cameras.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;
using namespace qelvane::testcams;

namespace {

// The value controls of the panel's rows, in row order.
constexpr uint32_t kRowControls[] = {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST,  V4L2_CID_HUE,
                                     V4L2_CID_SATURATION, V4L2_CID_SHARPNESS, V4L2_CID_GAMMA};

using TSent = std::vector<std::pair<uint32_t, int32_t>>;

// Two fake devices stand behind cameras A and B. Requests records every request either one gets,
// so a test can see what a step sent.
class CameraPanelDeviceTest : public WatchFormFixture {
 protected:
  static void SetUpTestSuite() {
    WatchFormFixture::SetUpTestSuite();
    // Registers the test cameras once for the whole suite, and stops it if they cannot be
    // registered.
    ASSERT_TRUE(RegisterTestCameras());
  }
  void SetUp() override {
    WatchFormFixture::SetUp();
    // Both devices get the same six controls, so what A and B receive can be compared value for
    // value. Gamma's range, starting at 100, is what the panel's lower limit is checked against.
    for (TFakeV4l2Device* device : {&DeviceA, &DeviceB}) {
      device->Add(V4L2_CID_BRIGHTNESS, {0, 255, 1, 128}, 50);
      device->Add(V4L2_CID_CONTRAST, {0, 100, 1, 32}, 40);
      device->Add(V4L2_CID_HUE, {-180, 180, 1, 0}, 0);
      device->Add(V4L2_CID_SATURATION, {0, 200, 1, 64}, 64);
      device->Add(V4L2_CID_SHARPNESS, {0, 7, 1, 3}, 3);
      device->Add(V4L2_CID_GAMMA, {100, 300, 1, 100}, 100);
    }
  }
  void TearDown() override {
    form.reset();  // before the devices it holds open
    // Makes camera A present again for the next test, after one that unplugs it.
    SetTestCameraPresent(kCameraA, true);
    WatchFormFixture::TearDown();
  }

  // Starts the window on camera A, stored with six image values and a format other than
  // the one it opens in, so that the restore restarts the watch once.
  void StartOnCameraA() {
    // The first start only finds camera A's index. That form is then dropped, and the ini is
    // written with the index, format 1 and six image values.
    Start();
    const int camera = CameraIndex(kCameraA.Name);
    ASSERT_GE(camera, 0);
    form.reset();
    WriteIni(QStringLiteral("[设置]\n摄像头=%1\n摄像头编号=%2\n分辨率=1\n"
                            "亮度=70\n对比度=45\n色度=10\n饱和度=90\n锐度=5\n伽玛值=150\n")
                 .arg(kCameraA.Name)
                 .arg(camera)
                 .toUtf8());
    form = std::make_unique<TWatchForm>();
    // The hook is set before processEvents because the deferred start-up opens the node then. B's
    // node goes to DeviceB; any other path goes to DeviceA.
    form->VW->OpenCameraDevice = [this](const std::string& Path) {
      return (Path == kCameraB.Node ? DeviceB : DeviceA).Opener()(Path);
    };
    QCoreApplication::processEvents();  // the deferred start-up
    ASSERT_EQ(form->VW->WatchState(), wsWatch);
  }

  // The values written into the rows' controls since request `From`, in order.
  static TSent Sent(const TFakeV4l2Device& Device, size_t From = 0) {
    TSent sent;
    for (size_t i = From; i < Device.Requests.size(); ++i) {
      const TFakeV4l2Device::TRequest& r = Device.Requests[i];
      // Only Set requests for the six row controls count; every other request the fake records is
      // skipped.
      if (r.Op == TFakeV4l2Device::Set && std::find(std::begin(kRowControls), std::end(kRowControls), r.Id) !=
                                              std::end(kRowControls))
        sent.emplace_back(r.Id, r.Value);
    }
    return sent;
  }
  TUpDown* Row(size_t i) const {
    // Same order as kRowControls, so row i steps control kRowControls[i].
    return std::vector<TUpDown*>{form->BrightnessUpDown, form->ContrastUpDown, form->HueUpDown,
                                 form->SaturationUpDown, form->SharpnessUpDown, form->GammaUpDown}[i];
  }
  void StepUp(size_t Row_) { QTest::mouseClick(Row(Row_)->UpButton(), Qt::LeftButton); }

  TFakeV4l2Device DeviceA, DeviceB;
};

TEST_F(CameraPanelDeviceTest, StartUpOpensTheCameraOnceAndSendsTheSixStoredValues) {
  StartOnCameraA();
  EXPECT_EQ(form->VW->VideoDescriptionIndex(), 1);
  EXPECT_EQ(DeviceA.Opened, std::vector<std::string>{kCameraA.Node});
  EXPECT_EQ(DeviceA.OpenHandles, 1);
  EXPECT_EQ(Sent(DeviceA), (TSent{{V4L2_CID_BRIGHTNESS, 70},
                                  {V4L2_CID_CONTRAST, 45},
                                  {V4L2_CID_HUE, 10},
                                  {V4L2_CID_SATURATION, 90},
                                  {V4L2_CID_SHARPNESS, 5},
                                  {V4L2_CID_GAMMA, 150}}));
  EXPECT_EQ(form->GammaUpDown->Min(), 100);
  EXPECT_EQ(form->GammaUpDown->Position(), 150);
  EXPECT_TRUE(form->CameraImageGroupBox->isEnabled());

  // A pause closes the node.
  dynamic_cast<TButton*>(form->FindComponent("Button3"))->Click();
  EXPECT_EQ(DeviceA.OpenHandles, 0);
}

TEST_F(CameraPanelDeviceTest, AStepSendsOnlyItsOwnValueAndOpensNothing) {
  StartOnCameraA();
  const std::vector<int32_t> stored = {70, 45, 10, 90, 5, 150};
  for (size_t row = 0; row < std::size(kRowControls); ++row) {
    SCOPED_TRACE(row);
    // Requests made before this step are skipped, so only this step's writes are compared.
    const size_t from = DeviceA.Requests.size();
    StepUp(row);
    EXPECT_EQ(Sent(DeviceA, from), (TSent{{kRowControls[row], stored[row] + 1}}));
    EXPECT_EQ(DeviceA.ValueOf(kRowControls[row]), stored[row] + 1);
  }
  EXPECT_EQ(DeviceA.Opened.size(), 1u);
  // The detection rests as before.
  EXPECT_FALSE(form->VW->EnabledWatch());
  EXPECT_TRUE(form->LockTimer->Enabled());
  EXPECT_TRUE(form->IniChange);
}

TEST_F(CameraPanelDeviceTest, AValueTypedIntoAnEditGoesWithTheNextStep) {
  StartOnCameraA();
  // The typed 80 reaches the device only with the next step, which sends it ahead of hue's 11.
  dynamic_cast<TEdit*>(form->FindComponent("Edit9"))->setText("80");
  const size_t from = DeviceA.Requests.size();
  StepUp(2);
  EXPECT_EQ(Sent(DeviceA, from), (TSent{{V4L2_CID_BRIGHTNESS, 80}, {V4L2_CID_HUE, 11}}));
}

TEST_F(CameraPanelDeviceTest, AnotherCameraIsOpenedOnceAndTakesThePanelWithTheNextStep) {
  StartOnCameraA();
  PickCamera(kCameraB.Name);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_EQ(DeviceA.OpenHandles, 0);
  EXPECT_EQ(DeviceB.Opened, std::vector<std::string>{kCameraB.Node});
  EXPECT_EQ(DeviceB.OpenHandles, 1);
  EXPECT_TRUE(Sent(DeviceB).empty());  // a new camera keeps its own values until a step

  StepUp(2);
  // The first step on B sends all six values the panel holds, with hue already stepped from 10 to
  // 11. The next step sends only its own value.
  EXPECT_EQ(Sent(DeviceB), (TSent{{V4L2_CID_BRIGHTNESS, 70},
                                  {V4L2_CID_CONTRAST, 45},
                                  {V4L2_CID_HUE, 11},
                                  {V4L2_CID_SATURATION, 90},
                                  {V4L2_CID_SHARPNESS, 5},
                                  {V4L2_CID_GAMMA, 150}}));
  const size_t from = DeviceB.Requests.size();
  StepUp(0);
  EXPECT_EQ(Sent(DeviceB, from), (TSent{{V4L2_CID_BRIGHTNESS, 71}}));
  EXPECT_EQ(DeviceB.Opened.size(), 1u);
  EXPECT_EQ(DeviceA.Opened.size(), 1u);
}

TEST_F(CameraPanelDeviceTest, ValuesReachTheCameraAfterItIsLostAndFoundAgain) {
  StartOnCameraA();
  SetTestCameraPresent(kCameraA, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->WatchState() == wsStop; }, 5000));
  EXPECT_EQ(DeviceA.OpenHandles, 0);
  EXPECT_FALSE(form->CameraImageGroupBox->isEnabled());

  // Plugged in again, the camera starts afresh: a step brings all six values back.
  DeviceA.Controls[V4L2_CID_CONTRAST].Value = 32;
  SetTestCameraPresent(kCameraA, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->VW->WatchState() == wsWatch; }, 8000));
  EXPECT_TRUE(form->CameraImageGroupBox->isEnabled());
  EXPECT_EQ(DeviceA.Opened, (std::vector<std::string>{kCameraA.Node, kCameraA.Node}));
  EXPECT_EQ(DeviceA.OpenHandles, 1);
  const size_t from = DeviceA.Requests.size();
  StepUp(0);
  // After the camera is found again, a step sends all six values once more.
  EXPECT_EQ(Sent(DeviceA, from).size(), 6u);
  EXPECT_EQ(DeviceA.ValueOf(V4L2_CID_BRIGHTNESS), 71);
  EXPECT_EQ(DeviceA.ValueOf(V4L2_CID_CONTRAST), 45);
  EXPECT_EQ(DeviceA.Opened.size(), 2u);
}

}  // namespace

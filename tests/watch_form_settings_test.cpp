// The main window's settings file, option presets and editors, and watch start, pause and
// camera choice, on the virtual camera and the cameras of a test device provider.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <random>
#include <stdexcept>

#include "SettingsSchema.h"
#include "WatchControl.h"
#include "fake_v4l2_device.h"
#include "tray_presence.h"
#include "v4l2_test_cameras.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;

// ---- Cameras of the test: two of the same name, one that cannot be opened, and one that
// opens only as often as the test allows (a camera another program takes meanwhile) ----

namespace {

constexpr char kTwin[] = "Twin camera";
constexpr char kBroken[] = "Broken camera";
constexpr char kFickle[] = "Fickle camera";

// The twins name a V4L2 node, so their image controls reach the test's fake device.
constexpr char kTwinNode[] = "/dev/video-twin";

// How many more times the fickle camera opens; below 0 without end.
std::atomic<int> gFickleOpensLeft{-1};

constexpr testcams::TTestCamera kTwinCamera{.Name = kTwin, .Node = kTwinNode, .Caps = testcams::kOneFormat};
constexpr testcams::TTestCamera kBrokenCamera{.Name = kBroken, .Caps = testcams::kOneFormat, .Broken = true};
constexpr testcams::TTestCamera kFickleCamera{.Name = kFickle, .Node = kTwinNode, .OpensLeft = &gFickleOpensLeft};
constexpr const testcams::TTestCamera* kFormCameras[] = {&kTwinCamera, &kTwinCamera, &kBrokenCamera, &kFickleCamera};

// The window on the virtual camera and the cameras of this test's provider.
class SettingsFormTest : public WatchFormFixture {
 protected:
  static void SetUpTestSuite() {
    WatchFormFixture::SetUpTestSuite();
    ASSERT_TRUE(testcams::RegisterTestCameras(kFormCameras));
  }
  void TearDown() override {
    gFickleOpensLeft = -1;
    WatchFormFixture::TearDown();
  }
  // The status indicator's colour and text.
  QString Indicator() const {
    return GetProperty(form->AlterStatePanel, "Brush.Color").toString() + " " + form->AlterStateLabel->Caption();
  }
  QString Stopped() const { return "clGreen " + form->Message(TMessageText::WatchingPaused); }
};

// A first start (no camera in the file) watches the first camera in the camera's own
// format and says so; the window stays in sight although it starts minimised to the tray
// by design, and the rest is the designed window.
TEST_F(SettingsFormTest, FirstStartWatchesTheFirstCameraInItsOwnFormat) {
  TrayPresence tray(true);
  Start();
  ASSERT_GT(form->CameraComboBox->count(), 0);
  const QString first = form->CameraComboBox->Items()->List().first();
  EXPECT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_EQ(form->CameraComboBox->currentIndex(), 0);
  EXPECT_EQ(form->VW->VideoInputDeviceIndex(), 0);
  EXPECT_EQ(form->VW->VideoDescriptionIndex(), -1);  // the camera's own format
  EXPECT_GT(form->VideoDescriptionComboBox->count(), 0);
  EXPECT_EQ(form->VideoDescriptionComboBox->currentIndex(), -1);
  EXPECT_EQ(LogTexts(), (QStringList{form->Message(TMessageText::ProgramStarted),
                                     form->Message(TMessageText::FirstCameraWatched) + first}));
  EXPECT_EQ(form->Message(TMessageText::FirstCameraWatched), "首次启动，自动监控第一个摄像头：");
  EXPECT_EQ(form->AlterStateLabel->Caption(), form->Message(TMessageText::Watching));
  EXPECT_FALSE(form->StartButton->isEnabled());
  EXPECT_TRUE(form->AutominCheckBox->isChecked());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->TrayIcon->BalloonShown());
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), form->Message(TMessageText::FacesWhileWatching));
  EXPECT_TRUE(form->CameraImageGroupBox->isEnabled());
  EXPECT_TRUE(dialogs->Asked.empty());
  // An automatic choice is no change of the user's: nothing to ask about on closing.
  EXPECT_FALSE(form->IniChange);
  EXPECT_EQ(form->AlterTriggerTimeUpDown->Position(), 2000);
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 8);
  EXPECT_EQ(form->SamplingDistanceXUpDown->Position(), 16);
  EXPECT_TRUE(form->WelcomeButton->isChecked());
  EXPECT_EQ(form->VW->RecordFile(), folder.path() + "/");
  EXPECT_EQ(form->CapPathEdit->text(), folder.path() + "/");
  EXPECT_FALSE(form->CapPathEdit->isEnabled());
  EXPECT_FALSE(QFile::exists(IniPath()));

  // Saved, the choice is the camera a start reopens, in the camera's own format.
  form->SaveButton->Click();
  const QString file = QString::fromUtf8(ReadIni());
  EXPECT_TRUE(file.contains("\n摄像头=" + first + "\n摄像头编号=0\n分辨率=-1\n")) << file.toStdString();
}

// Only a file that names no camera makes a first start; a stored camera keeps its rules:
// restored where it was, awaited when missing, left alone when it moved in the list.
TEST_F(SettingsFormTest, FirstCameraOnlyWhenTheFileNamesNone) {
  Start();
  const int laterTwin = CameraIndex(kTwin, 1);
  ASSERT_GE(laterTwin, 1);
  const struct {
    const char* name;
    QByteArray file;  // empty: no file
    bool watchesFirst;
  } cases[] = {
      {"no file", "", true},
      {"a file without a camera", "[设置]\n阈值=12\n", true},
      {"an empty camera", "[设置]\n摄像头=\n摄像头编号=2\n", true},
      {"a camera not plugged in", "[设置]\n摄像头=Gone camera\n摄像头编号=0\n", false},
      {"a camera that moved in the list",
       QStringLiteral("[设置]\n摄像头=%1\n摄像头编号=%2\n").arg(kTwin).arg(laterTwin - 1).toUtf8(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(IniPath());
    if (!c.file.isEmpty()) WriteIni(c.file);
    Restart();
    EXPECT_EQ(form->VW->WatchState() == wsWatch, c.watchesFirst);
    EXPECT_EQ(form->CameraComboBox->currentIndex(), c.watchesFirst ? 0 : -1);
    EXPECT_EQ(LogTexts().filter(form->Message(TMessageText::FirstCameraWatched)).size(), c.watchesFirst ? 1 : 0);
    EXPECT_EQ(form->StartButton->isEnabled(), !c.watchesFirst);
  }
}

// What qelvane-watch and the schema take for designed is what the layout makes of the window.
TEST_F(SettingsFormTest, SchemaDefaultsAreTheLayoutsDesignedValues) {
  Start();
  int compared = 0;
  for (const TSettingKey* key : kSettingsKeys) {
    // The start-up list decides the one check box; the camera decides the lists and image values.
    if (!*key->Control || key->Type == TSettingType::String || key == &SettingKey::Autorun) continue;
    QObject* control = form->findChild<QObject*>(QString::fromUtf8(key->Control));
    ASSERT_NE(control, nullptr) << key->Name << " " << key->Control;
    if (qobject_cast<TComboBox*>(control) || QString::fromUtf8(key->Control).startsWith("UpDown")) continue;
    const bool upDown = control->metaObject()->indexOfProperty("Position") >= 0;
    const char* property = qobject_cast<QAbstractButton*>(control) ? "checked" : upDown ? "Position" : "ItemIndex";
    const QVariant value = control->property(property);
    ASSERT_TRUE(value.isValid()) << key->Name;
    EXPECT_EQ(key->Type == TSettingType::Boolean ? int(value.toBool()) : value.toInt(), key->Default) << key->Name;
    ++compared;
  }
  EXPECT_EQ(compared, 26);
}

TEST_F(SettingsFormTest, ChosenCameraWatchesAtOnceAndSaveWritesEveryKeyInOrder) {
  Start();
  PickCamera(kVirtualCameraName);
  EXPECT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_TRUE(form->IniChange);
  EXPECT_TRUE(form->AlterStateTimer->Enabled());
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), form->Message(TMessageText::FacesWhileWatching));
  EXPECT_EQ(form->VideoDescriptionComboBox->count(), 3);
  EXPECT_EQ(form->VideoDescriptionComboBox->currentIndex(), 0);
  EXPECT_TRUE(form->CameraImageGroupBox->isEnabled());

  form->SaveButton->Click();
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::SettingsSaved));
  EXPECT_EQ(dialogs->Asked[0].Caption, form->Message(TMessageText::NoticeTitle));
  EXPECT_EQ(dialogs->Asked[0].Icon, TMsgIcon::Information);
  EXPECT_FALSE(form->IniChange);

  // The whole file: every key in order with the designed values; only what this machine
  // decides (the camera's place in the list, the folder, the window's place) is filled in.
  QFile golden(QStringLiteral(QT_TESTCASE_SOURCEDIR "/golden/first_save.ini"));
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
  const QString expected = QString::fromUtf8(golden.readAll())
                               .replace("${CAMERA_NUMBER}", QString::number(CameraIndex(kVirtualCameraName)))
                               .replace("${SNAPSHOTS}", folder.path() + "/")
                               .replace("${LEFT}", QString::number(form->x()))
                               .replace("${TOP}", QString::number(form->y()));
  EXPECT_EQ(QString::fromUtf8(ReadIni()).toStdString(), expected.toStdString());
}

TEST_F(SettingsFormTest, RestartRestoresCameraFormatAndOptionsAndDetectsTheVisitor) {
  Start();
  PickCamera(kVirtualCameraName);
  Pick(form->VideoDescriptionComboBox, 2);
  EXPECT_EQ(form->VW->VideoDescriptionIndex(), 2);
  form->UseRadioGroup->SetItemIndex(2);
  form->UseRadioGroup->SetItemIndex(0);  // "迎客": 1500 ms
  form->SamplingDistanceXUpDown->SetPosition(12);
  form->SaveButton->Click();

  Restart();
  EXPECT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_EQ(form->CameraComboBox->Text(), kVirtualCameraName);
  EXPECT_EQ(form->VideoDescriptionComboBox->currentIndex(), 2);
  EXPECT_EQ(form->VW->VideoDescriptionIndex(), 2);
  EXPECT_EQ(form->UseRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(form->VW->AlterTriggerTime(), 15);
  EXPECT_EQ(form->SamplingDistanceXUpDown->Position(), 12);
  EXPECT_EQ(form->VW->SamplingDistanceX(), 12);
  EXPECT_EQ(form->AlterStateLabel->Caption(), form->Message(TMessageText::Watching));
  EXPECT_TRUE(form->CameraImageGroupBox->isEnabled());
  EXPECT_FALSE(form->IniChange);

  // The scripted visitor walks in about 5 s into every 20 s and raises an alarm.
  auto* control = form->VW;
  ASSERT_NE(control, nullptr);
  bool alarm = false;
  control->OnAlterChange = [&](int State) { alarm = alarm || State == asAlter; };
  EXPECT_TRUE(QTest::qWaitFor([&] { return alarm; }, 25000));
}

struct LoadCase {
  const char* name;
  const char* ini;
  int trigger, hold, threshold, use, sensitive;
};

TEST_F(SettingsFormTest, LoadingAppliesEditorsBeforeTheirPresets) {
  const LoadCase cases[] = {
      {"purpose preset over the stored time", "用途=1\n确认时间=2500\n", 4000, 6000, 8, 1, 0},
      {"custom purpose keeps the times", "用途=2\n确认时间=2500\n保持时间=2600\n", 2500, 2600, 8, 2, 0},
      {"stored threshold with its group unchanged", "阈值=20\n灵敏度=0\n", 2000, 2000, 20, 0, 0},
      {"selection above the items takes the last", "用途=7\n灵敏度=-4\n", 2000, 2000, 8, 2, -1},
      {"hexadecimal and garbage", "确认时间=0x3E8\n保持时间=abc\n", 1000, 2000, 8, 2, 0},
  };
  for (const LoadCase& c : cases) {
    WriteIni(QByteArray("[设置]\n") + c.ini);
    Restart();
    EXPECT_EQ(form->AlterTriggerTimeUpDown->Position(), c.trigger) << c.name;
    EXPECT_EQ(form->AlterDistanceTimeUpDown->Position(), c.hold) << c.name;
    EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), c.threshold) << c.name;
    EXPECT_EQ(form->UseRadioGroup->ItemIndex(), c.use) << c.name;
    EXPECT_EQ(form->SensitiveRadioGroup->ItemIndex(), c.sensitive) << c.name;
    EXPECT_EQ(form->VW->AlterTriggerTime(), c.trigger / 100) << c.name;
    EXPECT_FALSE(form->IniChange) << c.name;
  }
}

TEST_F(SettingsFormTest, LoadingSoundsFolderAndStartUpEntry) {
  WriteIni("[设置]\n无声=0\n欢迎光临=0\n自定义=1\n声音文件=/声音/门铃.wav\n拍照路径=/tmp/shop\n随系统启动=1\n");
  Start();
  EXPECT_TRUE(form->CustomSoundButton->isChecked());
  EXPECT_FALSE(form->WelcomeButton->isChecked());
  EXPECT_TRUE(form->SoundFileNameEdit->isEnabled());
  EXPECT_FALSE(form->WelcomeCheckBox->isEnabled());
  EXPECT_EQ(form->SoundFileNameEdit->text(), "/声音/门铃.wav");
  EXPECT_EQ(form->VW->RecordFile(), "/tmp/shop/");
  EXPECT_FALSE(form->AutorunCheckBox->isChecked());  // only the start-up list decides

  WriteIni("[设置]\n无声=0\n欢迎光临=0\n拍照路径=\n");
  Restart();
  for (TRadioButton* b : {form->NotSoundRadioButton, form->WelcomeButton, form->DingdangButton, form->MusicButton,
                          form->SysSoundButtun, form->CustomSoundButton})
    EXPECT_FALSE(b->isChecked()) << b->Name().toStdString();
  EXPECT_EQ(form->VW->RecordFile(), folder.path() + "/");
}

TEST_F(SettingsFormTest, ResolutionBeyondTheListSelectsTheLast) {
  Start();
  const int camera = CameraIndex(kVirtualCameraName);
  WriteIni(QStringLiteral("[设置]\n摄像头=Qelvane虚拟摄像头\n摄像头编号=%1\n分辨率=9\n").arg(camera).toUtf8());
  Restart();
  EXPECT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_EQ(form->VideoDescriptionComboBox->currentIndex(), 2);
  EXPECT_EQ(form->VW->VideoDescriptionIndex(), 2);
}

TEST_F(SettingsFormTest, OfTwoCamerasOfOneNameOnlyTheLaterIsRestored) {
  Start();
  const int first = CameraIndex(kTwin, 0), second = CameraIndex(kTwin, 1);
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  for (const auto& [stored, restored] : {std::pair{first, -1}, {second, second}}) {
    WriteIni(QStringLiteral("[设置]\n摄像头= Twin camera\t\n摄像头编号=%1\n").arg(stored).toUtf8());
    Restart();
    EXPECT_EQ(form->CameraComboBox->currentIndex(), restored) << stored;
    EXPECT_EQ(form->VW->WatchState(), restored < 0 ? wsStop : wsWatch) << stored;
    EXPECT_TRUE(dialogs->Asked.empty()) << stored;
  }
}

TEST_F(SettingsFormTest, CameraThatCannotBeOpenedWarnsAndSaysWhyInTheList) {
  Start();
  form->MainPageControl->SetActivePageIndex(2);
  PickCamera(kBroken);
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::ChooseCamera));
  EXPECT_EQ(dialogs->Asked[0].Caption, form->Message(TMessageText::NoticeTitle));
  EXPECT_EQ(dialogs->Asked[0].Icon, TMsgIcon::Warning);
  EXPECT_EQ(form->MainPageControl->ActivePage(), form->ShortcutTabSheet);
  EXPECT_TRUE(form->CameraImageGroupBox->isEnabled());
  EXPECT_FALSE(terminated);
  // The start-up's lines (the start, the first camera watched), then the platform's reason.
  const QStringList log = LogTexts();
  ASSERT_EQ(log.size(), 3);
  EXPECT_FALSE(log[2].isEmpty());
  // Nothing is watched, and the indicator says so; no timer turns it to "watching".
  EXPECT_EQ(Indicator(), Stopped());
  EXPECT_FALSE(form->AlterStateTimer->Enabled());
  // The start button tries again and fails the same way.
  EXPECT_TRUE(form->StartButton->isEnabled());
  form->StartButton->Click();
  EXPECT_EQ(dialogs->Asked.size(), 2u);
  EXPECT_EQ(LogTexts().size(), 4);
  EXPECT_FALSE(form->AlterStateTimer->Enabled());
  EXPECT_EQ(Indicator(), Stopped());
}

TEST_F(SettingsFormTest, FailedPickWhileWatchingDropsThePendingWatchingIndicator) {
  Start();
  PickCamera(kVirtualCameraName);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  form->AlterStateTimer->Fire();
  ASSERT_EQ(Indicator(), "clGreen " + form->Message(TMessageText::Watching));
  form->StartButton->Click();  // "watching" again in half a second
  ASSERT_TRUE(form->AlterStateTimer->Enabled());
  PickCamera(kBroken);
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  EXPECT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(Indicator(), Stopped());
  EXPECT_FALSE(form->AlterStateTimer->Enabled());
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), form->Message(TMessageText::FacesWhilePaused));
}

// A resolution whose restart fails ends watching as a failed start does, and the program
// goes on.
TEST_F(SettingsFormTest, ResolutionWhoseRestartFailsWarnsAndShowsTheStop) {
  Start();
  PickCamera(kFickle);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  ASSERT_EQ(form->VideoDescriptionComboBox->count(), 2);
  form->AlterStateTimer->Fire();
  const qsizetype lines = LogTexts().size();
  gFickleOpensLeft = 0;
  form->IniChange = false;
  Pick(form->VideoDescriptionComboBox, 1);
  EXPECT_FALSE(terminated);
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::ChooseCamera));
  EXPECT_EQ(dialogs->Asked[0].Icon, TMsgIcon::Warning);
  EXPECT_EQ(LogTexts().size(), lines + 1);  // the platform's reason
  EXPECT_EQ(Indicator(), Stopped());
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), form->Message(TMessageText::FacesWhilePaused));
  EXPECT_TRUE(form->IniChange);
}

TEST_F(SettingsFormTest, StoredFormatThatFailsAtStartUpWarnsAndTheProgramGoesOn) {
  Start();
  const int camera = CameraIndex(kFickle);
  ASSERT_GE(camera, 0);
  WriteIni(QStringLiteral("[设置]\n摄像头=Fickle camera\n摄像头编号=%1\n分辨率=1\n").arg(camera).toUtf8());
  gFickleOpensLeft = 1;  // the camera opens in its first format, then is taken
  Restart();
  EXPECT_FALSE(terminated);
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::ChooseCamera));
  EXPECT_EQ(LogTexts().size(), 2);  // start-up line and the platform's reason
  EXPECT_EQ(Indicator(), Stopped());
  EXPECT_EQ(form->VideoDescriptionComboBox->currentIndex(), 1);
}

TEST_F(SettingsFormTest, UnwritableSettingsFileIsSaidAndTheProgramGoesOn) {
  Start();
  ASSERT_TRUE(QDir(folder.path()).mkdir(kIni));  // a folder where the file should be
  form->IniChange = true;
  form->SaveButton->Click();
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, "Unable to write to " + IniPath());
  EXPECT_EQ(dialogs->Asked[0].Caption, form->Message(TMessageText::ErrorTitle));
  EXPECT_TRUE(form->IniChange);
  EXPECT_FALSE(terminated);

  // Closing: the question, the same error, then the window closes.
  form->MinTrayCheckBox->setChecked(false);
  dialogs->Asked.clear();
  dialogs->Answers = {TModalResult::Yes, TModalResult::Ok};
  form->close();
  ASSERT_EQ(dialogs->Asked.size(), 2u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::AskSaveChangedSettings));
  EXPECT_EQ(dialogs->Asked[1].Text, "Unable to write to " + IniPath());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(terminated);
}

TEST_F(SettingsFormTest, UnwritableProgramFolderKeepsTheFileInTheUsersConfigFolder) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  const QString expected = config.path() + "/Qelvane迎客器/" + kIni;
  // Installed with the system's programs: never beside them, even for root.
  TWatchForm::ExecutableFolder = [] { return QStringLiteral("/usr/bin"); };
  Start();
  EXPECT_EQ(form->IniFileName(), expected);
  EXPECT_NE(form->VW->RecordFile(), "/usr/bin/");
  form.reset();
  TWatchForm::ExecutableFolder = [] { return QStringLiteral("/proc"); };
  Start();
  EXPECT_EQ(form->IniFileName(), expected);
  form->VideoAlterLimenUpDown->SetPosition(30);
  form->SaveButton->Click();
  EXPECT_TRUE(QFile::exists(expected));
  Restart();
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 30);
  qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsFormTest, ReadOnlyFileBesideTheProgramIsReadAndTheUsersFileWritten) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  const QString own = config.path() + "/Qelvane迎客器/" + kIni;
  const QByteArray prepared("[设置]\n阈值=30\n[店铺]\n名称=小店\n");
  WriteIni(prepared);
  ASSERT_TRUE(QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  Start();
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 30);
  EXPECT_EQ(form->IniFileName(), own);
  form->VideoAlterLimenUpDown->SetPosition(40);
  form->SaveButton->Click();
  EXPECT_EQ(ReadIni(), prepared);
  QFile written(own);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray text = written.readAll();
  EXPECT_TRUE(text.contains("阈值=40\n"));
  EXPECT_TRUE(text.contains("名称=小店\n"));  // what else the prepared file held goes along
  // From now on the user's file is the one read.
  Restart();
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 40);
  qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsFormTest, FileFromAChineseWindowsLoads) {
  QStringEncoder gb("GB18030");
  ASSERT_TRUE(gb.isValid());
  const QByteArray bytes = gb.encode(QStringLiteral("[设置]\r\n声音文件=C:\\声音\\欢迎.wav\r\n阈值=24\r\n"));
  WriteIni(bytes);
  Start();
  EXPECT_EQ(form->SoundFileNameEdit->text(), "C:\\声音\\欢迎.wav");
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 24);
}

TEST_F(SettingsFormTest, DamagedFileLoadsWhatItCan) {
  std::mt19937 random(11);
  QByteArray bytes("[设置]\n阈值=12\n");
  for (int i = 0; i < 4000; ++i) bytes += static_cast<char>(random() % 256);
  bytes += "\n底噪=30\n";
  WriteIni(bytes);
  Start();
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 12);
  EXPECT_FALSE(terminated);
  form->SaveButton->Click();
  EXPECT_EQ(IniKeys().mid(IniKeys().indexOf("摄像头"), 3), (QStringList{"摄像头", "摄像头编号", "分辨率"}));
}

TEST_F(SettingsFormTest, PresetsSetTheirEditorsAndTheWatchControl) {
  Start();
  struct {
    const char* name;
    TRadioGroup* TWatchForm::*group;
    int item;
    int trigger, hold, lock, threshold;
  } const cases[] = {
      {"迎客", &TWatchForm::UseRadioGroup, 0, 1500, 3000, 1000, 8},
      {"监控", &TWatchForm::UseRadioGroup, 1, 4000, 6000, 1000, 8},
      {"自定义 purpose", &TWatchForm::UseRadioGroup, 2, 4000, 6000, 1000, 8},
      {"中", &TWatchForm::SensitiveRadioGroup, 1, 4000, 6000, 1000, 16},
      {"低", &TWatchForm::SensitiveRadioGroup, 2, 4000, 6000, 1000, 32},
      {"自定义 sensitivity", &TWatchForm::SensitiveRadioGroup, 3, 4000, 6000, 1000, 32},
      {"高", &TWatchForm::SensitiveRadioGroup, 0, 4000, 6000, 1000, 8},
  };
  form->UseRadioGroup->SetItemIndex(2);
  for (const auto& c : cases) {
    form->IniChange = false;
    (form.get()->*c.group)->SetItemIndex(c.item);
    EXPECT_TRUE(form->IniChange) << c.name;
    EXPECT_EQ(form->AlterTriggerTimeUpDown->Position(), c.trigger) << c.name;
    EXPECT_EQ(form->AlterDistanceTimeUpDown->Position(), c.hold) << c.name;
    EXPECT_EQ(form->AlterLockedTimeUpDown->Position(), c.lock) << c.name;
    EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), c.threshold) << c.name;
    EXPECT_EQ(form->VW->AlterTriggerTime(), c.trigger / 100) << c.name;
    EXPECT_EQ(form->VW->AlterDistanceTime(), c.hold / 100) << c.name;
    EXPECT_EQ(form->VW->AlterLockedTime(), c.lock / 100) << c.name;
    EXPECT_EQ(form->VW->VideoAlterLimen(), c.threshold) << c.name;
  }
  // The item a group already shows: nothing.
  form->IniChange = false;
  form->SensitiveRadioGroup->SetItemIndex(0);
  EXPECT_FALSE(form->IniChange);

  form->SoundRadioGroup->SetItemIndex(3);
  EXPECT_TRUE(form->SysSoundButtun->isChecked());
  EXPECT_FALSE(form->WelcomeCheckBox->isEnabled());
  EXPECT_FALSE(form->PreludeCheckBox->isEnabled());
  form->SoundRadioGroup->SetItemIndex(0);
  EXPECT_TRUE(form->WelcomeButton->isChecked());
  EXPECT_TRUE(form->WelcomeCheckBox->isEnabled());
}

TEST_F(SettingsFormTest, EditorsSwitchThePurposeToCustom) {
  Start();
  form->UseRadioGroup->SetItemIndex(0);
  form->SensitiveRadioGroup->SetItemIndex(1);

  // An arrow on the trigger time.
  form->IniChange = false;
  QTest::mouseClick(form->AlterTriggerTimeUpDown->UpButton(), Qt::LeftButton);
  EXPECT_EQ(form->UseRadioGroup->ItemIndex(), 2);
  EXPECT_EQ(form->VW->AlterTriggerTime(), form->AlterTriggerTimeUpDown->Position() / 100);
  EXPECT_TRUE(form->IniChange);

  // The lock time set by code leaves the purpose alone.
  form->UseRadioGroup->SetItemIndex(0);
  form->AlterLockedTimeUpDown->SetPosition(2599);
  EXPECT_EQ(form->UseRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(form->VW->AlterLockedTime(), 25);

  // Typing a threshold switches the purpose, not the sensitivity.
  auto* edit5 = dynamic_cast<TEdit*>(form->FindComponent("Edit5"));
  ASSERT_NE(edit5, nullptr);
  form->activateWindow();
  edit5->setFocus();
  edit5->selectAll();
  QTest::keyClicks(edit5, "12");
  EXPECT_EQ(form->UseRadioGroup->ItemIndex(), 2);
  EXPECT_EQ(form->SensitiveRadioGroup->ItemIndex(), 1);
  EXPECT_EQ(form->VW->VideoAlterLimen(), 12);
  // Text that is no number in range keeps the last valid value.
  QTest::keyClicks(edit5, "0");  // 120 is above 99
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 12);
  EXPECT_EQ(form->VW->VideoAlterLimen(), 12);
}

// "开始监控" offers a start only while nothing is watched; "暂停" stops once and logs once.
TEST_F(SettingsFormTest, PauseStopsOnceAndLogsOnceAndTheStartButtonFollows) {
  Start();
  form->OnlyShowAlarmCheckBox->setChecked(false);
  PickCamera(kVirtualCameraName);
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_FALSE(form->StartButton->isEnabled());
  ASSERT_TRUE(form->AlterStateTimer->Enabled());
  const int lines = static_cast<int>(LogTexts().size());
  form->PauseButton->Click();
  form->PauseButton->Click();  // nothing runs: nothing happens
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  EXPECT_FALSE(form->AlterStateTimer->Enabled());  // no "watching" half a second later
  EXPECT_EQ(LogTexts().mid(lines), QStringList{form->Message(TMessageText::WatchingPaused)});
  EXPECT_EQ(form->AlterStateLabel->Caption(), form->Message(TMessageText::WatchingPaused));
  EXPECT_EQ(GetProperty(form->AlterStatePanel, "Brush.Color").toString(), "clGreen");
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), form->Message(TMessageText::FacesWhilePaused));
  EXPECT_FALSE(form->CameraImageGroupBox->isEnabled());
  EXPECT_TRUE(form->StartButton->isEnabled());

  form->StartButton->Click();
  EXPECT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_TRUE(form->AlterStateTimer->Enabled());
  EXPECT_FALSE(form->StartButton->isEnabled());
  // A camera that cannot be opened leaves nothing watched: the start is offered again.
  dialogs->Answers = {TModalResult::Ok};
  PickCamera(kBroken);
  EXPECT_EQ(form->VW->WatchState(), wsStop);
  EXPECT_TRUE(form->StartButton->isEnabled());
}

TEST_F(SettingsFormTest, RestoreAndDefaultButtons) {
  Start();
  PickCamera(kVirtualCameraName);
  form->VideoAlterLimenUpDown->SetPosition(40);
  form->SaveButton->Click();
  form->VideoAlterLimenUpDown->SetPosition(50);
  form->move(300, 200);

  dialogs->Asked.clear();
  dialogs->Answers = {TModalResult::No};
  auto* restore = dynamic_cast<TButton*>(form->FindComponent("Button6"));
  auto* defaults = dynamic_cast<TButton*>(form->FindComponent("Button5"));
  ASSERT_TRUE(restore && defaults);
  restore->Click();
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 50);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::AskRestoreSaved));

  dialogs->Answers = {TModalResult::Yes};
  restore->Click();
  EXPECT_EQ(form->VideoAlterLimenUpDown->Position(), 40);
  EXPECT_EQ(form->VW->WatchState(), wsWatch);  // same camera, still watching
  EXPECT_EQ(form->FaceComboBox->Items()->CommaText(), form->Message(TMessageText::FacesWhilePaused));
  EXPECT_FALSE(form->IniChange);

  dialogs->Answers = {TModalResult::Yes};
  form->MinTrayCheckBox->setChecked(false);
  form->AutominCheckBox->setChecked(true);
  form->UseRadioGroup->SetItemIndex(2);
  form->IniChange = false;
  defaults->Click();
  EXPECT_EQ(dialogs->Asked.back().Text, form->Message(TMessageText::AskRestoreDefaults));
  EXPECT_EQ(form->UseRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(form->AlterTriggerTimeUpDown->Position(), 1500);
  EXPECT_TRUE(form->AutorunCheckBox->isChecked());
  EXPECT_FALSE(form->AutominCheckBox->isChecked());
  EXPECT_TRUE(form->MinTrayCheckBox->isChecked());
  EXPECT_TRUE(form->TestSoundButton->isEnabled());
  EXPECT_TRUE(form->IniChange);
}

// The snapshot folder and the alarm-only box, changed by the user, are asked about on
// closing and saved; a folder dialog cancelled changes nothing.
TEST_F(SettingsFormTest, SnapshotFolderAndAlarmOnlyBoxAreSavedOnClosing) {
  const QString shop = folder.filePath("shop");
  ASSERT_TRUE(QDir().mkpath(shop));
  const auto leave = [&] {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(form->CapPathEdit, &out);
  };
  const QByteArray shopLine = ("拍照路径=" + shop + "/\n").toUtf8();
  struct Case {
    const char* name;
    std::function<void()> change;
    QByteArray stored;  // empty: nothing changed, nothing asked
  };
  const Case cases[] = {
      {"folder chosen", [&] { dialogs->Choices = {shop}; form->CapPathButton->Click(); }, shopLine},
      {"folder typed", [&] { form->CapPathEdit->setText(shop); leave(); }, shopLine},
      {"alarm-only box", [&] { form->OnlyShowAlarmCheckBox->click(); }, "只显示警报信息=0\n"},
      {"folder dialog cancelled", [&] { dialogs->Choices = {QString()}; form->CapPathButton->Click(); }, {}},
      {"same folder typed", [&] { form->CapPathEdit->setText(folder.path()); leave(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(IniPath());
    Restart();
    dialogs->Asked.clear();
    ASSERT_FALSE(form->IniChange);
    c.change();
    EXPECT_EQ(form->IniChange, !c.stored.isEmpty());
    dialogs->Answers = {TModalResult::Yes};
    form->Button4Click(nullptr);
    if (c.stored.isEmpty()) {
      EXPECT_TRUE(dialogs->Asked.empty());
      EXPECT_EQ(IniKeys(), (QStringList{"界面", "左", "上"}));
      continue;
    }
    ASSERT_EQ(dialogs->Asked.size(), 1u);
    EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::AskSaveChangedSettings));
    EXPECT_TRUE(ReadIni().contains(c.stored)) << ReadIni().toStdString();
  }
}

TEST_F(SettingsFormTest, ClosingUnchangedWritesOnlyFaceAndPosition) {
  Start();
  form->MinTrayCheckBox->setChecked(false);
  form->IniChange = false;
  form->close();
  EXPECT_TRUE(dialogs->Asked.empty());
  EXPECT_EQ(IniKeys(), (QStringList{"界面", "左", "上"}));

  // Answering No to the question still stores face and position.
  Restart();
  form->MinTrayCheckBox->setChecked(false);
  form->IniChange = true;
  form->move(123, 45);
  dialogs->Answers = {TModalResult::No};
  form->close();
  EXPECT_EQ(IniKeys(), (QStringList{"界面", "左", "上"}));
  EXPECT_TRUE(ReadIni().contains("左=123\n"));
}

// ---- The camera image panel, on a fake V4L2 device behind the twin cameras ----

class CameraPanelTest : public SettingsFormTest {
 protected:
  void SetUp() override {
    SettingsFormTest::SetUp();
    Device.Add(V4L2_CID_BRIGHTNESS, {0, 255, 1, 128}, 50);
    Device.Add(V4L2_CID_CONTRAST, {0, 100, 1, 32}, 40);
    Device.Add(V4L2_CID_HUE, {-180, 180, 1, 0}, 1);
  }
  void StartOnTwin(const QByteArray& Values = {}) {
    Start();
    const int twin = CameraIndex(kTwin, 1);
    form.reset();
    WriteIni(QStringLiteral("[设置]\n摄像头=Twin camera\n摄像头编号=%1\n").arg(twin).toUtf8() + Values);
    form = std::make_unique<TWatchForm>();
    form->VW->OpenCameraDevice = [this](const std::string& Path) -> std::unique_ptr<IV4l2Device> {
      Opened.push_back(Path);
      return std::make_unique<TFakeV4l2Handle>(Device);
    };
    QCoreApplication::processEvents();  // the deferred start-up
  }
  TFakeV4l2Device Device;
  std::vector<std::string> Opened;
};

TEST_F(CameraPanelTest, StartUpShowsTheCameraRangesAndAppliesTheStoredValues) {
  StartOnTwin("亮度=70\n");
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  EXPECT_EQ(Opened.front(), kTwinNode);
  EXPECT_EQ(form->BrightnessUpDown->Max(), 255);
  EXPECT_EQ(form->BrightnessUpDown->Position(), 70);  // stored
  EXPECT_EQ(form->ContrastUpDown->Position(), 40);  // the camera's own
  EXPECT_EQ(form->HueUpDown->Min(), -180);
  EXPECT_EQ(Device.ValueOf(V4L2_CID_BRIGHTNESS), 70);
  EXPECT_TRUE(form->CameraImageGroupBox->isEnabled());
  EXPECT_TRUE(form->VW->EnabledWatch());
  EXPECT_FALSE(form->IniChange);
}

TEST_F(CameraPanelTest, AStepRestsDetectionForThreeSecondsFromTheFirstStep) {
  StartOnTwin();
  QTest::mouseClick(form->BrightnessUpDown->UpButton(), Qt::LeftButton);
  EXPECT_EQ(Device.ValueOf(V4L2_CID_BRIGHTNESS), 51);
  EXPECT_FALSE(form->VW->EnabledWatch());
  EXPECT_TRUE(form->IniChange);
  ASSERT_TRUE(form->LockTimer->Enabled());
  QTest::qWait(700);
  QTest::mouseClick(form->BrightnessUpDown->UpButton(), Qt::LeftButton);
  EXPECT_EQ(Device.ValueOf(V4L2_CID_BRIGHTNESS), 52);
  // Qt's coarse timers may move a deadline by 5 %: the margin allows for it.
  EXPECT_LE(form->LockTimer->RemainingMs(), 2450);
  form->LockTimer->Fire();
  EXPECT_TRUE(form->VW->EnabledWatch());
  EXPECT_FALSE(form->LockTimer->Enabled());
}

TEST_F(CameraPanelTest, DefaultsAndStepsWithoutWatching) {
  StartOnTwin();
  dynamic_cast<TButton*>(form->FindComponent("Button3"))->Click();  // pause
  form->CameraImageGroupBox->setEnabled(true);
  form->IniChange = false;
  const size_t writes = Device.Writes().size();
  QTest::mouseClick(form->ContrastUpDown->UpButton(), Qt::LeftButton);
  EXPECT_EQ(Device.Writes().size(), writes);  // nothing sent
  EXPECT_FALSE(form->LockTimer->Enabled());
  dynamic_cast<TButton*>(form->FindComponent("Button8"))->Click();
  EXPECT_EQ(form->BrightnessUpDown->Position(), 128);
  EXPECT_EQ(Device.ValueOf(V4L2_CID_BRIGHTNESS), 128);
  EXPECT_FALSE(form->IniChange);
}

TEST_F(SettingsFormTest, SavingBringsTheStartUpEntryInLineWithItsBox) {
  Start();
  const QString entry = folder.filePath("autostart/Qelvane迎客器.desktop");
  form->AutorunCheckBox->setChecked(true);
  form->SaveButton->Click();
  EXPECT_TRUE(QFile::exists(entry));
  Restart();
  EXPECT_TRUE(form->AutorunCheckBox->isChecked());

  // Unchecked and closed, answering No to saving: the entry goes all the same.
  form->MinTrayCheckBox->setChecked(false);
  form->AutorunCheckBox->setChecked(false);
  dialogs->Answers = {TModalResult::No};
  form->close();
  EXPECT_FALSE(QFile::exists(entry));
}

// A handler bound by name that throws.
class TThrowingHandlers : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE void Button1Click(QObject*) { throw std::runtime_error("摄像头坏了"); }
};

TEST_F(SettingsFormTest, ErrorInAHandlerRunFromAWidgetReachesTheOneHandler) {
  Start();
  TThrowingHandlers handlers;
  ASSERT_EQ(BindEvent(form->PauseButton, "OnClick", &handlers, "Button1Click"), TBindStatus::Ok);
  QTest::mouseClick(form->PauseButton, Qt::LeftButton);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::UnexpectedError) + QChar('\r') + "摄像头坏了");
  EXPECT_TRUE(terminated);
}

// Start-up reaches the window through its own posted event, not a bound handler.
TEST_F(SettingsFormTest, ErrorInTheDeferredStartUpReachesTheOneHandler) {
  TWatchForm::ExecutableFolder = []() -> QString { throw std::runtime_error("设置读不了"); };
  Start();
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_EQ(dialogs->Asked[0].Text, form->Message(TMessageText::UnexpectedError) + QChar('\r') + "设置读不了");
  EXPECT_TRUE(terminated);
  EXPECT_FALSE(form->StatusTimer->Enabled());
}

}  // namespace


#include "watch_form_settings_test.moc"

// The main window's alert sounds: which sound each choice plays and for how long, the
// buttons' states, the user's own file, and what reaches the sound output.
#include <QElapsedTimer>

#include <algorithm>
#include <thread>

#include "ExtCtrls.h"
#include "AlertSounds.h"
#include "SoundResources.h"
#include "WatchControl.h"
#include "detection_core_probe.h"
#include "wav_file.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;

namespace {

class SoundsFormTest : public WatchFormFixture {
 protected:
  void SetUp() override {
    WatchFormFixture::SetUp();
    out = QDir(folder.path()).filePath("out.wav");
    TWatchForm::SoundSink = ("wavenc ! filesink location=\"" + out + "\"").toStdString();
    StartWithoutCamera();
    form->SoundTimer->Fire();  // the first tick after start-up sets the controls for the choice
  }
  void Choose(TRadioButton* Button, bool Prelude = false, bool Cantonese = false) {
    Button->SetChecked(true);
    form->PreludeCheckBox->setChecked(Prelude);
    form->WelcomeCheckBox->setChecked(Cantonese);
  }
  // "试播", and the posted start it leads to.
  void Test() {
    form->TestSoundButton->Click();
    QCoreApplication::processEvents();
  }
  QString WriteFile(const char* Name, const QByteArray& Bytes) {
    const QString path = QDir(folder.path()).filePath(Name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return path;
  }
  // An output that plays in real time, as a sound card does, with no delay of its own.
  void UseRealTimeOutput() {
    form.reset();
    TWatchForm::SoundSink = "fakesink sync=true";
    StartWithoutCamera();
    form->SoundTimer->Fire();
  }
  // An alarm of a visitor who went the given way, raised on another thread as the
  // streaming thread does; then the posted start of its sound.
  void Alarm(TDoorPassage Passage) {
    TDetectionCoreProbe(form->VW->Core()).Passage = Passage;
    std::thread streaming([this] { form->VW->FVideoAlterEvent(form->VW->Core()); });
    streaming.join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  QString out;
};

// Through an output that plays in real time, each choice is heard for its interval, or to its
// end when its file is shorter; SoundTimer's first event, an interval after the start, does
// not end a sound the output has not yet played that long.
TEST_F(SoundsFormTest, EachChoicePlaysItsSoundForItsTime) {
  UseRealTimeOutput();
  struct {
    const char* name;
    TRadioButton* TWatchForm::*button;
    bool prelude, cantonese;
    int count;
    int timer2Ms;
    double heardMs;  // 0: stopped by hand before its end
  } const cases[] = {
      {"greeting", &TWatchForm::WelcomeButton, false, false, 0, 1000, 999.5},
      {"Cantonese greeting, cut as designed", &TWatchForm::WelcomeButton, false, true, 0, 1018, 1018},
      {"prelude and greeting", &TWatchForm::WelcomeButton, true, false, 0, 2680, 2680},
      {"prelude and Cantonese greeting", &TWatchForm::WelcomeButton, true, true, 0, 2760, 2760},
      {"door bell three times", &TWatchForm::DingdangButton, false, false, 3, 3090, 3090},
      {"door bell ten times", &TWatchForm::DingdangButton, false, false, 10, 10300, 0},
      {"music", &TWatchForm::MusicButton, false, false, 0, 1670, 1670},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(form.get()->*c.button, c.prelude, c.cantonese);
    if (c.count) form->DingDangCountUpDown->SetPosition(c.count);
    Test();
    EXPECT_TRUE(form->Sounds().Playing());
    // SoundTimer runs once the sound has started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->SoundTimer->Enabled(); }, 5000));
    QElapsedTimer sounding;
    sounding.start();
    EXPECT_EQ(form->SoundTimer->Interval(), c.timer2Ms);
    EXPECT_FALSE(form->TestSoundButton->isEnabled());
    EXPECT_TRUE(form->StopSoundButton->isEnabled());
    form->SoundTimer->Fire();  // long before the output has played the interval
    EXPECT_TRUE(form->Sounds().Playing());
    EXPECT_TRUE(form->SoundTimer->Enabled());
    EXPECT_TRUE(form->StopSoundButton->isEnabled());
    if (c.heardMs == 0) {
      form->StopSoundButton->Click();
    } else {
      // The interval's end, or the sound's, stops it (the looping bell too) and returns to idle.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !form->StopSoundButton->isEnabled(); }, c.timer2Ms + 3000));
      EXPECT_NEAR(double(sounding.elapsed()), c.heardMs, 150.0);
      EXPECT_FALSE(form->SoundTimer->Enabled());
      EXPECT_TRUE(form->TestSoundButton->isEnabled());
    }
    ASSERT_TRUE(form->Sounds().Player().Wait(std::chrono::seconds(5)));
  }
}

TEST_F(SoundsFormTest, GreetingReachesTheOutputWhole) {
  Choose(form->WelcomeButton, true, false);
  Test();
  ASSERT_TRUE(form->Sounds().Player().Wait(std::chrono::seconds(10)));
  const test::TWavFile wav = test::ReadWav(out.toStdString());
  ASSERT_TRUE(wav.Valid);
  EXPECT_NEAR(wav.FramesMs(), 2683.4, 30.0);
}

TEST_F(SoundsFormTest, AnotherAlarmDuringTheGreetingStartsItAgain) {
  UseRealTimeOutput();
  Choose(form->WelcomeButton, true, false);
  Test();
  QTest::qWait(600);
  Test();
  EXPECT_TRUE(form->Sounds().Playing());
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->SoundTimer->Enabled(); }, 5000));
  EXPECT_GE(form->SoundTimer->RemainingMs(), 2500);  // the full interval again
  EXPECT_TRUE(form->StopSoundButton->isEnabled());
}

// An output slow to start (each buffer held 400 ms on its way to the sink): SoundTimer waits
// for the sound and then gives it its whole interval, the looping bell as the greeting.
TEST_F(SoundsFormTest, Timer2CountsFromTheSoundsStartNotFromTheRequest) {
  form.reset();
  TWatchForm::SoundSink = "identity sleep-time=400000 ! fakesink";
  StartWithoutCamera();
  for (TRadioButton* button : {form->WelcomeButton, form->DingdangButton}) {
    Choose(button, true);
    Test();
    const int interval = form->SoundTimer->Interval();
    QTest::qWait(150);
    EXPECT_FALSE(form->SoundTimer->Enabled()) << "counted from the request";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->SoundTimer->Enabled(); }, 5000));
    EXPECT_GE(form->SoundTimer->RemainingMs(), interval - 150);
    form->StopSoundButton->Click();
  }
}

// An output that fails: nothing is heard, and SoundTimer still brings the buttons back. The
// failure is said once in the event list, with the media system's reason, until a sound
// plays again; "试播" shows it in a notice, an alarm does not.
TEST_F(SoundsFormTest, ASoundThatCannotStartIsSaidOnceAndStillEndsItsTime) {
  form.reset();
  TWatchForm::SoundSink = "no-such-sink-element";
  StartWithoutCamera();
  form->SoundTimer->Fire();
  Choose(form->WelcomeButton);
  const QString said = form->Message(TMessageText::CannotPlaySound);
  const auto failureLines = [&] {
    const QStringList lines = LogTexts();
    return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(said); });
  };
  Test();
  EXPECT_TRUE(form->StopSoundButton->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->SoundTimer->Enabled(); }, 5000));
  EXPECT_FALSE(form->Sounds().Playing());
  ASSERT_EQ(failureLines(), 1);
  ASSERT_EQ(dialogs->Asked.size(), 1u);
  EXPECT_TRUE(dialogs->Asked[0].Text.startsWith(said));
  EXPECT_GT(dialogs->Asked[0].Text.size(), said.size()) << "the reason";
  form->SoundTimer->Fire();
  EXPECT_FALSE(form->StopSoundButton->isEnabled());
  EXPECT_TRUE(form->TestSoundButton->isEnabled());

  form->PostStartSound();  // an alarm
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->SoundTimer->Enabled(); }, 5000));
  EXPECT_EQ(failureLines(), 1) << "said once";
  EXPECT_EQ(dialogs->Asked.size(), 1u) << "no box for an alarm";
}

TEST_F(SoundsFormTest, SilenceAndAMissingFilePlayNothingButShowPlaying) {
  Choose(form->NotSoundRadioButton);
  form->UpdateSoundControls();
  EXPECT_FALSE(form->TestSoundButton->isEnabled());
  EXPECT_EQ(form->SoundRadioGroup->ItemIndex(), 4);
  form->PostStartSound();  // an alarm
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->Sounds().Playing());
  EXPECT_FALSE(form->SoundTimer->Enabled());
  EXPECT_TRUE(form->StopSoundButton->isEnabled());

  Choose(form->CustomSoundButton);
  form->SoundFileNameEdit->setText(QDir(folder.path()).filePath("missing.wav"));
  form->UpdateSoundControls();
  EXPECT_FALSE(form->TestSoundButton->isEnabled());
  EXPECT_TRUE(form->SoundFileNameEdit->isEnabled());
  form->PostStartSound();
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->Sounds().Playing());
  EXPECT_NE(form->CustomSoundPlayer->Mode(), TMediaPlayer::mpPlaying);
  EXPECT_TRUE(form->StopSoundButton->isEnabled());
}

// A folder named as the sound file is no file: "试播" is not offered and an alarm plays
// nothing, as for a missing file.
TEST_F(SoundsFormTest, AFolderIsNoSoundFile) {
  const QString wav = QDir(folder.path()).filePath("sounds.wav");
  ASSERT_TRUE(QDir().mkpath(wav));
  Choose(form->CustomSoundButton);
  form->UpdateSoundControls();
  form->SoundFileNameEdit->setText(wav);
  EXPECT_FALSE(form->TestSoundButton->isEnabled());
  form->UpdateSoundControls();
  EXPECT_FALSE(form->TestSoundButton->isEnabled());
  form->PostStartSound();
  QCoreApplication::processEvents();
  EXPECT_EQ(form->CustomSoundPlayer->Mode(), TMediaPlayer::mpNotReady);
  EXPECT_EQ(LogTexts().size(), 1) << "nothing said";
}

TEST_F(SoundsFormTest, SystemSoundLeavesTheButtonsAsTheyAre) {
  Choose(form->SysSoundButtun);
  form->UpdateSoundControls();
  EXPECT_EQ(form->SoundRadioGroup->ItemIndex(), 3);
  EXPECT_FALSE(form->WelcomeCheckBox->isEnabled());
  Test();
  EXPECT_TRUE(form->TestSoundButton->isEnabled());
  EXPECT_FALSE(form->StopSoundButton->isEnabled());
  EXPECT_FALSE(form->SoundTimer->Enabled());
}

TEST_F(SoundsFormTest, UsersFileChosenPlaysAtOnceAndStopReturnsToIdle) {
  const QString file = WriteFile("tone.wav", [] {
    const std::vector<std::uint8_t> bytes = test::ToneWav(22050, 3000, 440);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }());
  Choose(form->CustomSoundButton);
  form->UpdateSoundControls();
  form->IniChange = false;
  dialogs->Choices = {file};
  form->CustomSoundFileButton->click();
  EXPECT_EQ(form->SoundFileNameEdit->text(), file);
  EXPECT_TRUE(form->IniChange);
  QCoreApplication::processEvents();  // the posted start
  EXPECT_EQ(form->CustomSoundPlayer->Mode(), TMediaPlayer::mpPlaying);
  EXPECT_TRUE(form->StopSoundButton->isEnabled());
  EXPECT_EQ(dialogs->DialogTitles.size(), 1);

  form->StopSoundButton->Click();
  EXPECT_NE(form->CustomSoundPlayer->Mode(), TMediaPlayer::mpPlaying);
  EXPECT_FALSE(form->StopSoundButton->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->TestSoundButton->isEnabled(); }, 3000));
}

// One coming in, or whose way is not known, is greeted; one going out is thanked, in
// Cantonese with the Cantonese greeting (THANKSC is 1000 ms long, WELCOMEC 1187 ms).
TEST_F(SoundsFormTest, OneGoingOutIsThankedTheOthersGreeted) {
  const struct {
    TDoorPassage passage;
    double ms;
  } cases[] = {{TDoorPassage::In, 1187.1}, {TDoorPassage::Out, 1000.0}, {TDoorPassage::Unknown, 1187.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(DoorPassageName(c.passage));
    Choose(form->WelcomeButton, false, true);
    Alarm(c.passage);
    ASSERT_TRUE(form->Sounds().Player().Wait(std::chrono::seconds(10)));
    const test::TWavFile wav = test::ReadWav(out.toStdString());
    ASSERT_TRUE(wav.Valid);
    EXPECT_NEAR(wav.FramesMs(), c.ms, 30.0);
    form->StopSoundButton->Click();
    QFile::remove(out);
  }
}

// The greeting's Cantonese switched on and off between one coming in and one going out: each
// alarm plays the file of the language chosen at its moment, the very file.
TEST_F(SoundsFormTest, TheLanguageSwitchedBetweenAnInAndAnOutIsFollowed) {
  const struct {
    TDoorPassage passage;
    bool cantonese;
    const char* file;
  } steps[] = {{TDoorPassage::In, false, "WELCOME"},  {TDoorPassage::Out, true, "THANKSC"},
               {TDoorPassage::In, true, "WELCOMEC"},  {TDoorPassage::Out, false, "THANKS"},
               {TDoorPassage::Out, true, "THANKSC"},  {TDoorPassage::In, false, "WELCOME"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.file);
    Choose(form->WelcomeButton, false, step.cantonese);
    Alarm(step.passage);
    ASSERT_TRUE(form->Sounds().Player().Wait(std::chrono::seconds(10)));
    const test::TWavFile heard = test::ReadWav(out.toStdString());
    const test::TWavFile file = test::ParseWav(*FindWaveResource(step.file));
    ASSERT_TRUE(heard.Valid);
    EXPECT_EQ(heard.Rate, file.Rate);
    // The sound's samples, the end that SoundTimer may cut aside.
    const std::size_t n = std::min(heard.Data.size(), file.Data.size()) / 2;
    EXPECT_TRUE(n > 0 && std::equal(heard.Data.begin(), heard.Data.begin() + static_cast<std::ptrdiff_t>(n), file.Data.begin()));
    form->StopSoundButton->Click();
    QFile::remove(out);
  }
}

// "不播放" leaves one going out unsounded while one coming in is still greeted; "自定义"
// plays the file chosen for leaving, not the greeting's.
TEST_F(SoundsFormTest, LeavingSilentOrWithItsOwnFile) {
  const QString greeting = WriteFile("hello.wav", QByteArray());
  const QString bye = WriteFile("bye.wav", [] {
    const std::vector<std::uint8_t> bytes = test::ToneWav(22050, 3000, 440);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }());
  Choose(form->WelcomeButton);
  form->LeaveSoundComboBox->setCurrentIndex(1);  // 不播放
  form->LeaveSoundComboBoxChange(form->LeaveSoundComboBox);
  EXPECT_TRUE(form->IniChange);
  Alarm(TDoorPassage::Out);
  EXPECT_FALSE(form->Sounds().Playing());
  EXPECT_FALSE(form->StopSoundButton->isEnabled());
  Alarm(TDoorPassage::In);
  EXPECT_TRUE(form->Sounds().Playing());
  form->StopSoundButton->Click();

  // Picking "自定义" asks for the file at once.
  form->SoundFileNameEdit->setText(greeting);
  dialogs->Choices = {bye};
  form->LeaveSoundComboBox->setCurrentIndex(2);
  form->LeaveSoundComboBoxChange(form->LeaveSoundComboBox);
  EXPECT_TRUE(form->LeaveSoundFileButton->isEnabled());
  EXPECT_EQ(form->ExtensionSettings().LeaveSoundFile, bye.toStdString());
  Alarm(TDoorPassage::Out);
  EXPECT_EQ(form->CustomSoundPlayer->FileName(), bye);
  EXPECT_EQ(form->CustomSoundPlayer->Mode(), TMediaPlayer::mpPlaying);
  form->StopSoundButton->Click();
}

// The file for one going out, as the greeting's: one that cannot be read (none chosen, gone
// since, a folder) plays nothing and fails the visit's greeting with why; text named .wav is
// said in the list, and the controls rest; a name with spaces, quotes and Chinese plays.
TEST_F(SoundsFormTest, LeavingFileThatCannotBePlayedFailsTheGreeting) {
  struct TGreeted : IAlarmCycleListener {
    std::string Outcome, Error;
    void CycleGreeted(const TAlarmCycle& Cycle) override {
      Outcome = GreetingName(Cycle.Greeting);
      Error = Cycle.GreetingError;
    }
  } greeted;
  form->AlarmCycles().AddListener(&greeted);
  const QString tone = WriteFile("再见 \"bye\" 'x'.wav", [] {
    const std::vector<std::uint8_t> bytes = test::ToneWav(22050, 3000, 440);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }());
  const QString text = WriteFile("notes.wav", "no sound at all\n");
  const QString gone = QDir(folder.path()).filePath("gone.wav");
  const struct {
    const char* name;
    QString file;
    const char* outcome;
    QString error;  // empty: any text of the media system
    QString line;   // the list's last line; empty: the alarm's own
  } cases[] = {{"no file chosen", QString(), "failed", "cannot read ", {}},
               {"a file gone since", gone, "failed", "cannot read " + gone, {}},
               {"a folder", folder.path(), "failed", "cannot read " + folder.path(), {}},
               {"text named .wav", text, "failed", {}, form->Message(TMessageText::CannotPlaySoundFile) + text + ": "},
               {"spaces, quotes and Chinese", tone, "played", "", {}}};
  Choose(form->WelcomeButton);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TExtensionSettings settings = form->ExtensionSettings();
    settings.LeaveSound = TLeaveSound::Custom;
    settings.LeaveSoundFile = c.file.toStdString();
    form->ShowExtensionSettings(settings);
    greeted = {};
    form->AlarmCycles().AlterChanged(asBegin, 9);
    form->AlarmCycles().AlterChanged(asAlter, 9);
    Alarm(TDoorPassage::Out);
    EXPECT_EQ(greeted.Outcome, c.outcome);
    if (c.error.isEmpty() && greeted.Outcome == "failed") {
      EXPECT_FALSE(greeted.Error.empty());
    } else {
      EXPECT_EQ(greeted.Error, c.error.toStdString());
    }
    const bool plays = greeted.Outcome == "played";
    EXPECT_EQ(form->CustomSoundPlayer->Mode() == TMediaPlayer::mpPlaying, plays);
    if (plays) {
      EXPECT_EQ(form->CustomSoundPlayer->FileName(), c.file);
    }
    const QString line = c.line.isEmpty() ? QStringLiteral("*") : c.line;
    EXPECT_TRUE(LogTexts().last().startsWith(line)) << LogTexts().last().toStdString();
    form->AlarmCycles().AlterChanged(asEnd, 0);
    form->StopSoundButton->Click();
  }
  form->AlarmCycles().RemoveListener(&greeted);
}

TEST_F(SoundsFormTest, FileTheMediaSystemCannotPlayIsSaidAndWatchingGoesOn) {
  const QString file = WriteFile("broken.mp3", QByteArray(4000, '\x5a'));
  Choose(form->CustomSoundButton);
  form->SoundFileNameEdit->setText(file);
  form->PostStartSound();
  QCoreApplication::processEvents();
  EXPECT_FALSE(terminated);
  EXPECT_TRUE(dialogs->Asked.empty());
  ASSERT_EQ(LogTexts().size(), 2);
  // The line of its own label, then the file and the media system's text.
  const QString line = LogTexts()[1];
  EXPECT_TRUE(line.startsWith(form->Message(TMessageText::CannotPlaySoundFile) + file + ": ")) << line.toStdString();
  EXPECT_GT(line.size(), (form->Message(TMessageText::CannotPlaySoundFile) + file + ": ").size()) << line.toStdString();
  EXPECT_FALSE(form->StopSoundButton->isEnabled());
  EXPECT_TRUE(form->TestSoundButton->isEnabled());
}

TEST_F(SoundsFormTest, UsersClickOnAnOptionMarksTheSettingsAndStops) {
  Choose(form->WelcomeButton);
  Test();
  ASSERT_TRUE(form->Sounds().Playing());
  form->MainPageControl->SetActivePage(form->FindComponent("WaveTabSheet")->Object());
  form->activateWindow();
  form->MusicButton->setFocus();
  QTest::mouseClick(form->MusicButton, Qt::LeftButton, {}, QPoint(6, form->MusicButton->height() / 2));
  EXPECT_TRUE(form->MusicButton->isChecked());
  EXPECT_TRUE(form->IniChange);
  EXPECT_EQ(form->SoundRadioGroup->ItemIndex(), 2);
  EXPECT_TRUE(form->Sounds().Player().Wait(std::chrono::seconds(5)));
  EXPECT_TRUE(form->TestSoundButton->isEnabled());
  EXPECT_FALSE(form->StopSoundButton->isEnabled());
}

// The whole road: the scripted visitor walks in, the window reacts and greets.
TEST_F(SoundsFormTest, VisitorOnTheVirtualCameraIsGreeted) {
  form.reset();
  WriteIni("[设置]\n摄像头=Qelvane虚拟摄像头\n只显示警报信息=0\n启动时最小化到托盘=0\n");
  Start();
  const int camera = CameraIndex(kVirtualCameraName);
  ASSERT_GE(camera, 0);
  form.reset();
  WriteIni(QStringLiteral("[设置]\n摄像头=Qelvane虚拟摄像头\n摄像头编号=%1\n只显示警报信息=0\n").arg(camera).toUtf8());
  Start();
  ASSERT_EQ(form->VW->WatchState(), wsWatch);
  QStringList colours;
  const TStateEvent change = form->VW->OnAlterChange;
  form->VW->OnAlterChange = [&](int State) {
    change(State);
    colours << GetProperty(form->AlterStatePanel, "Brush.Color").toString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return LogTexts().contains(form->Message(TMessageText::AlarmOver)); }, 30000))
      << LogTexts().join(", ").toStdString();
  const QStringList log = LogTexts();
  const qsizetype begin = log.indexOf(form->Message(TMessageText::ChangeFound));
  ASSERT_GE(begin, 0);
  EXPECT_TRUE(log[begin + 1].startsWith("*警报!")) << log[begin + 1].toStdString();
  EXPECT_EQ(log.mid(begin + 2, 2), (QStringList{form->Message(TMessageText::Locked), form->Message(TMessageText::AlarmOver)}));
  EXPECT_EQ(colours.mid(0, 4), (QStringList{"clFuchsia", "clRed", "clFuchsia", "clLime"}));
  EXPECT_EQ(form->AlarmCountLabel->Caption(), "1");
  form->AlterStateTimer->Fire();
  EXPECT_EQ(GetProperty(form->AlterStatePanel, "Brush.Color").toString(), "clGreen");
  // The greeting with its music prelude, as designed, went to the sound output whole.
  ASSERT_TRUE(form->Sounds().Player().Wait(std::chrono::seconds(10)));
  const test::TWavFile wav = test::ReadWav(out.toStdString());
  ASSERT_TRUE(wav.Valid);
  EXPECT_NEAR(wav.FramesMs(), 2683.4, 30.0);
}

}  // namespace


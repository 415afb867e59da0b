// The main window's alert sounds through a real sound server: a PulseAudio server of the
// test's own, heard from its null sink's monitor. Every sound is heard as long as its file,
// the first one after start-up and a while of idle output included, however long the
// output takes to start; the thanks to one going out too.
#include <QElapsedTimer>

#include <iostream>
#include <thread>

#include "AlertSounds.h"
#include "SoundResources.h"
#include "WatchControl.h"
#include "detection_core_probe.h"
#include "pulse_server_fixture.h"
#include "wav_file.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;

namespace {

// Louder than the 8-bit greeting's step of dither, also after the server's conversion.
constexpr double kLevel = 0.02;
// Longer than the pause between the prelude and the voice, and between two rings of the
// bell; shorter than the quiet between two alarms.
constexpr double kGapMs = 400;
constexpr int kApartMs = 1000;

class PulseSoundsTest : public WatchFormFixture {
 protected:
  void SetUp() override {
    WatchFormFixture::SetUp();
    const QString why = server.Start();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    qputenv("PULSE_SERVER", server.Address().toUtf8());
    clock.start();
    ASSERT_TRUE(recorder.Start(server.Address(), clock, test::TMonitorRecorder::kServersLatency))
        << "parec records nothing";
    TWatchForm::SoundSink = TWavePlayer::kDefaultSink;
  }
  void TearDown() override {
    WatchFormFixture::TearDown();
    qunsetenv("PULSE_SERVER");
  }

  struct TAsked {
    const char* name;
    double atMs;
  };
  // An alarm: the window posts itself the start of the sound.
  void Alarm(const char* Name) {
    asked.push_back({Name, double(clock.nsecsElapsed()) / 1e6});
    form->PostStartSound();
  }
  // An alarm of a visitor who went the given way, raised on another thread as the streaming
  // thread does: the window posts itself the greeting, or the thanks of one going out.
  void Alarm(const char* Name, TDoorPassage Passage) {
    TDetectionCoreProbe(form->VW->Core()).Passage = Passage;
    asked.push_back({Name, double(clock.nsecsElapsed()) / 1e6});
    std::thread streaming([this] { form->VW->FVideoAlterEvent(form->VW->Core()); });
    streaming.join();
  }
  void Choose(TRadioButton* Button, bool Prelude = false, bool Cantonese = false) {
    Button->SetChecked(true);
    form->PreludeCheckBox->setChecked(Prelude);
    form->WelcomeCheckBox->setChecked(Cantonese);
  }
  // Waits until the window is back to idle ("停止" off), then a while, so that the sounds
  // heard stand apart.
  void WaitForTheEnd() {
    WaitUntilIdle();
    QTest::qWait(kApartMs);
  }
  // Waits until the window is back to idle, and not a moment more.
  void WaitUntilIdle() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->StopSoundButton->isEnabled(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->StopSoundButton->isEnabled(); }, 15000));
  }
  // Each sound asked for is heard as long as its file sounds.
  void ExpectEachHeardWhole() {
    const auto heard = Heard();
    ASSERT_EQ(heard.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
      const auto [from, to] = heard[i];
      const auto [fileFrom, fileTo] = SoundOfFile(asked[i].name);
      SCOPED_TRACE(std::string(asked[i].name) + " #" + std::to_string(i + 1));
      std::cout << asked[i].name << ": heard about " << from - asked[i].atMs << " ms after the alarm, for "
                << to - from << " ms; its file sounds for " << fileTo - fileFrom << " ms\n";
      // The end of the voice is heard: the sound was not stopped before its file's end.
      EXPECT_NEAR(to - from, fileTo - fileFrom, 30);
    }
  }
  // The sounds heard so far, once the monitor has caught up.
  std::vector<std::pair<double, double>> Heard() {
    QTest::qWait(2500);
    return recorder.Sounds(kLevel, kGapMs);
  }
  // Where the sound of a file is, in ms from its start.
  static std::pair<double, double> SoundOfFile(const char* Name) {
    const test::TWavFile wav = test::ParseWav(*FindWaveResource(Name));
    return {wav.FirstAboveMs(kLevel), wav.LastAboveMs(kLevel)};
  }

  test::TPulseServer server;
  QElapsedTimer clock;
  test::TMonitorRecorder recorder;
  std::vector<TAsked> asked;
};

TEST_F(PulseSoundsTest, EveryGreetingIsHeardWholeTheFirstIncluded) {
  StartWithoutCamera();
  // The shop is quiet for a while after start-up: the server's sink has had nothing to play.
  Choose(form->WelcomeButton, true, false);
  QTest::qWait(8000);
  Alarm("MWELCOME");
  WaitForTheEnd();
  Alarm("MWELCOME");
  WaitForTheEnd();
  const std::tuple<bool, bool, const char*> others[] = {
      {false, false, "WELCOME"}, {false, true, "WELCOMEC"}, {true, true, "MWELCOMEC"}};
  for (const auto& [prelude, cantonese, name] : others) {
    Choose(form->WelcomeButton, prelude, cantonese);
    Alarm(name);
    WaitForTheEnd();
  }
  ExpectEachHeardWhole();
}

// One going out is thanked whole, in Mandarin and in Cantonese as the greeting is: the first
// sound after start-up and a while of idle, and a thanks asked for the moment a greeting ends.
TEST_F(PulseSoundsTest, OneGoingOutIsThankedWholeTheFirstIncluded) {
  StartWithoutCamera();
  Choose(form->WelcomeButton, false, false);
  QTest::qWait(8000);
  Alarm("THANKS", TDoorPassage::Out);
  WaitForTheEnd();
  Choose(form->WelcomeButton, false, true);
  Alarm("THANKSC", TDoorPassage::Out);
  WaitForTheEnd();
  // One comes in, another goes out just after the greeting.
  Choose(form->WelcomeButton, false, false);
  Alarm("WELCOME", TDoorPassage::In);
  WaitUntilIdle();
  Alarm("THANKS", TDoorPassage::Out);
  WaitForTheEnd();
  Choose(form->WelcomeButton, false, true);
  Alarm("WELCOMEC", TDoorPassage::In);
  WaitUntilIdle();
  Alarm("THANKSC", TDoorPassage::Out);
  WaitForTheEnd();
  ExpectEachHeardWhole();
}

// The door bell rings its count, the last ring whole, though its loop is stopped by SoundTimer;
// its alarm comes right after start-up, while the output is still being opened.
TEST_F(PulseSoundsTest, TheDoorBellRingsItsCountWhole) {
  StartWithoutCamera();
  Choose(form->DingdangButton);
  form->SoundTimer->Fire();  // the controls for the choice, as the first tick after start-up does
  form->DingDangCountUpDown->SetPosition(3);
  Alarm("DINGDANG");
  WaitForTheEnd();
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), 1u);
  const auto [from, to] = heard[0];
  const auto [ringFrom, ringTo] = SoundOfFile("DINGDANG");
  const test::TWavFile ring = test::ParseWav(*FindWaveResource("DINGDANG"));
  EXPECT_NEAR(to - from, 2 * ring.DataMs() + ringTo - ringFrom, 30);
}

}  // namespace

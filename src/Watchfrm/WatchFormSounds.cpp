// The alert sounds: a built-in greeting, door bell or music clip timed by SoundTimer, the
// desktop's default sound, or the user's own file through the media player; and the
// enabling of the sound controls for the choice and the playing state.
#include <QCoreApplication>

#include <exception>
#include <utility>

#include "AlertSounds.h"
#include "Application.h"
#include "Logging.h"
#include "MediaBackend.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

// How long each built-in sound lasts, in milliseconds of SoundTimer.
struct TGreeting {
  const char* Resource;
  int Ms;
};
constexpr TGreeting kGreetings[2][2] = {  // [prelude][cantonese]
    {{"WELCOME", 1000}, {"WELCOMEC", 1018}},
    {{"MWELCOME", 2680}, {"MWELCOMEC", 2760}}};
// The thanks to one going out, Mandarin or Cantonese as the greeting is.
constexpr TGreeting kThanks[2] = {{"THANKS", 1000}, {"THANKSC", 1018}};
constexpr int kRingMs = 1030;
constexpr int kMusicMs = 1670;
// SoundTimer ends a built-in sound within this of its interval: the played time is read
// every few milliseconds on the sound thread.
constexpr int kPlayedToleranceMs = 5;
// While the output has played nothing yet, SoundTimer looks again this often.
constexpr int kAwaitOutputMs = 50;
// An output that has not played the interval this long after the sound started is taken as
// stuck, and the sound ends anyway.
constexpr int kOutputStallLimitMs = 5000;

}  // namespace

std::string TWatchForm::SoundSink = TWavePlayer::kDefaultSink;

void TWatchForm::CreateSoundPlayers() {
  FSounds = std::make_unique<TAlertSounds>(SoundSink);
  FSounds->OnStarted = [this](int AgoMs) {
    Guarded([&] {
      TimedSoundStarted(AgoMs);
      GreetingSoundStarted();
      SoundOutputReported();
    });
  };
  FSounds->OnEnded = [this](bool, const QString&) { Guarded([&] { TimedSoundEnded(); }); };
  SoundTimer->SetPrecise(true);  // its intervals end a few tens of milliseconds after the sound
  UseGstMediaBackend(*CustomSoundPlayer, SoundSink);
}

TAlertSounds& TWatchForm::Sounds() { return *FSounds; }

void TWatchForm::StopMediaPlayer() {
  if (CustomSoundPlayer->Mode() == TMediaPlayer::mpPlaying) CustomSoundPlayer->Stop();
}

void TWatchForm::WMStartSound() {
  StopMediaPlayer();
  if (CustomSoundPlayer->Mode() == TMediaPlayer::mpOpen) CustomSoundPlayer->Close();
  StopWaveSound();
  FSoundFromTest = std::exchange(FSoundTestAsked, false);
  if (std::exchange(FLeaveSoundAsked, false)) return StartLeaveSound();
  if (SysSoundButtun->isChecked()) {
    FSounds->PlaySystemSound();
    // The theme's sound tells when it plays; the window system's beep sounds at once.
    return FSounds->Playing() ? GreetingSoundAwaited() : GreetingSoundReported(TGreetingOutcome::Played);
  }
  TestSoundButton->setEnabled(false);
  StopSoundButton->setEnabled(true);

  const QString file = SoundFileNameEdit->text();
  if (CustomSoundButton->isChecked() && IsReadableSoundFile(file)) return PlaySoundFile(file);

  SoundTimer->SetEnabled(false);
  if (WelcomeButton->isChecked()) {
    const TGreeting& g = kGreetings[PreludeCheckBox->isChecked()][WelcomeCheckBox->isChecked()];
    SoundTimer->SetInterval(g.Ms);
    StartTimedSound(QString::fromLatin1(g.Resource), false);
  }
  if (DingdangButton->isChecked()) {
    SoundTimer->SetInterval(DingDangCountUpDown->Position() * kRingMs);
    StartTimedSound(QStringLiteral("DINGDANG"), true);
  }
  if (MusicButton->isChecked()) {
    SoundTimer->SetInterval(kMusicMs);
    StartTimedSound(QStringLiteral("MUSIC"), false);
  }
  if (FSoundTimerAwaitsSound) return GreetingSoundAwaited();
  GreetingSoundReported(TGreetingOutcome::Failed, CustomSoundButton->isChecked() ? "cannot read " + file : "no such sound");
}

void TWatchForm::PlaySoundFile(const QString& File) {
  CustomSoundPlayer->SetFileName(File);
  try {
    CustomSoundPlayer->Open();
  } catch (const std::exception& e) {
    // A file the media system cannot play is said once in the list; watching goes on.
    qCWarning(lcSound) << "cannot play" << File << ":" << e.what();
    AddErrorLine(Message(TMessageText::CannotPlaySoundFile) + File + QStringLiteral(": ") +
                 QString::fromUtf8(e.what()));
    UpdateSoundControls();
    GreetingSoundReported(TGreetingOutcome::Failed, QString::fromUtf8(e.what()));
    return;
  }
  CustomSoundPlayer->Play();
  GreetingSoundReported(TGreetingOutcome::Played);  // opened: the file plays
}

// One going out: the thanks in the greeting's language, or the user's file ("不播放" posts
// no sound at all).
void TWatchForm::StartLeaveSound() {
  TestSoundButton->setEnabled(false);
  StopSoundButton->setEnabled(true);
  if (LeaveSound() == TLeaveSound::Custom) {
    if (IsReadableSoundFile(FLeaveSoundFile)) return PlaySoundFile(FLeaveSoundFile);
    return GreetingSoundReported(TGreetingOutcome::Failed, "cannot read " + FLeaveSoundFile);
  }
  SoundTimer->SetEnabled(false);
  const TGreeting& thanks = kThanks[WelcomeCheckBox->isChecked()];
  SoundTimer->SetInterval(thanks.Ms);
  StartTimedSound(QString::fromLatin1(thanks.Resource), false);
  if (FSoundTimerAwaitsSound) return GreetingSoundAwaited();
  GreetingSoundReported(TGreetingOutcome::Failed, "no such sound");
}

void TWatchForm::StopWaveSound() {
  FSounds->Stop();
  FSoundTimerAwaitsSound = false;
  FTimedSoundOut = false;
}

// SoundTimer's interval is how much of the sound is heard. Opening the output and prerolling
// take a while after the request, and a sound server or a headset plays the first sample a
// while after the pipeline runs; so the timer first fires an interval after the sound
// started, and Timer2Timer then waits on until the output has played that much.
void TWatchForm::StartTimedSound(const QString& Name, bool Loop) {
  qCDebug(lcSound).noquote() << "asked for" << Name;
  FSoundTimerAwaitsSound = FSounds->PlayResource(Name, Loop);
  FTimedSoundOut = FSoundTimerAwaitsSound;
  FTimedSoundLoops = Loop;
  FTimedSoundSince.start();
  if (!FSoundTimerAwaitsSound) SoundTimer->SetEnabled(true);  // nothing to wait for
}

void TWatchForm::TimedSoundStarted(int AgoMs) {
  if (!FSoundTimerAwaitsSound) return;  // the desktop's default sound, which SoundTimer does not time
  FSoundTimerAwaitsSound = false;
  const qint64 askedMs = FTimedSoundSince.restart() - AgoMs;
  qCDebug(lcSound) << "started" << askedMs << "ms after it was asked for; plays for" << SoundTimer->Interval() << "ms";
  SoundTimer->EnableSince(AgoMs);
}

// The output took the sound, or could not (no sound device, a server that refuses it): a
// failure is said once in the event list until a sound plays again, and shown to whoever
// pressed "试播", with the media system's reason.
void TWatchForm::SoundOutputReported() {
  const TWaveOutcome outcome = FSounds->Player().Outcome();
  const bool test = std::exchange(FSoundFromTest, false);
  if (outcome.State != TWaveOutcome::Failed) {
    FSoundFailureSaid = false;
    return;
  }
  const QString text = Message(TMessageText::CannotPlaySound) + QString::fromStdString(outcome.ErrorText);
  if (!std::exchange(FSoundFailureSaid, true)) AddErrorLine(text);
  if (test)
    Dialogs().MessageBox(FaceWindow(), text, Message(TMessageText::NoticeTitle), TMsgButtons::Ok, TMsgIcon::Warning);
}

// The sound played to its end before its interval (the greeting's file is a little shorter),
// or the output broke off: SoundTimer's end comes now.
void TWatchForm::TimedSoundEnded() {
  if (!FTimedSoundOut) return;
  qCDebug(lcSound) << "ended by itself after" << FSounds->PlayedMs() << "ms played";
  FTimedSoundOut = false;
  if (SoundTimer->Enabled()) Timer2Timer(SoundTimer);
}

// How long SoundTimer still waits for the output to play the interval; 0 when the sound
// is to end now.
int TWatchForm::TimedSoundLeftMs() const {
  if (!FTimedSoundOut || !FTimedSoundSince.isValid() || !FSounds->Playing()) return 0;
  const int interval = SoundTimer->Interval();
  if (FTimedSoundSince.elapsed() >= interval + kOutputStallLimitMs) return 0;
  const int played = FSounds->PlayedMs();
  if (played < 0) return kAwaitOutputMs;
  // A sound no longer than its interval is left to end by itself (TimedSoundEnded), once the
  // output has played it: after a start into an output that plays in large blocks, a sound
  // server's position runs ahead of what is heard, and a stop at the interval would cut off
  // the end of the voice still on its way.
  const int length = FSounds->Player().LengthMs();
  if (!FTimedSoundLoops && length > 0 && length <= interval) return kAwaitOutputMs;
  // The played time read is a few ms old: look again a little early rather than late, so
  // that the interval is not overrun.
  const int left = interval - played;
  return left > kPlayedToleranceMs ? left - kPlayedToleranceMs : 0;
}

void TWatchForm::UpdateSoundControls() {
  StopMediaPlayer();
  SoundTimer->SetEnabled(false);
  StopWaveSound();
  StopSoundButton->setEnabled(false);

  const bool custom = CustomSoundButton->isChecked();
  if (NotSoundRadioButton->isChecked())
    TestSoundButton->setEnabled(false);
  else
    TestSoundButton->setEnabled(!custom || IsReadableSoundFile(SoundFileNameEdit->text()));
  const bool fileControls = custom && !NotSoundRadioButton->isChecked();
  SoundFileNameEdit->setEnabled(fileControls);
  CustomSoundFileButton->setEnabled(fileControls);

  EnableWelcomeOptions();
  if (SysSoundButtun->isChecked()) SoundRadioGroup->SetItemIndex(3);
  const bool bell = DingdangButton->isChecked();
  if (bell) SoundRadioGroup->SetItemIndex(1);
  for (QWidget* w : std::initializer_list<QWidget*>{DingDangCountEdit, DingDangCountLabel, DingDangCountUpDown})
    w->setEnabled(bell);
  if (MusicButton->isChecked()) SoundRadioGroup->SetItemIndex(2);
  if (WelcomeButton->isChecked()) SoundRadioGroup->SetItemIndex(0);
  if (NotSoundRadioButton->isChecked()) SoundRadioGroup->SetItemIndex(4);
}

// Any of the eight sound options: a user's change updates the controls and marks the
// settings; in every case the sound stops and "试播" is offered.
void TWatchForm::WelcomeButtonClick(QObject* Sender) {
  if (Sender == ActiveControl()) {
    UpdateSoundControls();
    IniChange = true;
  }
  StopMediaPlayer();
  if (CustomSoundPlayer->Mode() == TMediaPlayer::mpOpen) CustomSoundPlayer->Close();
  StopWaveSound();
  TestSoundButton->setEnabled(true);
  StopSoundButton->setEnabled(false);
}

void TWatchForm::StopSoundButtonClick(QObject*) {
  StopMediaPlayer();
  SoundTimer->SetEnabled(false);
  StopWaveSound();
  StopSoundButton->setEnabled(false);
  TestSoundButton->setEnabled(true);
}

void TWatchForm::TestSoundButtonClick(QObject*) {
  FSoundTestAsked = true;
  PostStartSound();
}

void TWatchForm::PostStartSound() {
  QCoreApplication::postEvent(this, new QEvent(kStartSoundEvent));
}

void TWatchForm::CustomSoundFileButtonClick(QObject*) {
  SoundFileDialog->SetFilter(Message(TMessageText::SoundFileFilter));
  if (!SoundFileDialog->Execute(this)) return;
  StopMediaPlayer();
  SoundFileNameEdit->setText(SoundFileDialog->FileName());
  PostStartSound();
  IniChange = true;
}

void TWatchForm::SoundFileNameEditChange(QObject* Sender) {
  TestSoundButton->setEnabled(IsReadableSoundFile(SoundFileNameEdit->text()));
  StopSoundButton->setEnabled(false);
  if (Sender == ActiveControl()) IniChange = true;
}

void TWatchForm::DingDangCountEditChange(QObject* Sender) {
  if (Sender == ActiveControl()) IniChange = true;
}

void TWatchForm::DingDangCountUpDownChanging(QObject*, bool&) { IniChange = true; }

// The built-in sound has been heard for its interval: the looping door bell ends here.
void TWatchForm::Timer2Timer(QObject*) {
  if (const int leftMs = TimedSoundLeftMs(); leftMs > 0) {
    SoundTimer->EnableSince(SoundTimer->Interval() - leftMs);  // fires once more when the rest has played
    return;
  }
  if (FTimedSoundOut)
    qCDebug(lcSound) << "stops after" << FSounds->PlayedMs() << "ms played," << FTimedSoundSince.elapsed()
                     << "ms after it started";
  SoundTimer->SetEnabled(false);
  StopWaveSound();
  UpdateSoundControls();
}

void TWatchForm::MediaPlayer1Notify(QObject*) { UpdateSoundControls(); }

}  // namespace qelvane

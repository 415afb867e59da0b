// The alarm reaction: the status indicator, the event list's lines, the balloon, the alarm
// count and the live change-rate bar.
#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

#include "AlertSounds.h"
#include "Logging.h"
#include "NumberText.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

// A balloon hides after this many StatusTimer ticks of 50 ms.
constexpr int kAlarmBalloonTicks = 50;

struct TStateLook {
  const char* Color;
  TMessageText Message;
  bool StartsTimer;
  bool Logged;
};

// Indicator colour and text, and what else each alter state does.
TStateLook LookOf(TAlterState State) {
  switch (State) {
    case asBegin: return {"clFuchsia", TMessageText::ChangeFound, false, true};
    case asAlter: return {"clRed", TMessageText::Alarm, false, false};
    case asEnd: return {"clLime", TMessageText::AlarmOver, true, true};
    case asCancel: return {"clLime", TMessageText::ChangeGone, true, true};
    case asLocked: return {"clFuchsia", TMessageText::Locked, false, true};
    default: return {nullptr, TMessageText::Watching, false, false};
  }
}

}  // namespace

QString FormatRate(double Percent) { return QString::number(RoundedRate(Percent), 'f', 1) + QLatin1Char('%'); }

QString FormatDuration(qint64 Ms) {
  constexpr qint64 kDayMs = 86400000;
  // A clock set back makes the elapsed time negative: that reads as no time at all.
  Ms = std::max<qint64>(Ms, 0);
  const qint64 ofDay = Ms % kDayMs;
  return QStringLiteral("0000-0-%1 %2:%3:%4:%5")
      .arg(Ms / kDayMs)
      .arg(ofDay / 3600000, 2, 10, QLatin1Char('0'))
      .arg(ofDay / 60000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ofDay / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(ofDay % 1000, 3, 10, QLatin1Char('0'));
}

void TWatchForm::VWAlterChange(int AlterState) {
  if (AlterState == asBegin) {
    FAlarmCycles.SetCamera(CameraComboBox->currentText().toStdString());
    FAlarmCycles.SetZone(VW->DetectionZone().has_value());
  }
  if (AlterState == asAlter) FAlarmCycles.SetPassage(DoorDirected() ? std::optional(AlarmPassage()) : std::nullopt);
  FAlarmCycles.AlterChanged(static_cast<TAlterState>(AlterState), AlarmRate());
  if (AlterState == asAlter) CountPassage();
  const TStateLook look = LookOf(static_cast<TAlterState>(AlterState));
  if (!look.Color) return;
  AlterStatePanel->Brush()->SetColor(QString::fromLatin1(look.Color));
  AlterStateLabel->SetCaption(Message(look.Message));
  if (look.StartsTimer) AlterStateTimer->SetEnabled(true);
  if (look.Logged) AddLogLine(AlterStateLabel->Caption());
}

// Outside the opening hours everything goes on but the greeting, and the line says so
// before the rate: the event column is narrow, and what is cut off shows as a tip. One
// going out is thanked with the sound chosen for leaving; one coming in, or one whose way
// is not known, is greeted.
void TWatchForm::VWVideoAlter(QObject*) {
  const double rate = AlarmRate();
  const QString passage = PassageText(AlarmPassage());
  const bool leaving = AlarmPassage() == TDoorPassage::Out;
  const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-M-d H:mm:ss"));
  const bool open = OpeningHours().IsOpen(LocalTimeOf(Clock()));
  const QString closed = open ? QString() : Message(TMessageText::OutsideOpeningHours);
  AppendLogItem(Message(TMessageText::AlarmLine) + closed + FormatRate(rate) + passage, 0);
  const bool silent = leaving ? LeaveSound() == TLeaveSound::None : NotSoundRadioButton->isChecked();
  if (open && !FGreetingMuted && !(leaving && silent)) {
    FLeaveSoundAsked = leaving;
    PostStartSound();
  }
  // A greeting to play is recorded as the player reports it (GreetingSoundReported).
  FGreetingSound = TGreetingSound::None;
  if (!open)
    FAlarmCycles.Greeted(TGreetingOutcome::OutsideOpeningHours);
  else if (silent || FGreetingMuted)
    FAlarmCycles.Greeted(TGreetingOutcome::Silent);
  else
    FGreetingSound = TGreetingSound::Asked;
  if (TrayHintCheckBox->isChecked()) {
    TrayIcon->ShowBalloonHint(Message(TMessageText::TrayTitle),
                               Message(TMessageText::AlarmBalloon) + QChar('\r') + now + QChar('\r') +
                                   FormatRate(rate) + passage,
                               TBalloonHintIcon::bitInfo, 10);
    HideTrayHintTime = kAlarmBalloonTicks;
  }
  AlarmCountLabel->SetCaption(QString::number(AlarmCountLabel->Caption().toLongLong() + 1));
}

// WMStartSound started the alarm's sound, whose player tells when it plays (GreetingSoundStarted).
void TWatchForm::GreetingSoundAwaited() {
  if (FGreetingSound == TGreetingSound::Asked) FGreetingSound = TGreetingSound::Awaited;
}

void TWatchForm::GreetingSoundStarted() {
  if (FGreetingSound != TGreetingSound::Awaited) return;
  const TWaveOutcome outcome = Sounds().Player().Outcome();
  if (outcome.State == TWaveOutcome::Failed)
    GreetingSoundReported(TGreetingOutcome::Failed, QString::fromStdString(outcome.ErrorText));
  else
    GreetingSoundReported(TGreetingOutcome::Played);
}

// The alarm's greeting played or failed, and why: into the cycle, once.
void TWatchForm::GreetingSoundReported(TGreetingOutcome Outcome, const QString& Error) {
  if (FGreetingSound == TGreetingSound::None) return;
  FGreetingSound = TGreetingSound::None;
  if (Outcome == TGreetingOutcome::Failed) qCWarning(lcSound).noquote() << "the greeting cannot be played:" << Error;
  FAlarmCycles.Greeted(Outcome, Error.toStdString());
}

// The rate at the moment of the alarm being handled.
double TWatchForm::AlarmRate() const { return VW->AlterRate(); }

// The alarm's way through the door, delivered with the alarm as its rate is.
TDoorPassage TWatchForm::AlarmPassage() const { return VW->AlterPassage(); }

bool TWatchForm::DoorDirected() const {
  return VW->Core().EntryDirection() != TEntryDirection::None && VW->DetectionZone().has_value();
}

// Half a second after a start or the end of an alarm cycle the indicator shows watching.
void TWatchForm::AlterStateTimerTimer(QObject*) {
  AlterStateTimer->SetEnabled(false);
  AlterStatePanel->Brush()->SetColor(QStringLiteral("clGreen"));
  AlterStateLabel->SetCaption(Message(TMessageText::Watching));
}

// The rest after a camera image adjustment is over: detection returns.
void TWatchForm::LockTimerTimer(QObject*) {
  LockTimer->SetEnabled(false);
  VW->SetEnabledWatch(true);
}

void TWatchForm::Timer1Timer(QObject*) {
  if (HideTrayHintTime > 0) --HideTrayHintTime;
  if (HideTrayHintTime == 0) TrayIcon->HideBalloonHint();
  if (VW->WatchState() != wsWatch) return;
  if (MainPageControl->ActivePage() == ReportTabSheet) {
    const qint64 elapsed = FromDays(LongDateTime).msecsTo(QDateTime::currentDateTime());
    WatchDurationLabel->SetCaption(FormatDuration(elapsed));
  }
  const double rate = VW->FrameDifference();
  if (rate < 0) return;
  FAlarmCycles.RateSeen(rate);
  const double shown = std::min(rate, 100.0);
  const int width =
      static_cast<int>((static_cast<qint64>(RateBarBevel->width() - 2) * static_cast<qint64>(shown)) / 100);
  if (width != ScaleShape->width()) ScaleShape->resize(width, ScaleShape->height());
  // The number tells the rate now, also where the bar's width stays the same (a rate that
  // falls from 2.0 % to 0 leaves a narrow bar empty either way).
  const QString text = FormatRate(shown);
  if (text == ChangeRateLabel->Caption()) return;
  ChangeRateLabel->SetCaption(text);
  FitRateLabel();
}

// The layout's 24 pixels are too narrow for a rate from 10 % up ("1.7%" would show for
// 11.7 %). The label grows over the bar's frame, where the text stays readable on the bar.
void TWatchForm::FitRateLabel() {
  const int needed = ChangeRateLabel->fontMetrics().horizontalAdvance(ChangeRateLabel->Caption());
  if (needed <= ChangeRateLabel->width()) return;
  const int right = ChangeRateLabel->x() + ChangeRateLabel->width();
  ChangeRateLabel->setGeometry(right - needed, ChangeRateLabel->y(), needed, ChangeRateLabel->height());
}

}  // namespace qelvane

// The visit record, the window "访客统计" opened from the report page, and the snapshot
// folder's pruning; their three options sit on the report page and live in "[扩展]".
#include "HistoryFile.h"
#include "Logging.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

std::function<QString()> TWatchForm::HistoryFile = [] { return HistoryFileName(); };

void TWatchForm::StartHistory() {
  if (FVisitWriter) return;
  // A failure is said once per run of failures, and visits dropped meanwhile are counted;
  // these and the visits written come from the writer's thread and are posted here.
  FVisitWriter = std::make_unique<TVisitWriter>(
      HistoryFile().toStdString(), HistoryDaysUpDown->Position(),
      [this](const std::string& Error) {
        const QString text = QString::fromStdString(Error);
        QMetaObject::invokeMethod(this, [this, text] { AddErrorLine(Message(TMessageText::HistoryFailing) + text); },
                                  Qt::QueuedConnection);
      },
      [this](size_t Dropped) {
        QMetaObject::invokeMethod(
            this, [this, Dropped] { AddErrorLine(Message(TMessageText::HistoryDropped) + QString::number(Dropped)); },
            Qt::QueuedConnection);
      },
      TWriteRetry{},
      // The statistics window, when open, counts a visit once it is in the file.
      [this](size_t) {
        QMetaObject::invokeMethod(
            this, [this] { if (FStatisticsWindow) FStatisticsWindow->Refresh(); }, Qt::QueuedConnection);
      },
      // The day's counts are read once the writer's first run has brought the record to
      // its schema; the window does not wait for it (a locked or slow file).
      [this] { QMetaObject::invokeMethod(this, [this] { StartDoorTally(); }, Qt::QueuedConnection); });
  FAlarmCycles.AddListener(FVisitWriter.get());
  FSnapshotJanitor = std::make_unique<TSnapshotJanitor>(
      [this] { return VW->RecordFile().toStdString(); }, [this](const TPruneResult& r) { SnapshotsPruned(r); });
  FAlarmCycles.AddListener(FSnapshotJanitor.get());
  // The stored options, as the user chose them: in effect without a question.
  SetKeepRules();
}

// A cycle still open ends now and is written before the writer's thread ends.
void TWatchForm::EndHistory() {
  FAlarmCycles.Stopped();
  if (FSnapshotJanitor) FAlarmCycles.RemoveListener(FSnapshotJanitor.get());
  FSnapshotJanitor.reset();
  if (FVisitWriter) FAlarmCycles.RemoveListener(FVisitWriter.get());
  FVisitWriter.reset();
}

// ---- Keep options ----
// A number of days is typed one digit at a time: 0 → 30 passes 3, 365 → 730 passes 7. So a
// field takes effect when it is left, or when the settings are saved, never as it changes;
// and a value that would remove anything asks first, with how much would go.

std::array<int, 3> TWatchForm::KeepOptions() const {
  return {HistoryDaysUpDown->Position(), SnapshotDaysUpDown->Position(), FreeSpaceUpDown->Position()};
}

std::array<TUpDown*, 3> TWatchForm::KeepUpDowns() const {
  return {HistoryDaysUpDown, SnapshotDaysUpDown, FreeSpaceUpDown};
}

TPruneRules TWatchForm::PictureRules(const std::array<int, 3>& Keep) const {
  return {Keep[kKeepPictureDays], static_cast<double>(Keep[kKeepFreeGB])};
}

void TWatchForm::SetKeepRules() {
  FKeepApplied = KeepOptions();
  if (FVisitWriter) FVisitWriter->SetRetentionDays(FKeepApplied[kKeepVisitDays]);
  if (!FSnapshotJanitor) return;
  FSnapshotJanitor->SetRules(PictureRules(FKeepApplied));
  FSnapshotJanitor->Prune();
}

std::optional<int64_t> TWatchForm::KeepRemovals(size_t Option, int Value) const {
  const int applied = FKeepApplied[Option];
  // Keeping longer (or for ever), or wanting less space free, removes nothing new.
  const bool stricter = Option == kKeepFreeGB ? Value > applied : Value != 0 && (applied == 0 || Value < applied);
  if (!stricter) return 0;
  if (Option != kKeepVisitDays) {
    std::array<int, 3> keep = FKeepApplied;
    keep[Option] = Value;
    return FSnapshotJanitor->Plan(PictureRules(keep)).Removed();
  }
  try {
    // Read-only: the writer's thread alone writes, and a reader never waits for its lock.
    return TVisitStore(HistoryFile().toStdString(), TVisitStore::TAccess::Read).CountBefore(RetentionCutoff(Value));
  } catch (const std::exception& e) {
    qCWarning(lcSettings) << "cannot count the visits a retention of" << Value << "days removes:" << e.what();
    return std::nullopt;
  }
}

void TWatchForm::ApplyKeepOption(size_t Option) {
  if (!FVisitWriter) return;  // before the start the stored values are taken as they are
  TUpDown* upDown = KeepUpDowns()[Option];
  const int value = upDown->Position();
  if (value == FKeepApplied[Option]) return;
  // A count that cannot be made is asked about too: the record's prune may well succeed.
  if (const std::optional<int64_t> removed = KeepRemovals(Option, value); removed != 0) {
    const TMessageText what =
        Option == kKeepVisitDays ? TMessageText::KeepDeletesVisits : TMessageText::KeepDeletesPictures;
    const QString count = removed ? QString::number(*removed) : QStringLiteral("?");
    if (Ask(Message(TMessageText::KeepDeletesPrefix) + count + Message(what)) != TModalResult::Yes) {
      FShowingKeep = true;
      upDown->SetPosition(FKeepApplied[Option]);
      FShowingKeep = false;
      return;
    }
  }
  FKeepApplied[Option] = value;
  if (Option == kKeepVisitDays) {
    FVisitWriter->SetRetentionDays(value);
  } else {
    FSnapshotJanitor->SetRules(PictureRules(FKeepApplied));
    FSnapshotJanitor->Prune();
  }
}

void TWatchForm::ApplyKeepOptions() {
  for (size_t option : {kKeepVisitDays, kKeepPictureDays, kKeepFreeGB}) ApplyKeepOption(option);
}

// An arrow's step sets a value as typing does: the field takes the focus, and leaving it
// applies the value.
void TWatchForm::KeepUpDownChanging(QObject* Sender, bool&) {
  if (FShowingKeep) return;
  IniChange = true;
  auto* edit = qobject_cast<TEdit*>(static_cast<TUpDown*>(Sender)->Associate());
  if (edit && !edit->hasFocus()) edit->setFocus(Qt::OtherFocusReason);
}

// Typed by the user: the up-down has already read the number.
void TWatchForm::KeepEditChange(QObject* Sender) {
  if (Sender == ActiveControl() && KeepOptions() != FKeepApplied) IniChange = true;
}

void TWatchForm::KeepEditExit(QObject* Sender) {
  const auto upDowns = KeepUpDowns();
  for (size_t option = 0; option < upDowns.size(); ++option)
    if (upDowns[option]->Associate() == Sender) ApplyKeepOption(option);
}

void TWatchForm::SnapshotsPruned(const TPruneResult& Result) {
  const QString removed = Message(TMessageText::SnapshotsPruned);
  if (Result.ByAge > 0)
    AddErrorLine(removed + QString::number(Result.ByAge) + Message(TMessageText::SnapshotsPrunedByAge));
  if (Result.ForSpace > 0)
    AddErrorLine(removed + QString::number(Result.ForSpace) + Message(TMessageText::SnapshotsPrunedForSpace));
  if (Result.StillShort) AddErrorLine(Message(TMessageText::SnapshotDiskFull));
}

TStatisticsTexts TWatchForm::StatisticsTexts() const {
  TStatisticsTexts t;
  t.Title = Message(TMessageText::StatisticsTitle);
  t.Day = Message(TMessageText::StatisticsDay);
  t.PerHour = Message(TMessageText::StatisticsPerHour);
  t.WeekdayAverage = Message(TMessageText::StatisticsWeekdayAverage);
  t.PerDay = Message(TMessageText::StatisticsPerDay);
  t.BusiestHour = Message(TMessageText::StatisticsBusiestHour);
  t.DayTotal = Message(TMessageText::StatisticsDayTotal);
  t.WeekTotal = Message(TMessageText::StatisticsWeekTotal);
  t.ExportPeriod = Message(TMessageText::StatisticsExportPeriod);
  t.Export = Message(TMessageText::StatisticsExport);
  t.CsvFilter = Message(TMessageText::StatisticsCsvFilter);
  t.PerDaySuffix = Message(TMessageText::StatisticsPerDaySuffix);
  t.Exported = Message(TMessageText::StatisticsExported);
  t.None = Message(TMessageText::StatisticsNone);
  t.HourAxis = Message(TMessageText::StatisticsHourAxis);
  t.VisitsAxis = Message(TMessageText::StatisticsVisitsAxis);
  t.FileWord = Message(TMessageText::StatisticsFileWord);
  t.EntriesPerHour = Message(TMessageText::StatisticsEntriesPerHour);
  t.ExitsPerHour = Message(TMessageText::StatisticsExitsPerHour);
  t.Entries = Message(TMessageText::StatisticsEntries);
  t.Exits = Message(TMessageText::StatisticsExits);
  t.Inside = Message(TMessageText::StatisticsInside);
  return t;
}

// One window at a time, made anew in the language of the moment.
void TWatchForm::StatisticsButtonClick(QObject*) {
  if (FStatisticsWindow) FStatisticsWindow->close();
  FStatisticsWindow = new TStatisticsWindow(HistoryFile(), StatisticsTexts(), OpeningHours(), this);
  FStatisticsWindow->setAttribute(Qt::WA_DeleteOnClose);
  FStatisticsWindow->setWindowFlag(Qt::Window);
  FStatisticsWindow->show();
}

}  // namespace qelvane

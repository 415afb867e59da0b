// The visit record, the window "访客统计" opened from the report page, and the snapshot
// folder's pruning; their three options sit on the report page and live in "[扩展]".
#include "HistoryFile.h"
#include "WatchControl.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

std::function<QString()> TWatchForm::HistoryFile = [] { return HistoryFileName(); };

void TWatchForm::StartHistory() {
  if (FVisitWriter) return;
  // A failure is said once per run of failures; the writer's thread posts it here.
  FVisitWriter = std::make_unique<TVisitWriter>(
      HistoryFile().toStdString(), HistoryDaysUpDown->Position(), [this](const std::string& Error) {
        const QString text = QString::fromStdString(Error);
        QMetaObject::invokeMethod(this, [this, text] { AddErrorLine(Message(TMessageText::HistoryFailing) + text); },
                                  Qt::QueuedConnection);
      });
  FAlarmCycles.AddListener(FVisitWriter.get());
  FSnapshotJanitor = std::make_unique<TSnapshotJanitor>(
      [this] { return VW->RecordFile().toStdString(); }, [this](const TPruneResult& r) { SnapshotsPruned(r); });
  FAlarmCycles.AddListener(FSnapshotJanitor.get());
  ApplyKeepOptions();
}

// A cycle still open ends now and is written before the writer's thread ends.
void TWatchForm::EndHistory() {
  FAlarmCycles.Stopped();
  if (FSnapshotJanitor) FAlarmCycles.RemoveListener(FSnapshotJanitor.get());
  FSnapshotJanitor.reset();
  if (FVisitWriter) FAlarmCycles.RemoveListener(FVisitWriter.get());
  FVisitWriter.reset();
}

// The options in effect at once: the record's retention with its next prune (brought
// forward), the pictures' rules with a run now.
void TWatchForm::ApplyKeepOptions() {
  FKeepApplied = KeepOptions();
  if (FVisitWriter) FVisitWriter->SetRetentionDays(HistoryDaysUpDown->Position());
  if (!FSnapshotJanitor) return;
  FSnapshotJanitor->SetRules({SnapshotDaysUpDown->Position(), static_cast<double>(FreeSpaceUpDown->Position())});
  FSnapshotJanitor->Prune();
}

void TWatchForm::KeepUpDownChanging(QObject*, bool&) {
  IniChange = true;
  ApplyKeepOptions();
}

// Typed by the user: the up-down has already read the number.
void TWatchForm::KeepEditChange(QObject* Sender) {
  if (Sender != ActiveControl() || KeepOptions() == FKeepApplied) return;
  IniChange = true;
  ApplyKeepOptions();
}

std::array<int, 3> TWatchForm::KeepOptions() const {
  return {HistoryDaysUpDown->Position(), SnapshotDaysUpDown->Position(), FreeSpaceUpDown->Position()};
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
  return t;
}

// One window at a time, made anew in the language of the moment.
void TWatchForm::StatisticsButtonClick(QObject*) {
  if (FStatisticsWindow) FStatisticsWindow->close();
  FStatisticsWindow = new TStatisticsWindow(HistoryFile(), StatisticsTexts(), this);
  FStatisticsWindow->setAttribute(Qt::WA_DeleteOnClose);
  FStatisticsWindow->setWindowFlag(Qt::Window);
  FStatisticsWindow->show();
}

}  // namespace qelvane

#pragma once
// The window "访客统计": the visits per hour of a chosen day as bars with the mean of the
// same weekday over the four weeks before as a line, the visits per day of the last 30
// days, the busiest hour and the totals of the day and its week; on a day whose visits had
// their way through the door told, the entries and exits per hour as two series, the day's
// entries and exits, and for today the people inside ("店内人数"); and the CSV export of a
// chosen period. It reads the record through a read-only connection of its own, so that it
// never waits for the writer's thread nor changes the file; the export runs on a worker
// thread with a connection of that thread's own, and the window stays usable meanwhile.
#include <QDialog>
#include <QFutureWatcher>
#include <QString>

#include <functional>
#include <memory>

#include "VisitStatistics.h"

class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;

namespace qelvane {

// The window's texts, from the program's language (the main window's message labels).
struct TStatisticsTexts {
  QString Title = QStringLiteral("访客统计");
  QString Day = QStringLiteral("日期：");
  QString PerHour = QStringLiteral("每小时访客");
  QString WeekdayAverage = QStringLiteral("前四周同一星期几的平均");
  QString PerDay = QStringLiteral("最近 30 天每天访客");
  QString BusiestHour = QStringLiteral("最忙时段：");
  QString DayTotal = QStringLiteral("当天合计：");
  QString WeekTotal = QStringLiteral("本周合计：");
  QString ExportPeriod = QStringLiteral("导出期间：");
  QString Export = QStringLiteral("导出…");
  QString CsvFilter = QStringLiteral("CSV 文件 (*.csv)");
  QString PerDaySuffix = QStringLiteral("-每日");
  QString Exported = QStringLiteral("已导出：");
  QString None = QStringLiteral("无");
  QString HourAxis = QStringLiteral("时");
  QString VisitsAxis = QStringLiteral("访客");
  QString FileWord = QStringLiteral("访客");  // the export's proposed name begins with it
  QString EntriesPerHour = QStringLiteral("每小时进门");
  QString ExitsPerHour = QStringLiteral("每小时出门");
  QString Entries = QStringLiteral("进门：");
  QString Exits = QStringLiteral("出门：");
  QString Inside = QStringLiteral("店内人数：");
};

class TStatisticsWindow : public QDialog {
  Q_OBJECT

 public:
  // Hours: the opening hours by which people are counted inside (DayStatistics).
  TStatisticsWindow(const QString& HistoryFile, const TStatisticsTexts& Texts, const TOpeningHours& Hours = {},
                    QWidget* Parent = nullptr);
  ~TStatisticsWindow() override;

  // Shows the day's figures (the date edit follows).
  void ShowDay(QDate Day);
  // Reads the record again for the day shown: a visit has been written since.
  void Refresh();
  // Starts writing the visits of the export period to File, and the per-day counts beside
  // it (the name with PerDaySuffix before ".csv"); the outcome shows in the status line.
  // Nothing starts while an export runs.
  void ExportTo(const QString& File);
  // From the start until its outcome shows.
  bool Exporting() const { return FExporting; }
  QString StatusText() const;
  // The name of the per-day file that goes with the visits' file.
  QString PerDayFileName(const QString& File) const;
  // The file the export proposes: FileWord-<from>-<to>.csv, the dates as the period's edits
  // show them, in the user's documents folder (the home folder when there is none).
  QString ProposedExportFile() const;

  const TDayStatistics& Shown() const { return FShown; }
  QString SummaryText() const;
  // The door's line: empty on a day without a told way; the people inside only for today.
  QString DoorText() const;
  QDateEdit* DayEdit() const { return FDayEdit; }
  QDateEdit* ExportFromEdit() const { return FFromEdit; }
  QDateEdit* ExportToEdit() const { return FToEdit; }

  // Asks where the export goes, proposing a file; tests answer it themselves.
  static std::function<QString(QWidget* Parent, const QString& Proposed, const QString& Filter)> AskExportFile;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void OpenStore();
  void BuildCharts();
  void ExportClicked();
  void ExportEnded();
  void EnableExport();

  const TStatisticsTexts FTexts;
  const std::string FHistoryFile;
  const TOpeningHours FHours;
  std::unique_ptr<TVisitStore> FStore;
  QString FOpenError;
  struct TExportResult {
    bool Written = false;
    QString Message;  // the files written, or what went wrong
  };
  QFutureWatcher<TExportResult> FExport;
  bool FExporting = false;
  TDayStatistics FShown;
  QDateEdit* FDayEdit;
  QDateEdit* FFromEdit;
  QDateEdit* FToEdit;
  QLabel* FBusiestLabel;
  QLabel* FDayTotalLabel;
  QLabel* FWeekTotalLabel;
  QLabel* FDoorLabel;
  QLabel* FStatusLabel;
  QPushButton* FExportButton;
  QChartView* FHourView;
  QChartView* FDaysView;
};

}  // namespace qelvane
